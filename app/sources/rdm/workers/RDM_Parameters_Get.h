#pragma once

#include <atomic>
#include <optional>

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "rdm/records/ETH_Packet.h"
#include "rdm/records/FixtureConnection.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/workers/RDM_CollectionOrder.h"
#include "rdm/workers/RDM_LatestFirmwareLookup.h"
#include "rdm/transport/RDM_Links.h"
#include "rdm/transport/RDM_WorkerThread.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/transport/RDM_Packet.h"
#include "rdm/workers/RDM_ParametersGetTimings.h"
#include "rdm/records/Status.h"

class QThread;
class QTimer;
class RDM_Communication;

// The parameter reader: for every fixture discovery reports, finds the devices that
// answer (root and sub-devices), reads each device's supported parameters, DEVICE_INFO
// and model, collects every supported parameter in the fixed collection order into an
// RDM_ConfigParameters record and emits it. Failed readings wait in a retry map that the
// hub's timer drives.
//
// The object moves to a thread of its own when it is created, so no exchange ever runs
// on the thread that created it. The two device maps are touched from that thread and,
// for removals, from the hub's thread: every access holds m_mapsLock, never across an
// exchange.
class RDM_Parameters_Get : public QObject
{
    Q_OBJECT
public:
    using DeviceMap = QMap<int, FixtureConnection>;
    using FixtureMap = QMap<qint64, DeviceMap>;

    static constexpr int kMaxTries = 10;
    // A fixture that keeps answering with another PID is asked again at most this often.
    static constexpr int kMaxForeignReplies = 10;
    // A fixture that answers ACK_TIMER (the value is not ready) is asked again at most
    // this often for one request; then the value counts as not answered.
    static constexpr int kMaxAckTimers = 3;
    static constexpr int kHighestProbedSubDevice = 31;
    // The data length of a DEVICE_INFO reply (E1.20): the sensor count is its last byte.
    static constexpr int kDeviceInfoPdl = 19;
    // The DEVICE_INFO bytes through its software version ID (bytes 6-9).
    static constexpr int kDeviceInfoSoftwareVersionEnd = 10;
    // A supported-parameter list longer than one frame comes in parts (ACK_OVERFLOW);
    // at most this many parts are taken (115 PIDs each).
    static constexpr int kMaxSupportedParameterParts = 16;
    // A status message list longer than one frame (25 messages of 9 bytes) comes in
    // parts too; at most this many are taken.
    static constexpr int kMaxStatusMessageParts = 8;
    static constexpr int kStatusMessageSize = 9;
    static constexpr int kPlaceholderSubDevice = 0xFFFF;
    // A UID whose root gave no answer at all on its announcement and in this many retry
    // passes is no longer probed until discovery announces it anew (it stays listed).
    static constexpr int kSilentRetryPasses = 3;
    // A device that answers but leaves parameters without a usable answer is read whole
    // this often (the first reading and its retry, so that one that was only busy for a
    // moment is read whole); a reading after that goes on past every such parameter and
    // lists the device with those cells not read. Before, a reading goes on only past
    // the parameters that failed in an earlier one.
    static constexpr int kWholeReadings = 2;
    // Fixtures announced on a link that overlaps exchanges are first asked for their
    // DEVICE_INFO all at once, in bursts of at most this many requests (one ArtTodData
    // block and more), and each is read as soon as its answer is in, while the probes
    // of the others still wait: a node's dead entries listed ahead of a real fixture
    // cost it no wait at all, and each of them one wait, shared by all.
    static constexpr int kMaxFirstProbeBatch = 256;
    // While first probes wait and nothing else is to be done, the reader looks for
    // answers and for newly announced fixtures this often.
    static constexpr int kFirstProbeSliceMs = 20;
    // Bursts of first probes go out at least this far apart, so that a node (and the
    // socket in front of it) takes in one burst before the next arrives; a longer table
    // costs its last fixtures this gap per burst ahead of them, not a whole wait.
    static constexpr int kFirstProbeBurstGapMs = 50;
    // First probes to one Art-Net node in one burst. A node holds only a few requests
    // while its RDM line is busy and drops the rest: one real node kept 13 of a burst of
    // 256. With at most 8 per burst (and a burst gap far longer than the node's line
    // needs for them) a request of a fixture being read still finds room beside them.
    static constexpr int kMaxFirstProbesPerNode = 8;
    // The place of the n-th fixture a node announced in the order of its first probes:
    // the van der Corput order (n's bits reversed), which spreads the probes of every
    // burst over the whole table, so that a run of k answering fixtures anywhere among
    // N announced is met within about 2N/k probes, not behind every entry sorted ahead
    // of it.
    static quint32 spreadPlace(quint32 n);

    RDM_Parameters_Get(RDM_Communication *usbComm, RDM_Communication *artnetComm,
                       QObject *parent = nullptr,
                       const RDM_ParametersGetTimings &timings = RDM_ParametersGetTimings(),
                       RDM_LatestFirmwareLookup latestFirmware = {});

    // The newest firmware of the library for a device model (empty without a lookup).
    LatestVersion latestFirmware(quint16 deviceModelId) const;
    ~RDM_Parameters_Get() override;

    // Called by the hub in its own thread, the timer's thread.
    void restartRecollectTimer(bool isJustStop);
    // The hub clears the refresh flag before it forwards a newly found fixture.
    void clearDiscoveryRefresh() { m_discoveryRefresh = false; }

    // Copies of the two device maps, taken under the lock.
    FixtureMap knownDevices() const;
    FixtureMap pendingRetries() const;

    // How the readings of a device that answers went that ended for want of an answer:
    // how many, and the reasons of the steps that ended them or that they went on past.
    struct UnreadHistory
    {
        int failedReadings = 0;
        QSet<QString> unreadSteps;
    };
    UnreadHistory unreadHistory(qint64 devUID, int subDev) const;

    // The typed GET requests. They run on the worker's thread (the collection calls
    // them); each builds its request, tries a bounded number of times and decodes the
    // reply. A refusal (NACK), or a reply too short for the value, is never decoded as
    // a value: the member returns its "without an answer" result and nackReceived()
    // tells the caller.
    bool getDataBool(qint64 &devUID, quint16 pid, ushort subDev);
    quint8 getDataChar(qint64 &devUID, quint16 pid, ushort subDev, quint8 outputNumber = 0);
    quint16 getDataShort(qint64 &devUID, quint16 pid, ushort subDev);
    quint32 getDataInt(qint64 &devUID, quint16 pid, ushort subDev);
    QString getDataString(qint64 &devUID, quint16 pid, ushort subDev, quint8 selfTestNumber = 0);
    void getDeviceInfoParameters(qint64 &devUID, RDM_ConfigParameters &record, Fixture_ConnectionType type,
                                 ushort subDev);
    void getDeviceMode(qint64 &devUID, quint8 &currentPersonality, quint8 &personalityCount,
                       QStringList &descriptions, quint16 &footprint, QList<quint16> &footprints, ushort subDev);
    void getSlotDescription(qint64 &devUID, qint16 footprint, ushort subDev);
    void getEndPointUniverse(qint64 &devUID, quint16 pid, quint16 *endpoint, quint16 *universe, ushort subDev);
    void getIP(qint64 &devUID, quint8 *address, ushort subDev);
    void getSubMask(qint64 &devUID, quint8 *mask, ushort subDev);
    void getMacAddress(qint64 &devUID, quint8 *mac, ushort subDev);
    void getPresetPlaybackLimit(qint64 &devUID, quint16 &first, quint16 &second, ushort subDev);
    void getStatusOfDevice(qint64 &devUID, Status &status, ushort subDev);
    void getAlternateCurve(qint64 &devUID, quint8 &currentCurve, quint8 &curveCount, QStringList &descriptions,
                           ushort subDev);
    // The fixture's self tests under its own numbers (often from 1, gaps allowed; 0 is
    // "off" to PERFORM_SELFTEST): the descriptions, and in `numbers` the number of each.
    QStringList getSelfTestDescriptions(qint64 &devUID, ushort subDev, QList<quint8> *numbers = nullptr);
    bool getSupportedParameters(qint64 devUID, QStringList &pidList, ushort subDev, bool probeOnly);
    // Whether the device answers DEVICE_INFO at all (an answer or a refusal), with the
    // usual tries; nothing is read from the answer.
    bool deviceAnswers(qint64 devUID, ushort subDev);

    bool noAnswer() const { return m_noAnswer; }
    bool nackReceived() const { return m_nackReceived; }
    // The last slot description reading broke off for want of an answer.
    bool slotsBrokenOff() const { return m_slotsBrokenOff; }
    bool discoveryRefresh() const { return m_discoveryRefresh; }
    // The reason the last device was saved for retry with (a log text).
    QString lastRetryReason() const;

signals:
    void removeExistingFixture(qlonglong devUID, ushort subDev);
    void sendModifiedModeList(QString UID, QString modifiedList, QString slotsDescriptionRaw = QString(),
                              ushort subDev = 0);
    void emitRecollect(bool isJustStop = false);
    void emitDiscoveryStarted(bool started);
    void emitUpdateFixtureType(qlonglong devUID, Fixture_ConnectionType type);
    void emitNewFixtureParameters(RDM_ConfigParameters rdmParaObj);
    void emitSupportedFixtureParametersOfModel(QString modelName, QStringList supportedParaList);

public slots:
    bool isInterfaceAbort(qlonglong devUID, ushort subDev);
    void subDevChanged(qlonglong UID, int cnt);
    void onStartedRDM();
    void retryPending();
    void onStopedRDM(bool isUSB);
    void onDiscoveryRefresh(bool state);
    void onNewFixtureDetected(qlonglong devUID, Fixture_ConnectionType type, ETH_Packet eth);
    void onExistingFixtureRemoved(qlonglong devUID, ushort subDev = 0);
    void onAbortOperations(bool isUSB);
    void processNewFixture(qlonglong devUID, QStringList support_pidList, RDM_ConfigParameters parameters);

private:
    friend class RDM_CollectionOrder;
    friend class TestRDM_ParameterRequests;
    friend class TestRDM_Parameters_Get;
    friend class TestRDM_CollectionOrder;

    // ---- the shared try loop ----
    enum class TryOutcome { Answered, Nack, Foreign, ForeignLimit, Exhausted, NotSent, Gone };
    struct TryRules
    {
        int maxFailures = kMaxTries;  // 1 for the one-try requests
        bool stopOnNoAnswer = false;
        bool stopOnAbort = false;
        bool askAgainOnForeign = false;  // else any non-NACK reply is handed to the member
        int acceptPdl = -1;              // with askAgainOnForeign: a PDL the answer must have
        int forcedType = -1;             // a connection type that overrides the map
        // The request data of every try after one that brought no answer of the PID
        // (none: the request is sent again as it was).
        const QByteArray *againData = nullptr;
    };
    struct TryResult
    {
        TryOutcome outcome = TryOutcome::NotSent;
        int failures = 0;
        // Tries the network refused on the spot (no route to the fixture's node): they
        // never left, and are no silence of the fixture. Every try refused: NotSent.
        int refused = 0;
        int connectionType = -1;
        bool askedAgain = false;  // the answer came to the rules' againData
    };
    // The rules most requests share: tries until the fixture stays silent or its link
    // aborts; or asks again while another PID answers.
    static const TryRules kUntilSilent;
    static const TryRules kAskAgain;
    TryResult runTries(RDM_Packet &frame, qint64 devUID, ushort subDev, quint16 wirePid, const QByteArray &data,
                       const TryRules &rules);
    // The transport of a connection type, or null for any other value.
    // The entry of a device; a device without its own entry uses the fixture's first
    // entry (same fixture, same link). False when the fixture is not known at all.
    bool connectionOf(qint64 devUID, int subDev, FixtureConnection &out) const;
    void logNack(const char *member, const RDM_Packet &reply, quint16 wirePid);
    void logShortReply(const char *member, const RDM_Packet &reply, quint16 wirePid);
    // A reply for another PID: nothing is read and the fixture counts as silent.
    void logForeignReply(quint16 replyWirePid, quint16 wirePid);
    // A request starts with neither silence nor a refusal noted.
    void clearReplyFlags()
    {
        m_noAnswer = false;
        m_nackReceived = false;
    }
    // After a typed value request: a refusal is logged; tries that ran out (all but
    // the last, a fixture no longer known, with foreignIsSilence a PID that kept
    // answering for another) mark the fixture silent.
    void settleValueRead(const char *member, const TryResult &result, const RDM_Packet &reply, quint16 wirePid,
                         bool foreignIsSilence);
    // After a request that was not answered: a refusal is logged, anything but a
    // request that could not be sent marks the fixture silent.
    void settleUnanswered(const char *member, const TryResult &result, const RDM_Packet &reply, quint16 wirePid);
    // Takes the parts of a reply that overflows (ACK_OVERFLOW): `frame` holds the first
    // answered part; the data of each part of the PID are appended to `data`, the next
    // part asked for with the same request and rules, until a part that ends the reply,
    // at most `maxParts` parts and as many full frames of data. False when a part did
    // not come (`*partLost` set, when given) or a bound was reached (`data` keeps what
    // came).
    bool readOverflowParts(RDM_Packet &frame, qint64 devUID, ushort subDev, quint16 wirePid,
                           const QByteArray &request, const TryRules &rules, int maxParts, QByteArray &data,
                           bool *partLost = nullptr);
    // One part of the status messages. A fixture clears the messages it reported, so a
    // try that brought no answer is followed by STATUS_GET_LAST_MESSAGE, not by the status
    // type again. When that request never reached the fixture, the last answer is the one
    // before (`before`): an answer to it that is empty or equal to `before` is dropped and
    // the status type asked once more. `dropped` is set when a dropped answer held
    // messages (they may have been new). Answered only with an answer taken.
    TryResult readStatusPart(RDM_Packet &frame, qint64 devUID, ushort subDev, const QByteArray &before,
                             bool &dropped);
    // The typed value requests (no request data): flags cleared, the tries, the value
    // decoded from an answer (zero without one), the outcome settled, the value logged.
    template <class Value, class Decode>
    Value readValue(const char *member, qint64 devUID, quint16 pid, ushort subDev, const TryRules &rules,
                    bool foreignIsSilence, Decode decode);
    // A request about the first interface (its address, its hardware address): true
    // with the reply in the frame, else the outcome settled as unanswered.
    bool askFirstInterface(const char *member, RDM_Packet &frame, qint64 devUID, ushort subDev, quint16 wirePid);
    // Asks as askFirstInterface does and copies up to count bytes that follow the
    // interface identifier into out; false when no answer came.
    bool readInterfaceBytes(const char *member, qint64 devUID, ushort subDev, quint16 wirePid, quint8 *out,
                            int count);

    // ---- the flow ----
    int readSubDeviceID(qlonglong devUID, QStringList &list, Fixture_ConnectionType type, ETH_Packet eth);
    // answeredFirst: the pass is still on the UIDs that answered before (they go
    // ahead of those that never did).
    void retryNextFixture(std::optional<qint64> after, bool answeredFirst = true);
    // Asks the root of a UID that never answered for its DEVICE_INFO in a batch of its
    // own (on a link that overlaps exchanges), so that the link serves other exchanges,
    // a user's SET above all, while the wait runs out; true when it answered, or when the
    // network refused the probe on the spot (not asked: the root is asked itself).
    bool rootAnswers(qint64 devUID, RDM_Communication *link);
    // Whether a known device is still there when its fixture reports fewer sub-devices:
    // one lost answer does not make it gone (the root's would take the whole fixture out
    // of the list while it is on the line). Gone when its root refuses it as out of
    // range or it stays silent through the usual tries; kept when its link is aborted.
    bool stillPresent(qint64 devUID, ushort subDev);
    // The reading of one fixture, announced or on a retry pass.
    void readFixture(qint64 devUID, Fixture_ConnectionType type, const ETH_Packet &eth);
    // One step of the first probes: sends the probes of every fixture announced since
    // the last step, takes the answers that came in, reads the first answering fixture
    // (in the order announced) or, with none, saves the fixtures whose probes ran out
    // for retry without a further probe, or waits a slice for answers; then queues the
    // next step behind whatever work arrived meanwhile.
    void probeAnnounced();
    void queueProbeStep();
    // Ends the open first probes (a refresh, the reader's end).
    void dropFirstProbes();
    // Counts a retry pass in which the UID's root gave no answer; true (and the UID
    // leaves the retries) once it has stayed silent through kSilentRetryPasses.
    bool givenUpAsSilent(qint64 devUID, bool announced);
    // Counts a retry pass in which sub-devices the root declares were still not found;
    // true (and the UID's placeholder leaves the retries) after kSilentRetryPasses.
    bool missingSubDevicesGivenUp(qint64 devUID, bool announced);
    void saveFixtureForRetryReCollectingParameters(const qlonglong &devUID, QString reason, ushort subDev);
    bool collectRequiredFixtureParameters(qlonglong devUID, RDM_ConfigParameters &record, QString model,
                                          FixtureConnection entry, QStringList &list);
    bool isKnownDevice(qint64 devUID, int subDev) const;
    void beginReading(qint64 devUID);
    void endReading();
    bool removedWhileReading(int subDev) const;
    static void removeDevice(FixtureMap &map, qint64 devUID, int subDev);

    std::atomic<bool> m_discoveryRefresh{false};
    FixtureMap m_fixtureConnections;
    FixtureMap m_pendingRetry;
    bool m_movedToThread = false;
    std::atomic<bool> m_noAnswer{false};
    std::atomic<bool> m_nackReceived{false};
    quint16 m_lastNackReason = 0;  // of the last NACK logged
    RDM_Links m_links;
    const RDM_LatestFirmwareLookup m_latestFirmware;
    QTimer *m_recollectTimer = nullptr;
    RDM_WorkerThread m_worker{QStringLiteral("RDM_Parameters_Get")};
    QThread *const m_thread = m_worker.thread();
    mutable QMutex m_mapsLock;
    RDM_ParametersGetTimings m_timings;
    QString m_lastRetryReason;  // guarded by m_mapsLock
    // The fixture the worker is reading and what was removed of it meanwhile, so that
    // the reading neither probes a removed device back in nor goes on with a removed
    // fixture. Guarded by m_mapsLock.
    qint64 m_readingUid = -1;
    QSet<int> m_removedWhileReading;
    // Retry passes a UID's root stayed silent through. Guarded by m_mapsLock.
    // The status-message part each device answered last: what STATUS_GET_LAST_MESSAGE
    // brings back when a request did not reach it.
    QHash<QPair<qint64, quint16>, QByteArray> m_lastStatusPart;
    QMap<qint64, int> m_silentPasses;
    // Retry passes that did not find the sub-devices a UID's root declares. Guarded by
    // m_mapsLock.
    QMap<qint64, int> m_missingSubDevicePasses;
    // Per UID and sub-device. Guarded by m_mapsLock.
    QMap<QPair<qint64, int>, UnreadHistory> m_unreadHistory;
    // Worker thread only: what the last collection found, and whether the last slot
    // description reading broke off for want of an answer.
    RDM_CollectionOrder::Result m_lastCollection;
    bool m_slotsBrokenOff = false;
    // Worker thread only.
    bool m_rootSilent = false;      // the last readSubDeviceID ended at a silent root
    // The last readSubDeviceID ended at a root the network refused every request to (no
    // route to its node): no silence of the fixture, no retry pass counted against it.
    bool m_rootNotSent = false;
    // The last runTries ended with every try refused on the spot by the network.
    bool m_lastRefused = false;
    // Worker thread only: a request of the device being read was answered only after a
    // try that brought no answer at all (the device was away for a moment).
    bool m_answeredAfterSilence = false;
    // Devices on the cable whose reading was answered again after a silence and that wait
    // to be read whole once more before they are listed. Guarded by m_mapsLock.
    QSet<QPair<qint64, int>> m_rereadAfterSilence;
    // A reading of a device on the cable that fell silent and answered again is not
    // listed: what it read before the silence may be of a fixture plugged back with other
    // settings. The device waits for the retry pass, which reads it whole; true when it
    // was saved for that (once: the reading after it is listed as it went).
    bool rereadAfterSilence(qint64 devUID, ushort subDev, const RDM_ConfigParameters &record);
    // UIDs whose root answered at least once. Guarded by m_mapsLock.
    QSet<qint64> m_answered;
    bool m_probeAnswered = false;   // the fixture being read answered its first probe
    bool m_inRetryPass = false;     // onNewFixtureDetected runs for the retry pass
    bool m_retryPassRunning = false; // a pass goes on fixture by fixture
    struct Announcement
    {
        qint64 uid = 0;
        Fixture_ConnectionType type = USB_CABLE;
        ETH_Packet eth;
        quint64 generation = 0;
        quint32 place = 0; // the how-manieth of its node's waiting announcements
    };
    QList<Announcement> m_announced;   // waiting for their first probe
    // Puts the waiting announcements in the order of their first probes when new ones
    // came or another maker answered since the last time.
    void orderAnnounced();
    QHash<QString, quint32> m_announcedPerNode; // places handed out while some wait
    bool m_announcedOrdered = true;
    QSet<quint16> m_orderedMakers; // answering makers when the waiting ones were last ordered
    // First probes sent together on one link; their fixtures in the order announced.
    struct FirstProbes
    {
        RDM_Communication *link = nullptr;
        quint64 batch = 0;
        QList<Announcement> fixtures;
        // NotSent: the network refused the probe on the spot; the root is asked itself.
        enum State { Waiting, Answered, Read, Silent, NotSent };
        QList<State> states;
        bool over = false;
    };
    QList<FirstProbes> m_firstProbes;
    bool m_probeStepQueued = false;
    QElapsedTimer m_lastProbeBurst; // when the last burst of first probes went out
    std::optional<qint64> m_screenedSilent; // gave no answer to the shared first probe
    // Bumped by every discovery refresh: announcements from before it are dropped,
    // as the hub drops the calls still on their way.
    std::atomic<quint64> m_refreshGeneration{0};
};
