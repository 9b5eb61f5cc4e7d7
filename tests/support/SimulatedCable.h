#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "SimBootloader.h"
#include "platform/UsbDevice.h"

class SimRdmBus;

// The interface cable as the USB layer sees it, with simulated fixtures on its
// DMX port. It answers the vendor requests the RDM transport uses:
//   0x40/0x17 value, index (no data)    control word (value 0 index 0x2000 starts DMX output)
//   0x40/0x20 value 0 index 0 (9 bytes) line settings: baud (big-endian 0-3), data bits (6), extras
//   0x40/0x1C value 1 / 0               RDM mode on / off
//   0x40/0x1C value 5, 3, 9 + frame     RDM request with reply / broadcast / DISC_UNIQUE_BRANCH
//   0xC0/0x1C value 5, 3, 9 (255 bytes) reply / broadcast status / raw discovery response
//   0x40/0x23 index (3 bytes)           break (its index recorded)
//   bulk OUT pipes 2 and 4              firmware data, in order to the attached bootloader
// IN data start with the sub-start code; FF FF FF 10 = busy, FF FF FF 20 = no
// answer in time. Every transfer is recorded with a time stamp; identical
// consecutive bulk transfers share one record with a count.
class SimulatedCable : public UsbDevice
{
public:
    enum RecordKind { Open, Close, Descriptor, Control, BulkOut, BulkIn, AlternateSetting };

    struct Record
    {
        RecordKind kind = Control;
        qint64 atNs = 0; // since the cable was made
        uint8_t requestType = 0;
        uint8_t request = 0;
        uint16_t value = 0;
        uint16_t index = 0;
        QByteArray data; // OUT data as sent, IN data as returned
        int result = 0;
        int count = 1;       // identical consecutive bulk transfers
        qint64 lastAtNs = 0; // the last of them
    };

    // What happens at the k-th bulk OUT transfer after faultAtBulk.
    enum class BulkFault {
        Fail,    // I/O error, nothing taken
        Timeout, // time-out error after the delay, nothing taken
        Short,   // success, but only half the bytes taken
        Unplug,  // the cable is gone from this transfer on
        Hook,    // the hook runs (outside the cable's lock), then the transfer goes on
        Stall    // the cable stops taking data: the transfer hangs until releaseStall() or
                 // the delay (its time-out) and then ends with a time-out, nothing taken
    };

    static constexpr int kInSize = 255;

    explicit SimulatedCable(SimRdmBus *bus = nullptr);

    // --- UsbDevice
    bool isPresent() override;
    int open(bool *noDevice) override;
    bool isOpen() const override;
    bool isOpenHandleStale() const override;
    void close() override;
    int readDeviceDescriptor(uint8_t *descriptor, int *received) override;
    int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t *data,
                        uint16_t length, uint32_t *transferred) override;
    int bulkWrite(uint8_t pipe, const uint8_t *data, uint32_t length, uint32_t *transferred) override;
    int bulkRead(uint8_t pipe, uint8_t *data, uint32_t length, uint32_t *transferred) override;
    int setAlternateSetting(int setting) override;

    // --- the rig
    void setBus(SimRdmBus *bus);
    // Unplugging also ends every transfer with "no device" until it is opened again:
    // a handle opened before the cable went stays dead when it comes back.
    void setPresent(bool present);
    // The cable restarted in its firmware-update mode: gone as a cable, found by the DFU
    // check; like an unplug, it leaves an open handle dead.
    void setDfuMode(bool dfu);
    bool isDfuMode() const;
    // The DFU check of the presence poll for this cable.
    std::function<bool()> dfuProbe();
    void setIds(uint16_t vendor, uint16_t product, uint16_t bcdDevice = 0x0102);
    void setDescriptorFails(bool fails);
    // The next `count` opens of a present cable are refused (access denied), as right
    // after it is plugged in, before the system has given the program its rights.
    void failOpens(int count);
    // The next `count` transfers (control and bulk) fail with an I/O error; -1 = until cleared with 0.
    void failTransfers(int count);
    // The next `count` reads (0xC0 requests) fail with an I/O error.
    void failReads(int count);
    // Breaks fail `count` times (-1: until cleared with 0).
    void failBreaks(int count);
    // Runs the hook right after the k-th break taken from now on (outside the lock).
    void hookAtBreak(int k, std::function<void()> hook);
    // The next `count` reply reads answer busy.
    void queueBusy(int count);
    // The next IN read of an RDM value returns these data (padded with zeros to 255 bytes).
    // An RDM frame among them answers as the fixture that sent it would: it carries the
    // transaction number of the last request with reply, its checksum moved by as much
    // (a wrong one stays as wrong).
    void scriptReply(const QByteArray &inData);
    // The next IN read returns only these bytes: a transfer the cable ends short.
    void scriptShortReply(const QByteArray &inData);
    // Answers that come later than this are a time-out for the cable.
    void setResponseWindowMs(int ms);
    // A late answer to a request with reply is a time-out for its own exchange but stays
    // on the line: it is what the cable hands over at the next request's read, in place
    // of that request's own answer (it came in first while the cable listened).
    void setLateAnswersKept(bool kept);
    // Broadcast firmware data blocks (PID 0xA203): the broadcast status then reports
    // the index of the last block the line carried. `busyPolls` status reads after
    // each block answer busy first (the line is behind); block `lose` never reaches
    // the line, once; `aheadOnce` makes the next status report a number this far ahead.
    void setDataBlockStatus(int busyPolls, int lose = -1, int aheadOnce = 0);
    // Every control transfer takes this long (to give other threads a chance to interleave).
    void setTransferLatencyUs(int us);
    // The cable is pulled at the first RDM request with reply (the frame from its start
    // code) that `match` picks: before the request reaches the line (the fixture never
    // sees it), or once the fixture has acted on it (its answer is lost with the cable).
    // Fires once; the cable then stays out until setPresent(true). `match` runs under the
    // cable's lock: it must not call the cable.
    enum class PullPoint { BeforeLine, AfterFixture };
    void pullAt(std::function<bool(const QByteArray &frame)> match, PullPoint point);
    // Whether an armed pull has fired.
    bool pulled() const;

    // The bootloader told of every control word, line setting, break and bulk OUT
    // transfer from now on (not owned; null detaches). While one is attached, bulk
    // data are not kept for bulkData().
    void attachBootloader(SimBootloader *bootloader);
    // The k-th bulk OUT transfer from now (1 = the next) meets the fault; with
    // afterLineSettings, counted from the next line-settings request on (the data
    // phase of an upload, whatever came before it).
    void faultAtBulk(int k, BulkFault fault, int delayMs = 0, std::function<void()> hook = {},
                     bool afterLineSettings = false);
    // Every bulk OUT transfer takes this long per byte (the wire), outside the lock.
    void setBulkWireTime(std::chrono::nanoseconds perByte);
    // As the real cable: close() cannot free the handle under a transfer in flight and
    // waits until every transfer has come back (a stalled one at its time-out).
    void setCloseWaitsForTransfers(bool waits);
    // Whether a stalled transfer (BulkFault::Stall) hangs now; releaseStall() ends it.
    bool stalled() const;
    void releaseStall();

    QList<Record> records() const;
    QList<QPair<uint16_t, uint16_t>> controlWords() const; // (value, index) in order
    QList<SimBootloader::LineSettings> lineSettings() const;
    QList<uint16_t> breakIndexes() const;
    int bulkTransfers() const; // bulk OUT transfers tried
    void clearRecords();
    // How often a new request arrived while the reply to the previous one was still unread.
    int requestsOverUnreadReply() const;
    int breakCount() const;
    bool rdmMode() const;
    bool dmxStarted() const;
    int alternateSetting() const;
    uint32_t packetsSent() const;
    QByteArray bulkData() const;

private:
    int vendorOut(uint16_t value, const QByteArray &data);
    QByteArray vendorIn(uint16_t value);
    void record(Record r);
    void recordBulk(Record r);
    void unplugLocked();

    mutable std::mutex m_lock;
    std::condition_variable m_transferEnded; // with m_lock: a transfer came back, a stall was released
    int m_inFlight = 0;                      // bulk transfers under way
    bool m_closeWaits = false;
    bool m_stalled = false;
    bool m_stallReleased = false;
    QElapsedTimer m_clock;
    SimRdmBus *m_bus = nullptr;
    bool m_present = true;
    bool m_dfu = false;
    bool m_open = false;
    bool m_stale = false; // the open handle belongs to a cable that went away
    bool m_descriptorFails = false;
    uint16_t m_vendor = 0x05FC;
    uint16_t m_product = 0x0500;
    uint16_t m_bcdDevice = 0x0102;
    int m_failOpens = 0;
    int m_failTransfers = 0;
    int m_failBreaks = 0;
    int m_breakHookCountdown = 0;
    std::function<void()> m_breakHook;
    int m_failReads = 0;
    int m_busy = 0;
    int m_responseWindowMs = 3;
    bool m_lateAnswersKept = false;
    int m_lastTransaction = -1; // of the last request with reply; -1: none yet
    QByteArray m_lateAnswer; // from the sub-start code; empty: none on the line
    qint64 m_lastDataBlock = -1;
    int m_statusBusyPolls = 0;
    int m_statusBusyLeft = 0;
    int m_loseDataBlock = -1;
    int m_statusAhead = 0;
    int m_latencyUs = 0;
    std::deque<QByteArray> m_scripted;
    std::deque<bool> m_scriptedShort; // in step with m_scripted: not padded to 255 bytes
    std::map<uint16_t, QByteArray> m_pending; // unread answer per request value
    int m_overUnread = 0;
    int m_breaks = 0;
    bool m_rdm = false;
    bool m_dmx = false;
    int m_alternate = 0;
    uint32_t m_packetsSent = 0;
    QByteArray m_bulk;
    QList<Record> m_records;
    SimBootloader *m_bootloader = nullptr;
    QList<QPair<uint16_t, uint16_t>> m_controlWords;
    QList<SimBootloader::LineSettings> m_lineSettings;
    QList<uint16_t> m_breakIndexes;
    int m_bulkTransfers = 0;
    int m_faultCountdown = 0; // 0: no fault armed
    bool m_faultWaitsForLine = false;
    BulkFault m_fault = BulkFault::Fail;
    int m_faultDelayMs = 0;
    std::function<void()> m_faultHook;
    std::chrono::nanoseconds m_wirePerByte{0};
    std::function<bool(const QByteArray &)> m_pullMatch;
    PullPoint m_pullPoint = PullPoint::BeforeLine;
    bool m_pulled = false;
};
