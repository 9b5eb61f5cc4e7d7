#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "SimRdmFrame.h"

// One simulated RDM fixture. Its parameters are a table of GET and SET handlers
// per PID working on plain data (sub-devices, personalities, sensors, queued
// messages), so tests change what a fixture knows by editing data or handlers,
// and switch faults on per fixture or per PID.
struct SimPersonality
{
    uint16_t footprint = 1;
    QString description;
};

struct SimSensor
{
    uint8_t type = 0x00;     // temperature
    uint8_t unit = 0x01;     // centigrade
    uint8_t prefix = 0x00;
    int16_t rangeMin = -40;
    int16_t rangeMax = 120;
    int16_t normalMin = 0;
    int16_t normalMax = 80;
    bool recordSupported = true;
    QString description = QStringLiteral("Temperature");
    int16_t value = 25;
    int16_t lowest = 20;
    int16_t highest = 30;
    int16_t recorded = 25;
};

// The root device is sub-device 0; sub-devices are numbered from 1.
struct SimSubDevice
{
    uint16_t deviceModel = 0x0101;
    uint16_t productCategory = 0x0101; // fixture
    uint32_t softwareVersion = 0x01000000;
    QString modelDescription = QStringLiteral("Sim Fixture");
    QString manufacturerLabel = QStringLiteral("Tovrek");
    QString softwareLabel = QStringLiteral("1.0.0");
    QString label;
    uint16_t dmxAddress = 1;
    uint8_t personality = 1; // 1-based
    QList<SimPersonality> personalities{{16, QStringLiteral("Standard")}, {24, QStringLiteral("Extended")}};
    QList<SimSensor> sensors;
    bool identify = false;
    QHash<uint16_t, QByteArray> values; // raw parameter values of plain stored PIDs
};

struct SimQueuedMessage
{
    uint16_t pid = 0;
    uint16_t subDevice = 0;
    uint8_t commandClass = SimRdm::GET_COMMAND_RESPONSE;
    QByteArray data;
    uint8_t responseType = SimRdm::ACK; // a deferred SET's answer may be a NACK
};

struct SimFault
{
    enum Kind {
        Silent,       // no answer at all
        Nack,         // NACK with param as reason (discovery requests only when named by PID)
        WrongPid,     // answers with another PID (param, else PID + 1)
        BadChecksum,  // checksum off by one
        ShortReply,   // the answer cut to param bytes (default: half of it)
        SlowReply,    // the answer comes param milliseconds late
        FailFirstN,   // silent for the first param requests, then normal
        LoseAnswerFirstN, // acts on the first param requests, but their answers are lost
        BranchNoMute, // answers DISC_UNIQUE_BRANCH but never stays muted
        BranchAnyRange, // answers DISC_UNIQUE_BRANCH whatever range it names (until muted)
        BusyForever,  // answers ACK_TIMER (estimate: param tenths) and never gets to act
        WrongSubDevice, // its answer names sub-device param, not the one asked (a fixture
                        // that answers for its root whatever sub-device was asked)
        WrongCommandClass, // its answer carries command class param (a GET answered as a SET)
        HeaderByte // its answer's frame byte (param >> 8) reads (param & 0xFF), the checksum
                   // right behind the data still adding up: a header that disagrees with
                   // itself or with the request, and no checksum to tell
    };
    Kind kind = Silent;
    uint16_t pid = 0; // 0: every PID
    int param = 0;
    int hits = 0;
};

class SimRdmResponder
{
public:
    struct Reply
    {
        bool none = false;
        uint8_t responseType = SimRdm::ACK;
        QByteArray data;
        std::optional<uint16_t> pid;        // answer under another PID (queued messages)
        std::optional<uint8_t> commandClass;
        std::optional<uint16_t> subDevice; // the sub-device the answer names (queued messages)

        static Reply ack(const QByteArray &data = {}) { return Reply{false, SimRdm::ACK, data, {}, {}, {}}; }
        static Reply nack(uint16_t reason)
        {
            return Reply{false, SimRdm::NACK_REASON, SimRdm::be16(reason), {}, {}, {}};
        }
        static Reply noReply() { return Reply{true, SimRdm::ACK, {}, {}, {}, {}}; }
    };
    using Handler = std::function<Reply(SimRdmResponder &, const SimRdm::Request &)>;
    struct PidHandlers
    {
        Handler get;
        Handler set;
    };
    struct Output
    {
        QByteArray wire; // a frame, or the raw DISC_UNIQUE_BRANCH answer
        int delayMs = 0;
    };

    explicit SimRdmResponder(qint64 uid, int subDevices = 0);

    qint64 uid() const { return m_uid; }
    void setUid(qint64 uid) { m_uid = uid; }

    // Sub-device 0 is the root; unknown numbers give the root too (check first).
    SimSubDevice &device(uint16_t subDevice = 0);
    int subDeviceCount() const { return int(m_devices.size()) - 1; }
    bool hasSubDevice(uint16_t subDevice) const { return subDevice < m_devices.size(); }
    void setSubDeviceCount(int count);

    void setHandlers(uint16_t pid, PidHandlers handlers);
    // The handlers of a PID it has (check with hasPid first).
    PidHandlers handlersOf(uint16_t pid) const { return m_handlers.value(pid); }
    void removePid(uint16_t pid);
    bool hasPid(uint16_t pid) const { return m_handlers.contains(pid); }
    // A PID whose value is plain bytes, read and written as a whole.
    void addStoredPid(uint16_t pid, const QByteArray &initial, bool settable = true);
    // What SUPPORTED_PARAMETERS lists: every PID with handlers except itself,
    // unless set explicitly.
    QList<uint16_t> supportedParameters() const;
    void setSupportedParameters(const QList<uint16_t> &pids) { m_supported = pids; }

    void queueMessage(const SimQueuedMessage &message) { m_queue.append(message); }
    int queuedCount() const { return int(m_queue.size()); }
    // The next request for pid is answered ACK_TIMER (estimate in tenths of a
    // second); its real answer is queued and fetched with QUEUED_MESSAGE.
    // `setOnly`: the first SET of the PID, not a GET that comes before it.
    void setAckTimer(uint16_t pid, uint16_t tenths, bool setOnly = false)
    {
        m_ackTimer.insert(pid, tenths);
        if (setOnly)
            m_ackTimerSetOnly.insert(pid);
        else
            m_ackTimerSetOnly.remove(pid);
    }

    void addFault(const SimFault &fault) { m_faults.append(fault); }
    void clearFaults() { m_faults.clear(); }

    // Preamble bytes (0 to 7) in front of its DISC_UNIQUE_BRANCH answer; two
    // fixtures with one UID but different preambles collide on the line.
    void setDiscoveryPreamble(int bytes) { m_discoveryPreamble = bytes; }
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted) { m_muted = muted; }
    // Requests seen per PID (after decoding), faults included.
    int requestCount(uint16_t pid) const { return m_requestCounts.value(pid); }
    // The same for one command class (GET_COMMAND, SET_COMMAND).
    int requestCount(uint16_t pid, uint8_t commandClass) const
    {
        return m_classCounts.value(uint32_t(pid) << 8 | commandClass);
    }

    // From now on every request addressed to it is kept, in order of arrival (off at
    // first: discovery runs send many).
    void recordRequests() { m_recording = true; }
    QList<SimRdm::Request> requests() const { return m_requests; }

    // What this fixture puts on the wire for one request frame: nothing when it
    // stays silent (not addressed, broadcast, fault, bad frame).
    std::optional<Output> respond(const QByteArray &wire);

private:
    void installStandardParameters();
    Reply dispatch(const SimRdm::Request &request);
    Reply discovery(const SimRdm::Request &request, bool muteAllowed);
    SimFault *activeFault(SimFault::Kind kind, uint16_t pid);

    qint64 m_uid;
    QList<SimSubDevice> m_devices;
    QHash<uint16_t, PidHandlers> m_handlers;
    std::optional<QList<uint16_t>> m_supported;
    QList<SimQueuedMessage> m_queue;
    std::optional<Reply> m_lastQueuedReply; // what the last QUEUED_MESSAGE answer carried
    QHash<uint16_t, uint16_t> m_ackTimer;
    QSet<uint16_t> m_ackTimerSetOnly;
    QHash<uint16_t, QByteArray> m_overflow; // the rest of a reply too long for one frame
    QList<SimFault> m_faults;
    QHash<uint16_t, int> m_requestCounts;
    QHash<uint32_t, int> m_classCounts;  // PID and command class
    bool m_muted = false;
    int m_discoveryPreamble = 7;
    bool m_recording = false;
    QList<SimRdm::Request> m_requests;
};
