#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/transport/RDM_Links.h"
#include "rdm/transport/RDM_WorkerThread.h"
#include "rdm/records/ModifiedFixture.h"
#include "rdm/workers/RDM_DeferredSetOutcome.h"
#include "rdm/workers/RDM_ParametersSetTimings.h"
#include "rdm/records/SetRDMParameter.h"
#include "rdm/workers/IdentifyMiss.h"
#include "rdm/workers/QueuedAnswerMemory.h"

class QThread;
class RDM_Communication;
class RDM_Packet;

// Writes parameters into fixtures: one SET per target fixture and sub-device over the
// target's link, each accepted or refused change reported back as a ModifiedFixture.
// Keeps the identify selection and switches identify on and off for all of it, turns
// the IPv4 pseudo-PIDs into a static-address SET followed by an apply, and hands
// Art-Net universe changes to the Art-Net transport.
//
// Lives on a thread of its own. Everything reaches it queued, except the abort
// requests (which only raise a flag) and the identify switch of an aborting transport,
// which is handed over to the setter's thread: nothing is ever sent from the caller's.
class RDM_ParametersSet : public QObject
{
    Q_OBJECT
public:
    using Timings = RDM_ParametersSetTimings;

    static constexpr int kMaxTries = 10;
    // GETs that read back what a fixture holds after it accepted a SET.
    static constexpr int kReadBackTries = 3;

    // The setter moves itself to its own thread, so it takes no parent; `parent` must be
    // null (the owner deletes it). `queuedAnswers` is what the program's workers took from
    // each fixture's queue, shared with them and dropped per fixture by its owner; without
    // one the setter keeps a memory of its own and drops a fixture that leaves itself.
    RDM_ParametersSet(RDM_Communication *usbComm, RDM_Communication *artnetComm, QObject *parent = nullptr,
                      const Timings &timings = Timings(),
                      std::shared_ptr<QueuedAnswerMemory> queuedAnswers = nullptr);
    // Quits the worker thread and waits for it.
    ~RDM_ParametersSet() override;

    QThread *workerThread() const { return m_thread; }

    // For an aborting transport: switches identify off on the setter's thread, then runs
    // `afterwards` there (the transport raises its abort flag in it, so that the
    // identify-off still reaches the fixtures). Returns at once; callable from any thread.
    void switchIdentifyOffThen(std::function<void()> afterwards);

    bool isIdentifyEnabled() const { return m_isIdentifyEnabled.load(); }
    QMap<qint64, QList<int>> identifySelection() const;
    QMap<qint64, QMap<int, Fixture_ConnectionType>> identifyConnectionTypes() const;

public slots:
    void onSetParameterReceived(SetRDMParameter setParameter);
    // From another thread (an aborting transport) the switch is handed to the setter's
    // thread and this returns at once.
    void onIdentifyCommandReceived(bool isIdentifyEnabled);
    void onAbortOperation(bool isUSB);
    void onExistingFixtureDisconnected(qlonglong devUID, ushort subDev);
    void onExistingFixtureDisconnected(qlonglong devUID);
    void onSendUniversePacket(Fixture_ConnectionType connectionType, qlonglong devUID, ushort val);
    // A universe edit of the RDM page: sends the ArtAddress as onSendUniversePacket does,
    // then reports what the node states (universeAnswered). The wait runs behind the
    // requests queued by then, so the edits of one change of several selected fixtures
    // usually share it.
    void onSetUniverse(Fixture_ConnectionType connectionType, qlonglong devUID, ushort val);
    // The program heard the fixture leave the rig (sub-device 0: the whole fixture), or
    // found it again. Any thread, connected directly: a universe wait under way on the
    // setter's thread stops waiting for a fixture that left.
    void fixtureLeft(qlonglong devUID, ushort subDev);
    void fixtureFound(qlonglong devUID);
    QString expandIPFromSequence(int ip);

signals:
    void sendModifiedFixture(ModifiedFixture modifiedFixture);
    void removeFixture(qlonglong devUID);
    // After each identify switch: how many fixtures and sub-devices it addressed and
    // those that did not take it (refused, silent after the tries, without a link).
    void identifySwitched(bool on, int targets, QList<IdentifyMiss> missed);
    // A queued message of another parameter, taken from the fixture while the answer of
    // a SET was awaited: the whole reply frame (start code through checksum) and the
    // sub-device it names, for the poller to take in as it takes its own.
    void queuedMessageTaken(qlonglong devUID, int subDevice, QByteArray reply);
    // What the node of `devUID` stated after the ArtAddress for port-address `asked`:
    // `answer` is a RDM_Communication::PortAddressAnswer::Kind, `stated` the port-address
    // it states (with OtherAddress).
    void universeAnswered(qlonglong devUID, ushort asked, int answer, ushort stated);

private:
    enum Link { CableLink = 0, EthernetLink = 1 };

    // An abort raises `raised` at once (any thread) and posts a marker behind it into the
    // setter's queue; the marker's arrival moves `seen`. A request or identify switch
    // clears only the aborts whose marker came before it, so an abort that comes while a
    // request still waits in the queue holds for that request.
    struct AbortState
    {
        std::atomic<quint64> raised{0};
        quint64 seen = 0;     // setter's thread only
        quint64 cleared = 0;  // setter's thread only
    };

    // Waits once for the answers to the universe edits sent since m_universeMark.
    void confirmUniverses();
    // Whether a universe change for the fixture may go out: to an Art-Net fixture with
    // a link only. RDM stopped while the change waited in the queue: nothing goes after
    // the stop, and `aborted` says so.
    bool universeMayGo(Fixture_ConnectionType connectionType, qlonglong devUID, bool *aborted);
    QList<std::pair<qint64, quint16>> m_universesAsked;
    quint64 m_universeMark = 0;
    // The fixtures the program heard leave and has not found again; written by any thread.
    bool hasLeft(qint64 devUID) const;
    mutable QMutex m_leftLock;
    QSet<qint64> m_left;

    static Link linkOf(int connectionType) { return isEthernetConnection(connectionType) ? EthernetLink : CableLink; }
    void clearAbortFlags();
    bool isAborted(Link link) const;
    // Whether the target's link is stopped (RDM stopped, the hub closing): the setter was
    // told, or the link's own flag is up and not because a write of its own failed for
    // good. A request none of whose tries left is then ended by the stop (unanswered),
    // not refused by the network, and nothing more is asked of the fixture.
    bool linkStopped(const RDM_Communication &comm, int connectionType) const;

    void setOrdinary(qint64 uid, int subDevice, int connectionType, bool aborted, const SetRDMParameter &request);
    void identifyTarget(qint64 uid, int subDevice, Fixture_ConnectionType connectionType, bool aborted,
                        const SetRDMParameter &request);
    void setIpv4(qint64 uid, int subDevice, int connectionType, bool aborted, const SetRDMParameter &rearranged);
    // The SET's ACK_TIMER reply in `reply`: waits for the queued answer (in `reply` after).
    // `followUpNotSent` as RDM_DeferredSetOutcome::follow gives it.
    RDM_DeferredSetOutcome::Outcome followAckTimer(RDM_Communication &comm, qint64 uid, int subDevice,
                                                   int connectionType, quint16 heldPid, RDM_Packet &reply,
                                                   bool *answerMayBeLost = nullptr, bool *followUpNotSent = nullptr);
    // How a SET is reported after what was read back of it.
    enum class Shown {
        Applied,       // as the cell says (the value held, or the action's state)
        NotConfirmed,  // an action without the fixture's word, whose state does not show it done
        Unanswered     // nothing is known of the SET
    };
    // After a wait whose queued answer may have been lost: Applied when the fixture holds
    // the asked value, read back (so it took the SET), or an action's state says whether
    // it was done. A value not read back, or another value held, leaves nothing known of
    // the SET; an action whose state does not show it done is not confirmed.
    // `idleBefore`: no self test ran before a start (RDM_SetReadBack::idleBeforeStart).
    Shown afterLostAnswer(RDM_Communication &comm, qint64 uid, int subDevice, const SetRDMParameter &request,
                          bool idleBefore);
    // After an accepted SET of a value the fixture may keep at another one (brought into
    // its range or step, a choice it lacks, a text it shortens, a value it ignores):
    // `cell` becomes what the fixture holds (marked not as asked when it differs). After an
    // ACK the value stands when none is read back; after an ACK_OVERFLOW (no answer a SET
    // has) nothing confirms it then, nor an action whose state does not show it done.
    Shown readBack(RDM_Communication &comm, qint64 uid, int subDevice, const SetRDMParameter &request, bool overflow,
                   bool idleBefore, SetRDMParameter &cell);
    // A self test the fixture took: asked about every selfTestPollMs until the fixture
    // reports no test running (a cell of that state goes out) or selfTestFollowMs passed
    // (the cell says it still runs). A stop, or another start, ends the following of the
    // one before. Setter's thread only, between requests: nothing waits for it.
    struct FollowedSelfTest
    {
        qint64 uid = 0;
        int subDevice = 0;
        int connectionType = 0;
        QDeadlineTimer until;
    };
    void followSelfTest(qint64 uid, int subDevice, int connectionType, quint8 asked);
    void checkSelfTests();
    QList<FollowedSelfTest> m_selfTests;
    bool m_selfTestCheckArmed = false;
    void emitNotConfirmed(qint64 uid, int subDevice, quint16 heldPid);
    void emitRefused(qint64 uid, int subDevice, quint16 heldPid, const RDM_Packet &reply);
    // A SET that got no answer (or could not go out on an aborted link): the cell is
    // reported as not applied, so that the table stops waiting for it.
    void emitUnanswered(qint64 uid, int subDevice, quint16 heldPid);
    // A target whose connection type has no open link: nothing was sent to it.
    void emitNotSent(qint64 uid, int subDevice, quint16 heldPid);
    // Every try the network refused on the spot (no route to the fixture's node).
    void emitSendRefused(qint64 uid, int subDevice, quint16 heldPid);
    // The SET left and was answered ACK_TIMER, but the network refused every ask for its
    // queued answer on the spot: nothing confirms it.
    void emitFollowUpNotSent(qint64 uid, int subDevice, quint16 heldPid);
    // Not sent: the fixture's Art-Net node is known not to answer.
    void emitNodeSilent(qint64 uid, int subDevice, quint16 heldPid);
    // The link of a target, or null (logged with the member when its link is aborted).
    RDM_Communication *targetLink(const char *member, qint64 uid, int subDevice, int connectionType, bool aborted);
    // One record of the target's cells, without changes pending; each cell names the
    // edit of the request being answered.
    void emitCells(qint64 uid, int subDevice, const QList<SetRDMParameter> &cells);
    void switchIdentify(bool isIdentifyEnabled);
    void removeFromSelection(qint64 uid, int subDevice);

    RDM_Links m_links;
    const Timings m_timings;
    RDM_WorkerThread m_worker{QStringLiteral("RDM_ParametersSet")};
    QThread *const m_thread = m_worker.thread();

    std::atomic<bool> m_isIdentifyEnabled{false};
    // Identify-offs asked by switchIdentifyOffThen and not yet run on the setter's thread.
    std::atomic<int> m_identifyOffPending{0};
    mutable QMutex m_identifyLock;  // the maps are written on the setter's thread, read by observers
    QMap<qint64, QList<int>> m_identifyDevices;
    QMap<qint64, QMap<int, Fixture_ConnectionType>> m_identifyConnectionTypes;

    AbortState m_abort[2];
    // The edit number of the request being answered (setter's thread only): the table
    // ends a cell's wait only with the answer to the latest edit of that cell.
    quint32 m_answeredEdit = 0;

    // One target of an identify switch, with its tries: nothing when it took the switch.
    std::optional<IdentifyMiss> switchIdentifyOf(qint64 uid, int subDevice, Fixture_ConnectionType type, bool on);
    // After an identify switch answered ACK_TIMER (in `reply`): its queued answer decides;
    // a lost one, the state read back. Nothing when the fixture took the switch.
    std::optional<IdentifyMiss> identifyAnsweredLater(RDM_Communication &comm, qint64 uid, int subDevice,
                                                      Fixture_ConnectionType type, quint8 asked, RDM_Packet &reply);
    // After an identify switch answered ACK: a fixture that reads back the other state
    // did not take it; one that gives no state back leaves the ACK standing.
    std::optional<IdentifyMiss> identifyHeld(RDM_Communication &comm, qint64 uid, int subDevice, quint8 asked);
    // The static address a fixture holds, read back before it is applied: the asked
    // one, another (reported as its cells, not as asked; it is then not applied), or
    // none read back.
    enum class AddressHeld { Asked, Other, Unread };
    AddressHeld staticAddressHeld(RDM_Communication &comm, qint64 uid, int subDevice,
                                  const SetRDMParameter &rearranged);
    // After an apply whose queued answer may have been lost: whether the fixture uses
    // the asked address (and prefix length) now, read back.
    bool configurationApplied(RDM_Communication &comm, qint64 uid, int subDevice, int connectionType,
                              const SetRDMParameter &rearranged);
    // After an apply left without its answer on Art-Net: whether the fixture answers
    // through the node at the asked address and uses that address (and prefix length).
    bool appliedWhereItMoved(RDM_Communication &comm, qint64 uid, int subDevice, int connectionType,
                             const QByteArray &asked);

    // Rows switched one request at a time while the mode is on, not reported yet.
    struct RowSwitches
    {
        bool on = false;
        int targets = 0;
        QList<IdentifyMiss> missed;
        bool reportQueued = false;
    };
    RowSwitches m_rowSwitches;  // setter's thread only
    // What the waits for ACK_TIMER answers (and every other worker) took from each
    // fixture's queue: a fixture asked for its last message again sends the one taken
    // last when the request got lost, and it is no answer to a later SET.
    const bool m_ownsQueuedAnswers;
    const std::shared_ptr<QueuedAnswerMemory> m_queuedAnswers;
    void reportRowSwitches();
};
