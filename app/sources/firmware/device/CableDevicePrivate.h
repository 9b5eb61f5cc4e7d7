#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "firmware/filehandler/CableUploadTimings.h"
#include "firmware/filehandler/FileHandlerFactory.h"

class BaseFileHandler;
class Communication;
class Locker;
class QThread;

// The worker half of a cable-road device: lives on a thread of its own, reads the
// family's firmware files through its file handler and sends them over the cable.
// A family derives from it, names its handler type and frame size, and writes
// uploadCurrentFile() (and any further slots) with the routines below.
//
// Threads: constructed, started and shut down on the GUI thread (by its device);
// everything else runs on the worker's thread. The device reaches it only through
// queued signals; isReady() and isRunning() may be asked from any thread.
//
// Each upload carries the cancel generation it began under (Locker). A slot of a
// cancelled or superseded upload returns at its next check, and every upload ends
// with exactly one uploadEnded report.
class CableDevicePrivate : public QObject
{
    Q_OBJECT
public:
    // Sent: the file went out, the next one follows. Waiting: set up, the upload
    // waits for a further step. Failed / Stopped: the upload ends.
    enum class Step { Sent, Waiting, Failed, Stopped };

    // Line settings of the cable (request 0x20): baud rate big-endian in bytes 0 to
    // 3, data bits in byte 6, the family's further bytes 4, 5, 7 and 8.
    struct LineSettings
    {
        quint32 baud = 0;
        uint8_t dataBits = 8;
        uint8_t byte4 = 0;
        uint8_t byte5 = 0;
        uint8_t byte7 = 0;
        uint8_t byte8 = 0;
    };

    static constexpr int kControlBufferSize = 16;

    // cable: null for the process-wide cable. factory: the file-handler table.
    CableDevicePrivate(Locker *locker, QString handlerType, int frameSize, CableUploadTimings timings,
                       Communication *cable = nullptr, FileHandlerFactory factory = FileHandlerFactory());
    // Shuts down (see shutdown()). An owner calls shutdown() before deleting a
    // family's worker: by the time this runs, the family's part is gone while a step
    // of it may still be running.
    ~CableDevicePrivate() override;

    // --- GUI thread
    void start();
    bool isRunning() const;
    // onStarted() has finished: the handler and the buffers exist.
    bool isReady() const { return m_ready.load(); }
    // Ends the current slot at its next check, closes the cable, ends and joins the
    // thread, then frees the handler and buffers. Idempotent.
    void shutdown();

    Communication *cable() const { return m_cable; }
    Locker *locker() const { return m_locker; }
    QThread *workerThread() const { return m_thread; }

signals:
    void read(QStringList filePaths, quint64 generation);
    void write(quint64 generation);
    void initCompleted();
    void uploadNextFwFile(quint64 generation);
    void updateCompleted(quint64 generation);
    void updateTotal(qint32 total, quint64 generation);
    void updateSend(qint32 units, quint64 generation);
    void uploadEnded(int outcome, quint64 generation);

public slots:
    void onStarted();
    void onFinished();
    void onReadData(QStringList filePaths, quint64 generation);
    void onWriteData(quint64 generation);
    void onUploadNextFwFile(quint64 generation);
    // A cancel while no slot runs still ends the open upload.
    void onExitRequested();

protected:
    // --- what a family supplies
    // Sends the current file completely (its handler has parsed it).
    virtual Step uploadCurrentFile() = 0;
    // Counts the upload's units into the handler's total; false when a file cannot
    // be counted. The default counts blocks.
    virtual bool countUpload(QStringList &files);

    // Runs one step of the upload of that generation, as onWriteData does; for a
    // family's own slots (a boot-mode road).
    void runStep(quint64 generation, const std::function<Step()> &step);

    // --- routines for the family's steps (worker thread)
    // Stop flag, cancel generation or shutdown.
    bool stopRequested() const;
    // How a step that could not go on ends: stopped when a stop was asked for, else failed.
    Step failedOrStopped() const { return stopRequested() ? Step::Stopped : Step::Failed; }
    void restartClock() { m_clock.restart(); }
    std::chrono::nanoseconds elapsed() const { return std::chrono::nanoseconds(m_clock.nsecsElapsed()); }
    // Sleeps on the monotonic clock until the deadline (time since restartClock),
    // looking at the stop flag at least every 2 ms; false when stopped.
    bool waitUntil(std::chrono::nanoseconds deadline) const;
    bool waitFor(std::chrono::nanoseconds wait) const { return waitUntil(elapsed() + wait); }
    // Sleeps that long whatever the stop flag says (a bootloader that must not
    // be left mid-phase); only the worker's shutdown ends it early. False then.
    bool holdFor(std::chrono::nanoseconds wait) const;
    // Request 0x17 with value and index and no data stage.
    bool controlWord(uint16_t value, uint16_t index);
    // Request 0x20 with the 9 bytes of the settings.
    bool lineSettings(const LineSettings &settings);
    // One bulk transfer; a failed or short transfer is a failure.
    bool bulkWrite(uint8_t pipe, const uint8_t *data, uint32_t length);
    // A break with that index and 3 data bytes, tried at most breakTries times and
    // never past the stop flag.
    bool sendBreak(uint16_t index, const uint8_t *data3);
    // The same for a break that closes what has gone already: tried past the stop
    // flag, ended early only by the worker's shutdown.
    bool closeWithBreak(uint16_t index, const uint8_t *data3);
    int selectAlternateSetting(int setting);
    // Counts units as sent; reports them, except the upload's last, which the end
    // of the upload reports.
    void unitSent(qint32 units = 1);

    BaseFileHandler *handler() const { return m_handler.get(); }
    const QStringList &files() const { return m_files; }
    int fileIndex() const { return m_fileIndex; }
    QString currentFile() const;
    qint32 totalUnits() const { return m_total; }
    qint32 sentUnits() const { return m_sent; }
    uint8_t *frame() { return m_frame.data(); }
    int frameSize() const { return int(m_frame.size()); }
    uint8_t *controlBuffer() { return m_control.data(); }
    uint32_t lastTransferred() const { return m_transferred; }
    const CableUploadTimings &commonTimings() const { return m_timings; }
    QString className() const;

private:
    bool tryBreaks(uint16_t index, const uint8_t *data3, bool honourStop);
    bool beginStep(quint64 generation);
    void afterStep(Step step);
    void finishUpload(int outcome);
    // The end of an upload whose every file has gone: completed, whatever stop comes.
    void finishSentUpload(quint64 generation);

    Locker *m_locker;
    Communication *m_cable;
    const QString m_handlerType;
    const int m_frameSize;
    const CableUploadTimings m_timings;
    const FileHandlerFactory m_factory;
    QThread *m_thread;
    std::shared_ptr<BaseFileHandler> m_handler;
    QElapsedTimer m_clock;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_quitting{false};
    std::atomic<bool> m_threadEnded{false}; // set by the thread's last slot, read after the join
    bool m_shutDown = false;

    QStringList m_files;
    int m_fileIndex = -1;
    quint64 m_active = 0; // generation of the open upload, 0 when none
    qint32 m_total = 0;
    qint32 m_sent = 0;
    qint32 m_heldUnits = 0; // the last units, reported at the end
    // The last file's step has sent it whole: the fixture has the whole upload, and a
    // stop from here on no longer makes it a cancelled one.
    bool m_allSent = false;

    uint32_t m_transferred = 0;
    std::array<uint8_t, kControlBufferSize> m_control{};
    std::vector<uint8_t> m_frame;
};
