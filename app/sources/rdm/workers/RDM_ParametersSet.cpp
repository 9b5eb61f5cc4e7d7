#include "rdm/workers/RDM_ParametersSet.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "rdm/transport/RDM_Hex.h"
#include "LogMacros.h"
#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_NackReason.h"
#include "rdm/transport/RDM_Packet.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/workers/RDM_SetReadBack.h"
#include "utility/RemoveNested.h"

namespace RDM_ParametersSetDetail {


using RDM_Hex::hex;

} // namespace RDM_ParametersSetDetail

namespace SetDetail = RDM_ParametersSetDetail;

RDM_ParametersSet::RDM_ParametersSet(RDM_Communication *usbComm, RDM_Communication *artnetComm, QObject *parent,
                                     const Timings &timings, std::shared_ptr<QueuedAnswerMemory> queuedAnswers)
    : QObject(nullptr), m_links(usbComm, artnetComm), m_timings(timings), m_ownsQueuedAnswers(!queuedAnswers),
      m_queuedAnswers(queuedAnswers ? std::move(queuedAnswers) : std::make_shared<QueuedAnswerMemory>())
{
    if (parent)
        LOG_WARN(Q_FUNC_INFO, "a parent is ignored: the setter lives on its own thread");
    m_worker.run(this);
}

RDM_ParametersSet::~RDM_ParametersSet()
{
    LOG_FUNCTION();
    m_worker.stop();
}

void RDM_ParametersSet::clearAbortFlags()
{
    for (AbortState &state : m_abort)
        state.cleared = state.seen;
}

bool RDM_ParametersSet::isAborted(Link link) const
{
    return m_abort[link].raised.load() > m_abort[link].cleared;
}

bool RDM_ParametersSet::linkStopped(const RDM_Communication &comm, int connectionType) const
{
    // The hub's close stops the links before it tells the setter: a request handed to a
    // stopped link meanwhile is not written, which is the stop's doing, not the network's.
    return isAborted(linkOf(connectionType)) || comm.stoppedFromOutside();
}

void RDM_ParametersSet::onAbortOperation(bool isUSB)
{
    LOG_INFO(Q_FUNC_INFO, isUSB);
    const Link link = isUSB ? CableLink : EthernetLink;
    const quint64 number = ++m_abort[link].raised;
    QMetaObject::invokeMethod(
        this, [this, link, number] { m_abort[link].seen = std::max(m_abort[link].seen, number); },
        Qt::QueuedConnection);
}

void RDM_ParametersSet::onSetParameterReceived(SetRDMParameter request)
{
    LOG_INFO(Q_FUNC_INFO, "pid", SetDetail::hex(request.pid), "length", request.length, "fixtures",
        request.deviceList.size());
    clearAbortFlags();
    m_answeredEdit = request.editSequence;
    const auto answered = qScopeGuard([this] { m_answeredEdit = 0; });
    // Background work on the links yields to the request until every target is done.
    QList<RDM_Communication *> links;
    for (auto it = request.connectionTypes.constBegin(); it != request.connectionTypes.constEnd(); ++it)
        for (Fixture_ConnectionType type : it.value())
            if (RDM_Communication *link = m_links.transportFor(type); link && !links.contains(link))
                links.append(link);
    for (RDM_Communication *link : std::as_const(links))
        link->beginUserRequest();
    const auto yielded = qScopeGuard([&links] {
        for (RDM_Communication *link : std::as_const(links))
            link->endUserRequest();
    });

    // The IPv4 pseudo-PIDs go out in the static-address layout: interface 1, the
    // address, the prefix length. Rearranged once for all targets of the request.
    const bool isIpv4 = request.pid == SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS
                        || request.pid == SetRDMParameter::PSEUDO_PID_SUBNET_MASK;
    SetRDMParameter ipv4Request = request;
    if (isIpv4) {
        ipv4Request.data.fill(0);
        ipv4Request.data[3] = 1;
        std::copy_n(request.data.begin(), 4, ipv4Request.data.begin() + 4);
        ipv4Request.data[8] = request.data[4];
    }
    const quint16 wirePid = RDM_Packet::swapPid(request.pid);
    const bool isOrdinary
        = !isIpv4 && wirePid != RDM_Pid::IDENTIFY_DEVICE && RDM_ChangeConversion::ruleFor(request.pid).setter;

    for (auto it = request.deviceList.constBegin(); it != request.deviceList.constEnd(); ++it) {
        const qint64 uid = it.key();
        for (int subDevice : it.value()) {
            const auto types = request.connectionTypes.value(uid);
            const Fixture_ConnectionType type = types.value(subDevice, USB_CABLE);
            const bool aborted = isAborted(linkOf(type));
            if (isIpv4)
                setIpv4(uid, subDevice, type, aborted, ipv4Request);
            else if (wirePid == RDM_Pid::IDENTIFY_DEVICE)
                identifyTarget(uid, subDevice, type, aborted, request);
            else if (isOrdinary)
                setOrdinary(uid, subDevice, type, aborted, request);
        }
    }
}

RDM_Communication *RDM_ParametersSet::targetLink(const char *member, qint64 uid, int subDevice, int connectionType,
                                                bool aborted)
{
    if (aborted) {
        LOG_INFO(member, "link aborted, nothing sent to", SetDetail::hex(uid), subDevice);
        return nullptr;
    }
    return m_links.transportFor(connectionType);
}

void RDM_ParametersSet::emitCells(qint64 uid, int subDevice, const QList<SetRDMParameter> &cells)
{
    ModifiedFixture record;
    record.hasChanges = 0;
    record.devUID = uid;
    QList<SetRDMParameter> &answered = record.modifiedParameters[subDevice];
    answered = cells;
    for (SetRDMParameter &cell : answered)
        cell.editSequence = m_answeredEdit;
    emit sendModifiedFixture(record);
}

void RDM_ParametersSet::setOrdinary(qint64 uid, int subDevice, int connectionType, bool aborted,
                                    const SetRDMParameter &request)
{
    RDM_Communication *comm = targetLink(Q_FUNC_INFO, uid, subDevice, connectionType, aborted);
    if (!comm) {
        // An aborted link kept the SET from a fixture that waits for it; a connection
        // type without an open link cannot reach the fixture at all. Either way its cell
        // hears it.
        if (aborted)
            emitUnanswered(uid, subDevice, request.pid);
        else
            emitNotSent(uid, subDevice, request.pid);
        return;
    }
    // Whether a state read back afterwards can show a self-test start done.
    const bool idleBefore = RDM_SetReadBack::idleBeforeStart(
        *comm, uid, subDevice, request.pid,
        QByteArray(reinterpret_cast<const char *>(request.data.data()), request.length), kReadBackTries);
    // Whether any try left (was not refused on the spot by the network): only then may
    // the fixture have the request.
    bool anyTryLeft = false;
    for (int tries = 0; tries < kMaxTries;) {
        RDM_Packet frame;
        frame.prepare(uid, RDM_Packet::SET_COMMAND, request.pid, request.length, request.data.data(),
                      quint16(subDevice));
        const int result = comm->send_And_Receive_RDM_Message(frame);
        anyTryLeft = anyTryLeft || !comm->refusedOnTheSpot(result);
        if (result == RDM_Packet::ResultSuccess && frame.heldPid() == request.pid) {
            if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_ACK_TIMER) {
                // The fixture acts later: its real answer is fetched from its queue.
                bool answerMayBeLost = false;
                bool followUpNotSent = false;
                switch (followAckTimer(*comm, uid, subDevice, connectionType, request.pid, frame, &answerMayBeLost,
                                       &followUpNotSent)) {
                case RDM_DeferredSetOutcome::Outcome::Applied:
                    break;
                case RDM_DeferredSetOutcome::Outcome::Refused:
                    emitRefused(uid, subDevice, request.pid, frame);
                    return;
                case RDM_DeferredSetOutcome::Outcome::NoAnswer: {
                    const Shown lost = answerMayBeLost && !linkStopped(*comm, connectionType)
                                           ? afterLostAnswer(*comm, uid, subDevice, request, idleBefore)
                                           : Shown::Unanswered;
                    if (lost == Shown::Applied)
                        break;
                    // The SET left: it is not named not sent, but nothing asked how it ended
                    // (unless a stop of the link kept the asks in).
                    if (followUpNotSent && !linkStopped(*comm, connectionType))
                        emitFollowUpNotSent(uid, subDevice, request.pid);
                    else if (lost == Shown::NotConfirmed)
                        emitNotConfirmed(uid, subDevice, request.pid);
                    else
                        emitUnanswered(uid, subDevice, request.pid);
                    return;
                }
                }
            } else if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON) {
                emitRefused(uid, subDevice, request.pid, frame);
                return;
            } else if (frame.responseType() != RDM_Packet::RESPONSE_TYPE_ACK
                       && !(frame.responseType() == RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW
                            && RDM_SetReadBack::applies(request.pid))) {
                // No answer a SET has; only what the fixture holds could tell.
                emitUnanswered(uid, subDevice, request.pid);
                return;
            }
            std::optional<SetRDMParameter> cell = RDM_ChangeConversion::fromAcceptedRequest(request);
            if (!cell)
                return;
            if (RDM_SetReadBack::applies(request.pid)) {
                const bool overflow = frame.responseType() == RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW;
                switch (readBack(*comm, uid, subDevice, request, overflow, idleBefore, *cell)) {
                case Shown::Applied:
                    break;
                case Shown::NotConfirmed:
                    emitNotConfirmed(uid, subDevice, request.pid);
                    return;
                case Shown::Unanswered:
                    emitUnanswered(uid, subDevice, request.pid);
                    return;
                }
            }
            QList<SetRDMParameter> cells{*cell};
            // A reset of the pan and tilt limits changes values no one asked for: the
            // fixture's new limits follow it in the same record.
            if (RDM_Packet::swapPid(request.pid) == RDM_Pid::PAN_TILT_RESET) {
                const QList<SetRDMParameter> limits =
                    RDM_SetReadBack::limitsAfterReset(*comm, uid, subDevice, kReadBackTries);
                if (limits.size() < 5)
                    LOG_INFO(Q_FUNC_INFO, "limits after the reset read back", limits.size(), "of 5",
                             SetDetail::hex(uid), subDevice);
                cells += limits;
            }
            emitCells(uid, subDevice, cells);
            if (RDM_Packet::swapPid(request.pid) == RDM_Pid::PERFORM_SELFTEST && request.length >= 1)
                followSelfTest(uid, subDevice, connectionType, request.data[0]);
            return;
        }
        if (result == RDM_Packet::ResultNodeSilent) {
            emitNodeSilent(uid, subDevice, request.pid);
            return;
        }
        ++tries;
        LOG_INFO(Q_FUNC_INFO, " error, retrying ", tries, connectionType);
        if (result == RDM_Packet::ResultSuccess)
            break; // a reply for another PID: the SET itself was not answered
    }
    // No try left because the link was stopped: the stop ended the request.
    if (anyTryLeft || linkStopped(*comm, connectionType))
        emitUnanswered(uid, subDevice, request.pid);
    else
        emitSendRefused(uid, subDevice, request.pid);
}

RDM_ParametersSet::Shown RDM_ParametersSet::readBack(RDM_Communication &comm, qint64 uid, int subDevice,
                                                     const SetRDMParameter &request, bool overflow,
                                                     bool idleBefore, SetRDMParameter &cell)
{
    const bool action = RDM_SetReadBack::isAction(request.pid);
    const QByteArray asked(reinterpret_cast<const char *>(request.data.data()), request.length);
    const RDM_SetReadBack::Result back =
        RDM_SetReadBack::read(comm, uid, subDevice, request.pid, asked, kReadBackTries);
    // The cell of what the fixture holds, in the SET's layout.
    const auto heldCell = [&request, &back] {
        SetRDMParameter held = request;
        held.data.fill(0);
        held.length = quint8(std::min<qsizetype>(back.held.size(), SetRDMParameter::kDataSize));
        std::copy_n(back.held.cbegin(), held.length, held.data.begin());
        return RDM_ChangeConversion::fromAcceptedRequest(held).value_or(held);
    };
    switch (back.kind) {
    case RDM_SetReadBack::Kind::Same:
        // Without the fixture's ACK, a state that a started self test leaves whether it
        // ran or not shows nothing.
        if (overflow && action && !RDM_SetReadBack::showsDone(request.pid, asked, back, idleBefore)) {
            LOG_INFO(Q_FUNC_INFO, "answered ACK_OVERFLOW, not shown done", SetDetail::hex(uid), subDevice,
                     SetDetail::hex(RDM_Packet::swapPid(request.pid)));
            return Shown::NotConfirmed;
        }
        // An action that carries no value (factory defaults): the cell holds the state
        // the fixture reports, which the table shows.
        if (request.length == 0 && !back.held.isEmpty())
            cell = heldCell();
        return Shown::Applied;
    case RDM_SetReadBack::Kind::Differs: {
        LOG_WARN(Q_FUNC_INFO, "not taken as asked", SetDetail::hex(uid), subDevice,
                 SetDetail::hex(RDM_Packet::swapPid(request.pid)), "holds",
                 RDM_SetReadBack::valueText(request.pid, back.held), "asked",
                 RDM_SetReadBack::valueText(request.pid, asked));
        cell = heldCell();
        cell.notAsAsked = 1;
        return Shown::Applied;
    }
    case RDM_SetReadBack::Kind::Unread:
        break;
    }
    LOG_INFO(Q_FUNC_INFO, "value not read back", SetDetail::hex(uid), subDevice,
             SetDetail::hex(RDM_Packet::swapPid(request.pid)), back.why);
    // An ACK stands for the asked value or the action; an ACK_OVERFLOW says nothing
    // without a value: a value is then unanswered, an action answered but not confirmed.
    if (!overflow)
        return Shown::Applied;
    return action ? Shown::NotConfirmed : Shown::Unanswered;
}

RDM_ParametersSet::Shown RDM_ParametersSet::afterLostAnswer(RDM_Communication &comm, qint64 uid, int subDevice,
                                                            const SetRDMParameter &request, bool idleBefore)
{
    if (!RDM_SetReadBack::applies(request.pid))
        return Shown::Unanswered;
    const QByteArray asked(reinterpret_cast<const char *>(request.data.data()), request.length);
    const RDM_SetReadBack::Result back =
        RDM_SetReadBack::read(comm, uid, subDevice, request.pid, asked, kReadBackTries);
    LOG_INFO(Q_FUNC_INFO, "queued answer lost", SetDetail::hex(uid), subDevice,
             SetDetail::hex(RDM_Packet::swapPid(request.pid)),
             back.kind == RDM_SetReadBack::Kind::Same ? QStringLiteral("the asked value is held")
             : back.kind == RDM_SetReadBack::Kind::Differs
                 ? QStringLiteral("holds ") + RDM_SetReadBack::valueText(request.pid, back.held)
                 : QStringLiteral("not read back: ") + back.why);
    if (!RDM_SetReadBack::isAction(request.pid))
        return back.kind == RDM_SetReadBack::Kind::Same ? Shown::Applied : Shown::Unanswered;
    // An action: a state that shows it done, or one that shows it not done (reported by
    // the read-back that follows), tells; no state, or one a started self test leaves
    // whether it ran or not, does not.
    if (back.kind == RDM_SetReadBack::Kind::Differs || RDM_SetReadBack::showsDone(request.pid, asked, back, idleBefore))
        return Shown::Applied;
    return Shown::NotConfirmed;
}

RDM_DeferredSetOutcome::Outcome RDM_ParametersSet::followAckTimer(RDM_Communication &comm, qint64 uid, int subDevice,
                                                                   int connectionType, quint16 heldPid,
                                                                   RDM_Packet &reply, bool *answerMayBeLost,
                                                                   bool *followUpNotSent)
{
    const Link link = linkOf(connectionType);
    return RDM_DeferredSetOutcome::follow(
        comm, *m_queuedAnswers, Fixture_ConnectionType(connectionType), uid, subDevice, heldPid, reply,
        m_timings.deferred, [this, link] { return isAborted(link); },
        [this, uid](int namedSubDevice, const RDM_Packet &message) {
            emit queuedMessageTaken(uid, namedSubDevice, RDM_DeferredSetOutcome::frameBytes(message));
        },
        answerMayBeLost, followUpNotSent);
}

void RDM_ParametersSet::followSelfTest(qint64 uid, int subDevice, int connectionType, quint8 asked)
{
    m_selfTests.removeIf([&](const FollowedSelfTest &t) { return t.uid == uid && t.subDevice == subDevice; });
    if (asked == 0)
        return;
    m_selfTests.append({uid, subDevice, connectionType, QDeadlineTimer(m_timings.selfTestFollowMs)});
    if (m_selfTestCheckArmed)
        return;
    m_selfTestCheckArmed = true;
    QTimer::singleShot(m_timings.selfTestPollMs, this, &RDM_ParametersSet::checkSelfTests);
}

void RDM_ParametersSet::checkSelfTests()
{
    m_selfTestCheckArmed = false;
    const quint16 heldPid = RDM_Pid::held(RDM_Pid::PERFORM_SELFTEST);
    const QList<FollowedSelfTest> followed = std::exchange(m_selfTests, {});
    for (const FollowedSelfTest &test : followed) {
        RDM_Communication *comm = m_links.transportFor(test.connectionType);
        if (!comm || isAborted(linkOf(test.connectionType))) {
            // RDM stopped (or the link went): what the test does is no longer watched,
            // and nothing is said of it.
            LOG_INFO(Q_FUNC_INFO, "link stopped, self test no longer followed", SetDetail::hex(test.uid),
                     test.subDevice);
            continue;
        }
        // Compared with a stop: the same when no test runs.
        const RDM_SetReadBack::Result back =
            RDM_SetReadBack::read(*comm, test.uid, test.subDevice, heldPid, QByteArray(1, '\0'), kReadBackTries);
        if (back.kind == RDM_SetReadBack::Kind::Same) {
            LOG_INFO(Q_FUNC_INFO, "self test over", SetDetail::hex(test.uid), test.subDevice);
            SetRDMParameter over;
            over.pid = heldPid;
            over.length = 1;
            emitCells(test.uid, test.subDevice, {over});
            continue;
        }
        if (test.until.hasExpired()) {
            LOG_WARN(Q_FUNC_INFO, "self test not reported over after", m_timings.selfTestFollowMs, "ms",
                     SetDetail::hex(test.uid), test.subDevice,
                     back.kind == RDM_SetReadBack::Kind::Differs ? QStringLiteral("still running") : back.why);
            emitCells(test.uid, test.subDevice, {RDM_ChangeConversion::stillRunning(heldPid)});
            continue;
        }
        m_selfTests.append(test);
    }
    if (m_selfTests.isEmpty() || m_selfTestCheckArmed)
        return;
    m_selfTestCheckArmed = true;
    QTimer::singleShot(m_timings.selfTestPollMs, this, &RDM_ParametersSet::checkSelfTests);
}

void RDM_ParametersSet::emitNotConfirmed(qint64 uid, int subDevice, quint16 heldPid)
{
    LOG_INFO("onSet not confirmed ", SetDetail::hex(uid), subDevice, SetDetail::hex(RDM_Packet::swapPid(heldPid)));
    emitCells(uid, subDevice, {RDM_ChangeConversion::notConfirmed(heldPid)});
}

void RDM_ParametersSet::emitUnanswered(qint64 uid, int subDevice, quint16 heldPid)
{
    LOG_INFO("onSet no answer ", SetDetail::hex(uid), subDevice, SetDetail::hex(RDM_Packet::swapPid(heldPid)));
    emitCells(uid, subDevice, {RDM_ChangeConversion::unanswered(heldPid)});
}

void RDM_ParametersSet::emitNotSent(qint64 uid, int subDevice, quint16 heldPid)
{
    LOG_WARN("onSet not sent, no link for the fixture's connection ", SetDetail::hex(uid), subDevice,
             SetDetail::hex(RDM_Packet::swapPid(heldPid)));
    emitCells(uid, subDevice, {RDM_ChangeConversion::notSent(heldPid)});
}

void RDM_ParametersSet::emitSendRefused(qint64 uid, int subDevice, quint16 heldPid)
{
    LOG_WARN("onSet not sent, the network refused the request to the fixture's node ", SetDetail::hex(uid),
             subDevice, SetDetail::hex(RDM_Packet::swapPid(heldPid)));
    emitCells(uid, subDevice, {RDM_ChangeConversion::sendRefused(heldPid)});
}

void RDM_ParametersSet::emitFollowUpNotSent(qint64 uid, int subDevice, quint16 heldPid)
{
    LOG_WARN("onSet not confirmed, the network refused every ask for the queued answer of ", SetDetail::hex(uid),
             subDevice, SetDetail::hex(RDM_Packet::swapPid(heldPid)));
    emitCells(uid, subDevice, {RDM_ChangeConversion::followUpNotSent(heldPid)});
}

void RDM_ParametersSet::emitNodeSilent(qint64 uid, int subDevice, quint16 heldPid)
{
    LOG_WARN("onSet not sent, the fixture's node does not answer ", SetDetail::hex(uid), subDevice,
             SetDetail::hex(RDM_Packet::swapPid(heldPid)));
    emitCells(uid, subDevice, {RDM_ChangeConversion::nodeSilent(heldPid)});
}

void RDM_ParametersSet::emitRefused(qint64 uid, int subDevice, quint16 heldPid, const RDM_Packet &reply)
{
    // The reply names the PID on the wire (the static-address SET for an IPv4 change).
    const quint16 wirePid = RDM_Packet::swapPid(reply.heldPid());
    LOG_INFO("onSet Received NACK ", SetDetail::hex(uid), reply.pdl(), reply[RDM_Packet::ParameterData],
             reply[RDM_Packet::ParameterData + 1], reply[RDM_Packet::SubDevice] << 8 | reply[RDM_Packet::SubDevice + 1],
             SetDetail::hex(wirePid));
    emitCells(uid, subDevice, {RDM_ChangeConversion::refused(heldPid, RDM_NackReason::codeOf(reply))});
}

void RDM_ParametersSet::identifyTarget(qint64 uid, int subDevice, Fixture_ConnectionType connectionType, bool aborted,
                                       const SetRDMParameter &request)
{
    const quint8 value = request.data[0];
    if (value == 1) {
        QMutexLocker locker(&m_identifyLock);
        QList<int> &subDevices = m_identifyDevices[uid];
        if (!subDevices.contains(subDevice))
            subDevices.append(subDevice);
        m_identifyConnectionTypes[uid][subDevice] = connectionType;
    } else if (value == 0) {
        removeFromSelection(uid, subDevice);
    } else {
        return;
    }

    if (!m_isIdentifyEnabled.load())
        return;
    const bool on = value == 1;
    if (m_rowSwitches.targets > 0 && m_rowSwitches.on != on)
        reportRowSwitches();
    m_rowSwitches.on = on;
    ++m_rowSwitches.targets;
    // A row switched on while a stop's identify-off waits behind it would only flash.
    if (aborted || (on && m_identifyOffPending.load() > 0))
        m_rowSwitches.missed.append(IdentifyMiss{uid, subDevice, IdentifyMiss::NotConfirmed});
    else if (auto miss = switchIdentifyOf(uid, subDevice, connectionType, on))
        m_rowSwitches.missed.append(*miss);
    // "Highlight All" and a selection change send one request per row: they are reported
    // together once the requests already queued have run, so that the page learns whether
    // any fixture took the switch rather than one row at a time.
    if (!m_rowSwitches.reportQueued) {
        m_rowSwitches.reportQueued = true;
        QMetaObject::invokeMethod(this, &RDM_ParametersSet::reportRowSwitches, Qt::QueuedConnection);
    }
}

void RDM_ParametersSet::reportRowSwitches()
{
    RowSwitches done = std::exchange(m_rowSwitches, {});
    if (done.missed.isEmpty())
        return;
    int targets = done.targets;
    if (done.on) {
        // The rows join fixtures that may already flash: the switch was not taken only
        // when no fixture of the whole selection did.
        QMutexLocker locker(&m_identifyLock);
        int selected = 0;
        for (const QList<int> &subDevices : std::as_const(m_identifyDevices))
            selected += int(subDevices.size());
        targets = std::max(targets, selected);
    }
    LOG_INFO(Q_FUNC_INFO, done.on, "not taken by", done.missed.size(), "of", targets);
    emit identifySwitched(done.on, targets, done.missed);
}

void RDM_ParametersSet::setIpv4(qint64 uid, int subDevice, int connectionType, bool aborted,
                                const SetRDMParameter &rearranged)
{
    RDM_Communication *comm = targetLink(Q_FUNC_INFO, uid, subDevice, connectionType, aborted);
    if (!comm) {
        if (aborted)
            emitUnanswered(uid, subDevice, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
        else
            emitNotSent(uid, subDevice, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
        return;
    }

    // Sends one stage with its tries; true with the reply when the fixture answered it.
    // `anyTryLeft` false: the network refused every try on the spot, none left.
    bool anyTryLeft = false;
    auto stage = [&](quint16 wirePid, quint8 length, RDM_Packet &frame) {
        const quint16 heldPid = RDM_Packet::swapPid(wirePid);
        anyTryLeft = false;
        for (int tries = 0; tries < kMaxTries; ++tries) {
            frame.prepare(uid, RDM_Packet::SET_COMMAND, heldPid, length, rearranged.data.data(), quint16(subDevice));
            const int result = comm->send_And_Receive_RDM_Message(frame);
            anyTryLeft = anyTryLeft || !comm->refusedOnTheSpot(result);
            if (result == RDM_Packet::ResultSuccess && frame.heldPid() == heldPid)
                return true;
            QThread::msleep(ulong(m_timings.ipv4RetryGapMs));
        }
        return false;
    };

    // The address, then the step that puts it to use. A stage unanswered or refused ends
    // the change and is reported so on both links: after an unanswered second stage
    // whether the fixture uses the address is not known, so the row keeps the one it
    // had; after a refused address, applying the old configuration would tell nothing,
    // and an Art-Net fixture keeps its address.
    struct Stage
    {
        quint16 pid;
        quint8 length;
    };
    RDM_Packet frame;
    for (const Stage &next : {Stage{RDM_Pid::IPV4_STATIC_ADDRESS, 9}, Stage{RDM_Pid::INTERFACE_APPLY_CONFIGURATION, 4}}) {
        if (!stage(next.pid, next.length, frame)) {
            // The stage never left: the fixture goes on with the address it uses. Kept in by
            // a stop of the link, it is ended by the stop as any other.
            const bool stopped = linkStopped(*comm, connectionType);
            if (!anyTryLeft && !stopped) {
                emitSendRefused(uid, subDevice, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
                return;
            }
            // A fixture that is its own node may have taken the address before its answer
            // went out, and answers only there now.
            if (next.pid == RDM_Pid::INTERFACE_APPLY_CONFIGURATION && !stopped
                && appliedWhereItMoved(*comm, uid, subDevice, connectionType,
                                       QByteArray(reinterpret_cast<const char *>(rearranged.data.data()) + 4, 5)))
                continue;
            emitUnanswered(uid, subDevice, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
            return;
        }
        if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_ACK_TIMER) {
            bool answerMayBeLost = false;
            bool followUpNotSent = false;
            if (followAckTimer(*comm, uid, subDevice, connectionType, RDM_Packet::swapPid(next.pid), frame,
                               &answerMayBeLost, &followUpNotSent)
                == RDM_DeferredSetOutcome::Outcome::NoAnswer) {
                // The queued answer may have been lost: what the fixture holds tells
                // whether it took the step, as for the other SETs; nothing read back
                // leaves it unanswered, or not confirmed when the step left but no ask
                // for its answer did.
                const bool stopped = linkStopped(*comm, connectionType);
                const bool mayAsk = answerMayBeLost && !stopped;
                const auto unconfirmed = [&] {
                    if (followUpNotSent && !stopped)
                        emitFollowUpNotSent(uid, subDevice, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
                    else
                        emitUnanswered(uid, subDevice, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
                };
                if (next.pid == RDM_Pid::IPV4_STATIC_ADDRESS) {
                    const AddressHeld held = mayAsk ? staticAddressHeld(*comm, uid, subDevice, rearranged)
                                                    : AddressHeld::Unread;
                    if (held == AddressHeld::Asked)
                        continue;
                    if (held == AddressHeld::Unread)
                        unconfirmed();
                    return;
                }
                if (!mayAsk || !configurationApplied(*comm, uid, subDevice, connectionType, rearranged)) {
                    unconfirmed();
                    return;
                }
                continue;
            }
        }
        if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON) {
            emitRefused(uid, subDevice, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, frame);
            return;
        }
        if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW) {
            // No answer a SET has, and no value is read back after it: no proof the
            // fixture took the step.
            emitUnanswered(uid, subDevice, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
            return;
        }
        // After an ACK, an address not read back leaves the ACK standing.
        if (next.pid == RDM_Pid::IPV4_STATIC_ADDRESS
            && staticAddressHeld(*comm, uid, subDevice, rearranged) == AddressHeld::Other)
            return;
    }

    const QByteArray asked(reinterpret_cast<const char *>(rearranged.data.data()), 9);
    const bool reset = RDM_SetReadBack::isAddressReset(asked);
    if (reset) {
        // Without a static address the fixture picks its own: the row shows the one it
        // reports, or none when it does not say (it may have left the node's address).
        const std::optional<QByteArray> current = RDM_SetReadBack::currentAddress(*comm, uid, subDevice, kReadBackTries);
        if (!current)
            LOG_INFO(Q_FUNC_INFO, "address after the reset not read back", SetDetail::hex(uid), subDevice);
        emitCells(uid, subDevice, RDM_SetReadBack::currentAddressCells(current));
    }
    if (isEthernetConnection(connectionType)) {
        // The fixture answers at its new address from now on.
        emit removeFixture(uid);
        return;
    }
    if (reset)
        return;
    const RDM_ChangeConversion::Ipv4Bytes address{rearranged.data[4], rearranged.data[5], rearranged.data[6],
                                                   rearranged.data[7]};
    emitCells(uid, subDevice, RDM_ChangeConversion::ipv4Cells(address, rearranged.data[8]));
}

bool RDM_ParametersSet::configurationApplied(RDM_Communication &comm, qint64 uid, int subDevice, int connectionType,
                                             const SetRDMParameter &rearranged)
{
    const QByteArray asked(reinterpret_cast<const char *>(rearranged.data.data()) + 4, 5);
    // Without a static address the fixture picks its own: no address it reports shows
    // whether the configuration was applied.
    if (RDM_SetReadBack::isAddressReset(asked)) {
        LOG_INFO(Q_FUNC_INFO, "apply unanswered, an address reset cannot be read back", SetDetail::hex(uid), subDevice);
        return false;
    }
    const std::optional<QByteArray> current = RDM_SetReadBack::currentAddress(comm, uid, subDevice, kReadBackTries);
    const bool applied = current && *current == asked;
    LOG_INFO(Q_FUNC_INFO, "apply unanswered", SetDetail::hex(uid), subDevice,
             !current ? QStringLiteral("current address not read back")
             : applied ? QStringLiteral("the asked address is in use")
                       : QStringLiteral("another address is in use"));
    // Silent where it was reached: a fixture that is its own node may answer where it moved.
    return applied || (!current && appliedWhereItMoved(comm, uid, subDevice, connectionType, asked));
}

bool RDM_ParametersSet::appliedWhereItMoved(RDM_Communication &comm, qint64 uid, int subDevice, int connectionType,
                                            const QByteArray &asked)
{
    if (!isEthernetConnection(connectionType) || RDM_SetReadBack::isAddressReset(asked))
        return false;
    const std::optional<QByteArray> current =
        RDM_SetReadBack::currentAddressAt(comm, uid, subDevice, asked, m_timings.movedNodeWaitMs, kReadBackTries);
    // Applied only when the fixture itself answers there and uses the asked address: a
    // node answering at the address is not proof that it is this fixture.
    const bool applied = current && *current == asked;
    LOG_INFO(Q_FUNC_INFO, SetDetail::hex(uid), subDevice,
             !current ? QStringLiteral("no answer at the asked address")
             : applied ? QStringLiteral("answers at the asked address and uses it")
                       : QStringLiteral("answers at the asked address, uses another"));
    return applied;
}

RDM_ParametersSet::AddressHeld RDM_ParametersSet::staticAddressHeld(RDM_Communication &comm, qint64 uid,
                                                                    int subDevice, const SetRDMParameter &rearranged)
{
    const quint16 heldPid = RDM_Packet::swapPid(RDM_Pid::IPV4_STATIC_ADDRESS);
    const QByteArray asked(reinterpret_cast<const char *>(rearranged.data.data()), 9);
    const RDM_SetReadBack::Result back = RDM_SetReadBack::read(comm, uid, subDevice, heldPid, asked, kReadBackTries);
    if (back.kind == RDM_SetReadBack::Kind::Unread) {
        LOG_INFO(Q_FUNC_INFO, "static address not read back", SetDetail::hex(uid), subDevice, back.why);
        return AddressHeld::Unread;
    }
    if (back.kind == RDM_SetReadBack::Kind::Same)
        return AddressHeld::Asked;
    // The fixture keeps another address than asked: it is not asked to apply it, and goes
    // on with the address it uses; the row shows the one it holds, not as asked.
    LOG_WARN(Q_FUNC_INFO, "not taken as asked", SetDetail::hex(uid), subDevice, "holds",
             RDM_SetReadBack::valueText(heldPid, back.held), "asked", RDM_SetReadBack::valueText(heldPid, asked));
    const RDM_ChangeConversion::Ipv4Bytes address{quint8(back.held[4]), quint8(back.held[5]), quint8(back.held[6]),
                                                   quint8(back.held[7])};
    QList<SetRDMParameter> cells = RDM_ChangeConversion::ipv4Cells(address, quint8(back.held[8]));
    for (SetRDMParameter &cell : cells)
        cell.notAsAsked = 1;
    emitCells(uid, subDevice, cells);
    return AddressHeld::Other;
}

void RDM_ParametersSet::switchIdentifyOffThen(std::function<void()> afterwards)
{
    LOG_FUNCTION();
    // Counted now, on the caller's thread: an identify-on already queued before this
    // off must not light the fixtures only for the off to put them out.
    ++m_identifyOffPending;
    QMetaObject::invokeMethod(
        this,
        [this, afterwards = std::move(afterwards)] {
            onIdentifyCommandReceived(false);
            --m_identifyOffPending;
            if (afterwards)
                afterwards();
        },
        Qt::QueuedConnection);
}

void RDM_ParametersSet::onIdentifyCommandReceived(bool isIdentifyEnabled)
{
    if (QThread::currentThread() != m_thread) {
        // An aborting transport calls from its own thread: the fixtures are reached from
        // the setter's thread only.
        LOG_INFO(Q_FUNC_INFO, isIdentifyEnabled, "handed to the setter's thread");
        QMetaObject::invokeMethod(
            this, [this, isIdentifyEnabled] { switchIdentify(isIdentifyEnabled); }, Qt::QueuedConnection);
        return;
    }
    LOG_INFO(Q_FUNC_INFO, isIdentifyEnabled);
    switchIdentify(isIdentifyEnabled);
}

void RDM_ParametersSet::switchIdentify(bool isIdentifyEnabled)
{
    if (isIdentifyEnabled && m_identifyOffPending.load() > 0) {
        // A stop's identify-off waits behind this: the mode stays off and the fixtures
        // dark; the page learns that RDM stopped before the switch went out.
        QList<IdentifyMiss> missed;
        {
            QMutexLocker locker(&m_identifyLock);
            for (auto it = m_identifyDevices.cbegin(); it != m_identifyDevices.cend(); ++it)
                for (int subDevice : it.value())
                    missed.append(IdentifyMiss{it.key(), subDevice, IdentifyMiss::NotConfirmed});
        }
        LOG_INFO(Q_FUNC_INFO, "identify on not sent: an identify-off for a stop is queued");
        if (!m_isIdentifyEnabled.load())
            emit identifySwitched(true, int(missed.size()), missed);
        return;
    }
    clearAbortFlags();
    if (m_isIdentifyEnabled.load() == isIdentifyEnabled)
        return;
    m_isIdentifyEnabled.store(isIdentifyEnabled);

    QMap<qint64, QList<int>> devices;
    QMap<qint64, QMap<int, Fixture_ConnectionType>> types;
    {
        QMutexLocker locker(&m_identifyLock);
        devices = m_identifyDevices;
        types = m_identifyConnectionTypes;
    }
    LOG_INFO("\n====== onIdentifyCommandReceived ");
    LOG_INFO("SET        :", isIdentifyEnabled);
    LOG_INFO("Main Size       :", devices.size());

    int targets = 0;
    QList<IdentifyMiss> missed;
    int index = 0;
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it, ++index) {
        const qint64 uid = it.key();
        LOG_INFO("Sub ", index, " Size       :", it.value().size());
        for (int subDevice : it.value()) {
            ++targets;
            const Fixture_ConnectionType type = types.value(uid).value(subDevice, USB_CABLE);
            if (auto miss = switchIdentifyOf(uid, subDevice, type, isIdentifyEnabled))
                missed.append(*miss);
        }
    }
    LOG_INFO(Q_FUNC_INFO, isIdentifyEnabled, "not taken by", missed.size(), "of", targets);
    emit identifySwitched(isIdentifyEnabled, targets, missed);
}

std::optional<IdentifyMiss> RDM_ParametersSet::switchIdentifyOf(qint64 uid, int subDevice,
                                                               Fixture_ConnectionType type, bool on)
{
    RDM_Communication *comm = m_links.transportFor(type);
    if (!comm) {
        LOG_INFO("Unable to send ", type);
        return IdentifyMiss{uid, subDevice, IdentifyMiss::NoLink};
    }
    const quint16 heldPid = RDM_Packet::swapPid(RDM_Pid::IDENTIFY_DEVICE);
    const quint8 value = on ? 1 : 0;
    bool anyTryLeft = false;
    for (int tries = 0; tries < kMaxTries; ++tries) {
        RDM_Packet frame;
        frame.prepare(uid, RDM_Packet::SET_COMMAND, heldPid, 1, &value, quint16(subDevice));
        const int result = comm->send_And_Receive_RDM_Message(frame);
        anyTryLeft = anyTryLeft || !comm->refusedOnTheSpot(result);
        if (result == RDM_Packet::ResultSuccess && frame.heldPid() == heldPid) {
            if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON) {
                const quint16 reason = RDM_NackReason::codeOf(frame);
                LOG_INFO("Identify refused ", SetDetail::hex(uid), subDevice, SetDetail::hex(reason));
                return IdentifyMiss{uid, subDevice, IdentifyMiss::Refused, reason};
            }
            if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_ACK_TIMER)
                return identifyAnsweredLater(*comm, uid, subDevice, type, value, frame);
            if (frame.responseType() != RDM_Packet::RESPONSE_TYPE_ACK) {
                // No answer an identify switch has: only the state the fixture holds could tell.
                const QByteArray asked(1, char(value));
                if (RDM_SetReadBack::read(*comm, uid, subDevice, heldPid, asked, kReadBackTries).kind
                    == RDM_SetReadBack::Kind::Same)
                    return std::nullopt;
                return IdentifyMiss{uid, subDevice, IdentifyMiss::NoAnswer};
            }
            return identifyHeld(*comm, uid, subDevice, value);
        }
        LOG_INFO("Error count  ", SetDetail::hex(tries), SetDetail::hex(uid), result, subDevice, type);
        if (result == RDM_Packet::ResultSuccess)
            break; // a reply for another PID: the switch itself was not answered
    }
    if (!anyTryLeft && linkStopped(*comm, type)) {
        LOG_INFO("Identify not sent, the fixture's link was stopped ", SetDetail::hex(uid), subDevice);
        return IdentifyMiss{uid, subDevice, IdentifyMiss::NotConfirmed};
    }
    if (!anyTryLeft) {
        LOG_INFO("Identify not sent, the network refused the request to the fixture's node ", SetDetail::hex(uid),
                 subDevice);
        return IdentifyMiss{uid, subDevice, IdentifyMiss::NotSent};
    }
    return IdentifyMiss{uid, subDevice, IdentifyMiss::NoAnswer};
}

std::optional<IdentifyMiss> RDM_ParametersSet::identifyAnsweredLater(RDM_Communication &comm, qint64 uid,
                                                                    int subDevice, Fixture_ConnectionType type,
                                                                    quint8 asked, RDM_Packet &reply)
{
    // The fixture switches later and keeps its real answer in its queue: read at once,
    // the old state would show a switch under way as one not taken, and the ACK_TIMER
    // alone says nothing of whether it will be taken.
    const quint16 heldPid = RDM_Packet::swapPid(RDM_Pid::IDENTIFY_DEVICE);
    bool answerMayBeLost = false;
    bool followUpNotSent = false;
    switch (followAckTimer(comm, uid, subDevice, type, heldPid, reply, &answerMayBeLost, &followUpNotSent)) {
    case RDM_DeferredSetOutcome::Outcome::Applied:
        return identifyHeld(comm, uid, subDevice, asked);
    case RDM_DeferredSetOutcome::Outcome::Refused: {
        const quint16 reason = RDM_NackReason::codeOf(reply);
        LOG_INFO("Identify refused later ", SetDetail::hex(uid), subDevice, SetDetail::hex(reason));
        return IdentifyMiss{uid, subDevice, IdentifyMiss::Refused, reason};
    }
    case RDM_DeferredSetOutcome::Outcome::NoAnswer:
        break;
    }
    // The queued answer may have been lost: a fixture that holds the asked state took it.
    const bool stopped = linkStopped(comm, type);
    if (answerMayBeLost && !stopped
        && RDM_SetReadBack::read(comm, uid, subDevice, heldPid, QByteArray(1, char(asked)), kReadBackTries).kind
               == RDM_SetReadBack::Kind::Same)
        return std::nullopt;
    if (followUpNotSent && !stopped) {
        // The switch left: not unanswered, but nothing could ask how it ended.
        LOG_WARN("Identify not confirmed, the network refused every ask for the queued answer of",
                 SetDetail::hex(uid), subDevice);
        return IdentifyMiss{uid, subDevice, IdentifyMiss::FollowUpNotSent};
    }
    LOG_INFO("Identify: no queued answer from", SetDetail::hex(uid), subDevice);
    return IdentifyMiss{uid, subDevice, IdentifyMiss::NoAnswer};
}

std::optional<IdentifyMiss> RDM_ParametersSet::identifyHeld(RDM_Communication &comm, qint64 uid, int subDevice,
                                                            quint8 asked)
{
    const quint16 heldPid = RDM_Packet::swapPid(RDM_Pid::IDENTIFY_DEVICE);
    const QByteArray value(1, char(asked));
    const RDM_SetReadBack::Result back = RDM_SetReadBack::read(comm, uid, subDevice, heldPid, value, kReadBackTries);
    if (back.kind == RDM_SetReadBack::Kind::Same)
        return std::nullopt;
    if (back.kind == RDM_SetReadBack::Kind::Unread) {
        // The ACK stands for the switch.
        LOG_INFO("Identify not read back", SetDetail::hex(uid), subDevice, back.why);
        return std::nullopt;
    }
    LOG_WARN("Identify not taken as asked", SetDetail::hex(uid), subDevice, "holds",
             RDM_SetReadBack::valueText(heldPid, back.held), "asked", RDM_SetReadBack::valueText(heldPid, value));
    return IdentifyMiss{uid, subDevice, IdentifyMiss::NotHeld};
}

void RDM_ParametersSet::removeFromSelection(qint64 uid, int subDevice)
{
    QMutexLocker locker(&m_identifyLock);
    removeNested(m_identifyDevices, uid, subDevice);
    removeNested(m_identifyConnectionTypes, uid, subDevice);
}

void RDM_ParametersSet::onExistingFixtureDisconnected(qlonglong devUID, ushort subDev)
{
    LOG_INFO("onExistingFixtureRemoved set removed", SetDetail::hex(devUID), subDev);
    removeFromSelection(devUID, subDev);
    m_selfTests.removeIf([&](const FollowedSelfTest &t) { return t.uid == devUID && t.subDevice == subDev; });
    // A fixture that comes back may have been switched off: its queue starts anew. A
    // shared memory is its owner's to drop.
    if (subDev == 0 && m_ownsQueuedAnswers)
        m_queuedAnswers->forget(devUID);
}

void RDM_ParametersSet::onExistingFixtureDisconnected(qlonglong devUID)
{
    onExistingFixtureDisconnected(devUID, 0);
}

bool RDM_ParametersSet::universeMayGo(Fixture_ConnectionType connectionType, qlonglong devUID, bool *aborted)
{
    *aborted = false;
    if (!isEthernetConnection(connectionType) || !m_links.artNet())
        return false;
    clearAbortFlags();
    if (isAborted(EthernetLink)) {
        LOG_INFO("Universe change: link aborted, no ArtAddress sent for", SetDetail::hex(devUID));
        *aborted = true;
        return false;
    }
    return true;
}

void RDM_ParametersSet::onSendUniversePacket(Fixture_ConnectionType connectionType, qlonglong devUID, ushort val)
{
    LOG_INFO(Q_FUNC_INFO, connectionType, SetDetail::hex(devUID), val);
    // Stopped: its sender's wait finds that no ArtAddress went out.
    bool aborted = false;
    if (universeMayGo(connectionType, devUID, &aborted))
        m_links.artNet()->sendArtAddress(devUID, val);
}

void RDM_ParametersSet::onSetUniverse(Fixture_ConnectionType connectionType, qlonglong devUID, ushort val)
{
    LOG_INFO(Q_FUNC_INFO, connectionType, SetDetail::hex(devUID), val);
    bool aborted = false;
    if (!universeMayGo(connectionType, devUID, &aborted)) {
        // Stopped: the table learns the node stated nothing. A fixture on Art-Net while
        // that link is not open: the table learns nothing went out.
        if (aborted)
            emit universeAnswered(devUID, val, int(RDM_Communication::PortAddressAnswer::NoAnswer), 0);
        else if (isEthernetConnection(connectionType))
            emit universeAnswered(devUID, val, int(RDM_Communication::PortAddressAnswer::NotSent), 0);
        return;
    }
    // The first edit of a batch takes the mark and queues the wait behind the edits
    // already queued with it, so one wait covers them all.
    if (m_universesAsked.isEmpty()) {
        m_universeMark = m_links.artNet()->portAddressMark();
        QMetaObject::invokeMethod(this, &RDM_ParametersSet::confirmUniverses, Qt::QueuedConnection);
    }
    m_links.artNet()->sendArtAddress(devUID, val);
    m_universesAsked.append({devUID, val});
}

void RDM_ParametersSet::fixtureLeft(qlonglong devUID, ushort subDev)
{
    // A universe is the whole fixture's: a sub-device leaving does not end its wait.
    if (subDev != 0)
        return;
    const QMutexLocker lock(&m_leftLock);
    m_left.insert(devUID);
}

void RDM_ParametersSet::fixtureFound(qlonglong devUID)
{
    const QMutexLocker lock(&m_leftLock);
    m_left.remove(devUID);
}

bool RDM_ParametersSet::hasLeft(qint64 devUID) const
{
    const QMutexLocker lock(&m_leftLock);
    return m_left.contains(devUID);
}

void RDM_ParametersSet::confirmUniverses()
{
    const QList<std::pair<qint64, quint16>> asked = std::exchange(m_universesAsked, {});
    if (asked.isEmpty() || !m_links.artNet())
        return;
    // A universe is shown as taken only once the node states it; an abort of the
    // Art-Net work ends the wait, and what was not stated by then is not taken.
    RDM_Communication::PortAddressWait wait;
    wait.cancelled = [this] { return isAborted(EthernetLink); };
    // A fixture heard leaving is not waited for (nor its node taken for silent by it).
    wait.gone = [this, &asked](int i) { return hasLeft(asked[i].first); };
    const QList<RDM_Communication::PortAddressAnswer> answers =
        m_links.artNet()->awaitPortAddresses(asked, m_universeMark, wait);
    for (int i = 0; i < asked.size(); ++i) {
        const RDM_Communication::PortAddressAnswer answer = answers.value(i);
        if (answer.kind != RDM_Communication::PortAddressAnswer::Taken)
            LOG_WARN("DMX Universe not taken by the node of ", SetDetail::hex(asked[i].first),
                     answer.kind == RDM_Communication::PortAddressAnswer::Unaddressable
                         ? RDM_Communication::PortAddressAnswer::unaddressableText()
                     : answer.kind != RDM_Communication::PortAddressAnswer::NoAnswer
                         ? QStringLiteral("the node states universe %1").arg(int(answer.stated) + 1)
                     : hasLeft(asked[i].first) ? QStringLiteral("the fixture left the rig")
                                               : QStringLiteral("no answer"));
        emit universeAnswered(asked[i].first, asked[i].second, int(answer.kind), answer.stated);
    }
}

QString RDM_ParametersSet::expandIPFromSequence(int ip)
{
    // The same mask as the change record's cell, written out.
    const RDM_ChangeConversion::Ipv4Bytes mask = RDM_ChangeConversion::maskFromPrefixLength(ip);
    return QStringLiteral("%1.%2.%3.%4").arg(mask[0]).arg(mask[1]).arg(mask[2]).arg(mask[3]);
}

QMap<qint64, QList<int>> RDM_ParametersSet::identifySelection() const
{
    QMutexLocker locker(&m_identifyLock);
    return m_identifyDevices;
}

QMap<qint64, QMap<int, Fixture_ConnectionType>> RDM_ParametersSet::identifyConnectionTypes() const
{
    QMutexLocker locker(&m_identifyLock);
    return m_identifyConnectionTypes;
}
