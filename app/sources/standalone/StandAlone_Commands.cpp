/*
 * Sends RDM GET and SET requests for stand-alone programming and keeps the records that decide how
 * patiently each fixture is asked. The single-fixture commands describe themselves in a Command
 * and go through request(), which finds the fixture's transport, runs the tries and judges the
 * replies; the broadcast goes to a transport directly. What request() learns (busy, silent, not
 * sent, given up, cable cut) is stored under m_lock and read by later requests and by the methods
 * that build failure texts. Some records belong to the calling thread, so beginCommand,
 * commandStarted, the requests, the failure texts and commandEnded must run on one thread, with
 * the texts taken before the outermost commandEnded. saveFixtureStates fills the map that
 * restoreFixtureStates later sends back and empties.
 */
#include "standalone/StandAlone_Commands.h"

#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cstring>

#include "LogMacros.h"
#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_Links.h"
#include "rdm/transport/RDM_NackReason.h"

namespace StandAlone_CommandsDetail {

QString hex(qlonglong uid)
{
    return QString::number(uid, 16);
}

// A null pointer or a size of 0 becomes an empty payload, so the request still goes out, with no
// parameter data.
QByteArray bytes(const uchar *data, int size)
{
    return data && size > 0 ? QByteArray(reinterpret_cast<const char *>(data), size) : QByteArray();
}

// Copies at most the caller's buffer size of the reply's data.
void deliver(const RDM_Packet &reply, uchar *out)
{
    if (!out)
        return;
    // The buffer behind out must hold kValueBufferSize bytes, as the length is not told to the
    // caller. Bytes past the reply's own data keep what they held before.
    const int n = std::min(reply.pdl(), StandAlone_Commands::kValueBufferSize);
    std::memcpy(out, reply.parameterData(), std::size_t(n));
}

// RDM sends 16-bit values high byte first: 0x0102 becomes the bytes 01 02 whatever the byte order
// of the host.
QByteArray be16Bytes(quint16 v)
{
    QByteArray b;
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
    return b;
}

// Does no length check: the caller must know that the reply holds at least at + 2 bytes. The bytes
// 01 2C give 300.
quint16 be16(const RDM_Packet &reply, int at)
{
    return quint16(reply.parameterData()[at] << 8 | reply.parameterData()[at + 1]);
}

} // namespace StandAlone_CommandsDetail

namespace SAC = StandAlone_CommandsDetail;

StandAlone_Commands::StandAlone_Commands(RDM_Communication *usb, RDM_Communication *artNet, RowLookup rows,
                                         StandAlone_CommandsTimings timings, QObject *parent)
    : QObject(parent), m_usb(usb), m_artNet(artNet), m_rows(std::move(rows)), m_timings(timings)
{
}

RDM_Communication *StandAlone_Commands::transportFor(int connectionType) const
{
    return RDM_Links::transportFor(connectionType, m_usb, m_artNet);
}

quint32 StandAlone_Commands::requestKey(const Command &command)
{
    // GET and SET of one PID get separate keys, so a fixture can be busy or silent with one and
    // not the other. PID 0x8220 with command class 0x20 gives 0x822020. The cast comes before the
    // shift so that the PID keeps its upper bits.
    return quint32(command.pid) << 8 | command.commandClass;
}

bool StandAlone_Commands::isBusyWith(const FixtureKey &fixture, const Command &command) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_busy.constFind(fixture);
    if (it == m_busy.cend())
        return false;
    // Two ways to be busy: this very request was answered with ACK_TIMER until it ran out, or the
    // fixture has answered no request since it last became busy with a new one.
    return it->requests.contains(requestKey(command)) || !it->answeredSince;
}

void StandAlone_Commands::noteBusy(const FixtureKey &fixture, const Command &command)
{
    QMutexLocker lock(&m_lock);
    Busy &busy = m_busy[fixture];
    // Only a request newly found busy tells that the fixture stopped answering since it
    // last answered; one that was busy already tells nothing new.
    if (busy.requests.contains(requestKey(command)))
        return;
    busy.requests.insert(requestKey(command));
    // Until the next ACK or NACK this makes the fixture busy with every request. If it is stuck on
    // A and then answers B, only A stays busy; if it then gets stuck on C too, all requests count
    // as busy again.
    busy.answeredSince = false;
}

// Called for an ACK and for a NACK, since a refusal also shows that the fixture is no longer stuck
// on the request. An ACK_TIMER does not come here.
void StandAlone_Commands::noteAnswered(const FixtureKey &fixture, const Command &command)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_busy.find(fixture);
    if (it == m_busy.end())
        return;
    it->requests.remove(requestKey(command));
    it->answeredSince = true;
    // The entry goes with its last request. An entry left with an empty set would serve no
    // purpose, as isBusyWith reads a missing one as not busy.
    if (it->requests.isEmpty())
        m_busy.erase(it);
}

bool StandAlone_Commands::isSilent(const FixtureKey &fixture) const
{
    QMutexLocker lock(&m_lock);
    return m_silent.contains(fixture);
}

void StandAlone_Commands::noteSilence(const FixtureKey &fixture, bool silent)
{
    QMutexLocker lock(&m_lock);
    if (silent)
        m_silent.insert(fixture);
    else
        m_silent.remove(fixture);
}

bool StandAlone_Commands::isSilentWith(const FixtureKey &fixture, const Command &command) const
{
    QMutexLocker lock(&m_lock);
    // value() gives an empty set for an unknown fixture without adding an entry, so asking leaves
    // the record unchanged.
    return m_silentRequests.value(fixture).contains(requestKey(command));
}

void StandAlone_Commands::noteRequestSilence(const FixtureKey &fixture, const Command &command, bool silent)
{
    QMutexLocker lock(&m_lock);
    if (silent) {
        m_silentRequests[fixture].insert(requestKey(command));
        return;
    }
    const auto it = m_silentRequests.find(fixture);
    if (it == m_silentRequests.end())
        return;
    it->remove(requestKey(command));
    // Drops the fixture's entry with its last request, so that the hash holds just fixtures with
    // something noted.
    if (it->isEmpty())
        m_silentRequests.erase(it);
}

// Keeps two records of different lifetimes. m_notSent is shared by all threads and rewritten by
// each request that gets here, so it tells of the latest one; failedLeft belongs to the calling
// thread and only grows until beginCommand or saveFixtureStates clears it.
void StandAlone_Commands::noteOutcome(const FixtureKey &fixture, bool notSent, bool linkStopped,
                                      bool failedAfterLeaving)
{
    QMutexLocker lock(&m_lock);
    if (notSent)
        m_notSent.insert(fixture, linkStopped);
    else
        m_notSent.remove(fixture);
    // operator[] creates the thread's record if there is none, so failures are also noted on a
    // thread that has begun no command.
    if (failedAfterLeaving)
        m_threads[QThread::currentThread()].failedLeft.insert(fixture);
}

void StandAlone_Commands::beginCommand()
{
    QMutexLocker lock(&m_lock);
    const auto it = m_threads.find(QThread::currentThread());
    if (it == m_threads.end())
        return;
    // Clears just the failures that left. The nesting depth, the unanswered counts and the
    // fixtures given up belong to commandStarted and commandEnded and survive this call.
    it->failedLeft.clear();
    forgetIfIdle(it);
}

bool StandAlone_Commands::namedNotSent(qlonglong devUID, ushort subDev, bool *linkStopped) const
{
    const FixtureKey fixture{devUID, subDev};
    QMutexLocker lock(&m_lock);
    const auto it = m_notSent.constFind(fixture);
    // If a first request left and timed out and a second was refused by the network, m_notSent
    // holds the fixture but failedLeft does too. The answer is then false, because the first
    // request may have taken effect.
    if (it == m_notSent.cend() || m_threads.value(QThread::currentThread()).failedLeft.contains(fixture))
        return false;
    if (linkStopped)
        *linkStopped = it.value();
    return true;
}

void StandAlone_Commands::commandStarted()
{
    QMutexLocker lock(&m_lock);
    ++m_threads[QThread::currentThread()].depth;
}

void StandAlone_Commands::commandEnded()
{
    QMutexLocker lock(&m_lock);
    const auto it = m_threads.find(QThread::currentThread());
    // An end without a matching start is ignored, so the depth cannot drop below zero.
    if (it == m_threads.end() || it->depth <= 0)
        return;
    // With two nested commands the inner end brings the depth from 2 to 1 and keeps the records;
    // the outer end brings it to 0 and clears them.
    if (--it->depth > 0)
        return;
    it->unanswered.clear();
    it->givenUp.clear();
    it->cableCut.clear();
    forgetIfIdle(it);
}

// May erase the record, so the iterator must not be used after this call. Failures in failedLeft
// keep the record alive beyond the outermost commandEnded, as namedNotSent may still ask for them.
void StandAlone_Commands::forgetIfIdle(QHash<const QThread *, ThreadRecord>::iterator it)
{
    if (it->depth <= 0 && it->failedLeft.isEmpty())
        m_threads.erase(it);
}

bool StandAlone_Commands::givenUp(qlonglong devUID, ushort subDev) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_threads.constFind(QThread::currentThread());
    return it != m_threads.cend() && it->givenUp.contains({devUID, subDev});
}

QString StandAlone_Commands::givenUpText()
{
    return QStringLiteral("no answer to %1 requests in a row; nothing more was sent to it").arg(kUnansweredToGiveUp);
}

// Takes three cases: an answer resets the fixture's run, an unanswered request lengthens it, and
// neither leaves it as it is. Outside commandStarted and commandEnded nothing is counted, so no
// fixture is given up there.
void StandAlone_Commands::noteInCommand(const FixtureKey &fixture, bool answered, bool unanswered)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_threads.find(QThread::currentThread());
    if (it == m_threads.end() || it->depth <= 0)
        return;
    if (answered) {
        it->unanswered.remove(fixture);
        return;
    }
    if (!unanswered)
        return;
    // With a limit of 3, the first and second unanswered requests return here and the third goes
    // on to give the fixture up. An answer after the second starts the count from zero again.
    if (++it->unanswered[fixture] < kUnansweredToGiveUp)
        return;
    it->givenUp.insert(fixture);
    LOG_WARN("Fixture given up for the rest of this command: no answer to", kUnansweredToGiveUp,
             "requests in a row", SAC::hex(fixture.first), fixture.second);
}

void StandAlone_Commands::noteCableCut(const FixtureKey &fixture)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_threads.find(QThread::currentThread());
    if (it == m_threads.end() || it->depth <= 0)
        return;
    // Stores the count of disconnections heard before the one that explains the failure; named()
    // waits for the count to exceed it. With none heard yet it is 0, and the next disconnection
    // makes the count 1. With the cable already heard out after one disconnection it is 1 - 1 = 0,
    // which holds at once. With the cable back in after one it is 1, so a second is needed.
    const int loss = m_cableOut ? m_cableLosses - 1 : m_cableLosses;
    const auto cut = it->cableCut.constFind(fixture);
    // Keeps the lowest mark of the command: a later failure must not move the explanation to a
    // later disconnection.
    if (cut == it->cableCut.cend() || *cut > loss)
        it->cableCut.insert(fixture, loss);
}

void StandAlone_Commands::cableConnectionChanged(bool connected)
{
    QMutexLocker lock(&m_lock);
    if (connected) {
        // Keeps the count, so that a failure explained by an earlier disconnection is still named
        // with it after the cable is back.
        m_cableOut = false;
    } else if (!m_cableOut) {
        // Only the change from in to out counts; a repeated report of the same disconnection would
        // otherwise explain failures it has nothing to do with.
        m_cableOut = true;
        ++m_cableLosses;
    }
}

// Must run on the command's thread and before its outermost commandEnded, which clears the cable
// marks and the fixtures given up. The result carries both texts, so that named() can choose
// between them later on another thread.
StandAlone_Commands::FailedFixture StandAlone_Commands::failedFixture(const RDM_ConfigParameters &fixture) const
{
    FailedFixture failed;
    // Comes before the lock below: failedFixtureText takes m_lock itself, and a QMutex locked
    // twice by one thread deadlocks.
    failed.text = failedFixtureText(fixture);
    failed.cableText =
        fixtureText(fixture) + QStringLiteral(" (%1)").arg(RDM_NackReason::cableDisconnectedReason());
    QMutexLocker lock(&m_lock);
    const auto it = m_threads.constFind(QThread::currentThread());
    if (it != m_threads.cend())
        failed.cableLoss = it->cableCut.value({qlonglong(fixture.devUID.value), ushort(fixture.subDevice)}, -1);
    return failed;
}

QString StandAlone_Commands::named(const FailedFixture &fixture) const
{
    QMutexLocker lock(&m_lock);
    // A mark of -1 means that the cable explains nothing, so the ordinary text stays. A mark of 0
    // switches to the cable text as soon as one disconnection has been heard.
    return fixture.cableLoss >= 0 && m_cableLosses > fixture.cableLoss ? fixture.cableText : fixture.text;
}

QString StandAlone_Commands::sendRefusedText()
{
    return RDM_NackReason::outcomeReason(RDM_ChangeConversion::kSendRefused, 0);
}

QString StandAlone_Commands::linkStoppedText()
{
    return RDM_NackReason::linkStoppedReason();
}

QString StandAlone_Commands::failedFixtureText(const RDM_ConfigParameters &fixture) const
{
    const QString text = fixtureText(fixture);
    // Being given up outranks not being sent: request() returns early for such a fixture, so
    // m_notSent would still describe an older request.
    if (givenUp(qlonglong(fixture.devUID.value), ushort(fixture.subDevice)))
        return text + QStringLiteral(" (%1)").arg(givenUpText());
    bool linkStopped = false;
    if (!namedNotSent(qlonglong(fixture.devUID.value), ushort(fixture.subDevice), &linkStopped))
        return text;
    return text + QStringLiteral(" (%1)").arg(linkStopped ? linkStoppedText() : sendRefusedText());
}

// Runs the whole exchange: it decides how many tries and waits the fixture deserves, sends, sorts
// each result into left, refused or unanswered, and judges the reply. An ACK with the PID asked
// returns true, a NACK or an exhausted wait returns false, and other outcomes use up a try. It
// blocks for the exchanges and the ACK_TIMER waits, and m_lock is not held during either.
bool StandAlone_Commands::request(const Command &command, qlonglong devUID, ushort subDev, const QByteArray &data,
                                  RDM_Packet &reply, bool *nodeSilent)
{
    const FixtureKey fixture{devUID, subDev};
    if (nodeSilent)
        *nodeSilent = false;
    // Returns before the scope guard exists, so a request that was not made changes none of the
    // records.
    if (givenUp(devUID, subDev)) {
        LOG_INFO(command.signature, " not sent: the fixture was given up in this command", SAC::hex(devUID), subDev);
        reply.clear();
        return false;
    }
    // Whether any try left (was not refused on the spot by the network): only then may
    // the fixture have had the request. Tries refused are retried as any failure.
    bool anyTryLeft = false;
    bool anyTryRefused = false;
    // The latest try that did not leave was not written as the link was stopped (the
    // user stopped RDM, the program's close), not refused by the network.
    bool linkStopped = false;
    bool accepted = false;
    // Every try so far ran out without a reply; some reply came (also a garbled one);
    // every try that left came back with nothing at all (the command's count).
    bool unanswered = true;
    bool answered = false;
    bool nothingBack = true;
    // The latest try failed as the cable did not carry it.
    bool notCarried = false;
    int tries = 0;
    // Runs on each return below and reads the flags as they stand then, so no exit can forget to
    // record its outcome. It also runs when the row is gone: with no try refused, the fixture then
    // loses its not-sent mark.
    const auto noted = qScopeGuard([&] {
        noteOutcome(fixture, anyTryRefused && !anyTryLeft, linkStopped, !accepted && anyTryLeft);
        noteInCommand(fixture, answered, anyTryLeft && nothingBack);
        if (!accepted && notCarried)
            noteCableCut(fixture);
    });
    // The packet carries the PID in the form held() gives, and replies are compared in that form,
    // while the busy and silent records are keyed by the wire value.
    const quint16 heldPid = RDM_Pid::held(command.pid);
    // A fixture busy with this request (or with everything) is asked once, not waited for.
    const int ackTimerWaits = isBusyWith(fixture, command) ? 0 : kAckTimerWaits;
    // A silent fixture, or one that let this request run out unanswered, is asked once:
    // it answers then or counts as not answering.
    const bool silentWith = isSilentWith(fixture, command);
    // Read once before the loop: a fixture that answers during this request gets its full tries
    // back from the next request on.
    const int maxTries = isSilent(fixture) || silentWith ? 1 : command.tries;
    int ackTimers = 0;
    while (tries < maxTries) {
        // Looked up for each try, so a row that was removed or changed its connection type between
        // tries takes effect at once.
        const std::optional<int> type = m_rows ? m_rows(devUID, subDev) : std::nullopt;
        RDM_Communication *transport = type ? transportFor(*type) : nullptr;
        if (!transport) {
            if (command.failureLog == FailureLog::ManualRetry && !type)
                LOG_INFO("Crashed index ", -1, SAC::hex(devUID), subDev);
            return false;
        }
        // Built afresh for every try: the transport writes the reply over the frame.
        reply.prepare(devUID, command.commandClass, heldPid, quint8(data.size()),
                      reinterpret_cast<const uint8_t *>(data.constData()), subDev);
        const int result = transport->send_And_Receive_RDM_Message(reply);
        // Counted before the result is judged, so that each continue below has used up a try and
        // the loop must end.
        ++tries;
        // On the cable a failure is a transfer that did not go through (the cable gone,
        // its link stopped or closed); a fixture's silence times out.
        notCarried = transport == m_usb && result == RDM_Packet::ResultFailed;
        // Over Art-Net a try that left and got no reply fails (the node's own time-out
        // marker aside); on the cable it times out. Anything else is no silence of the
        // fixture.
        bool noReply = false;
        if (transport->refusedOnTheSpot(result)) {
            anyTryRefused = true;
            // A stop of RDM by the user also puts the link's own flags down and closes
            // it: a link no longer started was stopped too.
            linkStopped = transport->stoppedFromOutside() || !transport->getDeviceInitStatus();
            if (linkStopped)
                LOG_INFO(command.signature, " not sent, the fixture's link was stopped ", SAC::hex(devUID), subDev,
                         tries);
            else
                LOG_INFO(command.signature, " not sent, the network refused the request to the fixture's node ",
                         SAC::hex(devUID), subDev, tries);
        } else if (result != RDM_Packet::ResultNodeSilent) {
            anyTryLeft = true;
            // A failed Art-Net try counts as no reply only while the link is started; a link that
            // is down did not ask the fixture anything.
            noReply = result == RDM_Packet::ResultTimeout
                      || (result == RDM_Packet::ResultFailed && transport == m_artNet
                          && transport->getDeviceInitStatus());
            // Differs from unanswered, which a refused try also ends. With one try refused and the
            // rest timed out, the fixture is not marked silent, yet the request counts towards
            // giving it up, since every try that left came back with nothing.
            if (!noReply)
                nothingBack = false;
        }
        if (result == RDM_Packet::ResultNodeSilent) {
            // Its Art-Net node is known not to answer: nothing went out, and no other
            // try would go out either. Not the fixture's own silence.
            LOG_WARN(command.signature, " not sent, the fixture's Art-Net node does not answer", SAC::hex(devUID),
                     subDev);
            if (nodeSilent)
                *nodeSilent = true;
            reply.clear();
            return false;
        }
        if (!noReply) {
            // A reply, also a garbled one, a try the network refused, or a link that did
            // not ask: not the fixture's silence.
            if (result == RDM_Packet::ResultSuccess || result == RDM_Packet::ResultBadReply) {
                // Needed once per request at most: after the first reply unanswered is false, and
                // the silence has been lifted.
                if (unanswered) {
                    noteSilence(fixture, false);
                    if (silentWith)
                        noteRequestSilence(fixture, command, false);
                }
                answered = true;
            }
            unanswered = false;
        }
        if (result != RDM_Packet::ResultSuccess) {
            if (command.failureLog == FailureLog::Error)
                LOG_ERROR(command.signature, " failed ", result, SAC::hex(devUID), *type, tries);
            else if (command.failureLog == FailureLog::ManualRetry)
                LOG_INFO(command.signature, " retry ", m_artNet ? m_artNet->getDeviceInitStatus() : -1, tries);
            continue;
        }
        if (reply.heldPid() != heldPid) {
            // Another PID's reply is one try too: a fixture that always answers with
            // another PID must not hold the caller for ever.
            LOG_INFO(command.signature, " reply with PID ", QString::number(RDM_Pid::wire(reply.heldPid()), 16),
                     " to ", QString::number(command.pid, 16), " try ", tries);
            // The reply has already lifted the fixture's silence above, but it does not end its
            // being busy, as it says nothing about the request asked.
            continue;
        }
        switch (reply.responseType()) {
        case RDM_Packet::RESPONSE_TYPE_ACK:
            noteAnswered(fixture, command);
            accepted = true;
            return true;
        case RDM_Packet::RESPONSE_TYPE_NACK_REASON:
            // A refusal clears the busy mark but leaves accepted false, so the guard records a
            // failed request that left. The fixture is then not named as not sent.
            noteAnswered(fixture, command);
            LOG_INFO(command.signature, " NACK reason ", QString::number(reply.nackReason(), 16), SAC::hex(devUID));
            return false;
        case RDM_Packet::RESPONSE_TYPE_ACK_TIMER: {
            // No wait for an ask that would not come: the last try ends the request too.
            if (++ackTimers > ackTimerWaits || tries >= maxTries) {
                // With three waits allowed, the fourth ACK_TIMER ends the request. For a fixture
                // already busy no wait is allowed and the first one ends it. A request with three
                // tries ends at its third, as no try is left to use the wait.
                LOG_WARN(command.signature, " fixture busy: ACK_TIMER ", ackTimers, " times, no answer",
                         SAC::hex(devUID), subDev);
                noteBusy(fixture, command);
                reply.clear();
                return false;
            }
            // The estimate, in tenths of a second, of when the fixture has its answer.
            const int estimateMs = reply.pdl() >= 2 ? SAC::be16(reply, 0) * 100 : 0;
            // An estimate of 25 waits 2500 ms; one of 100 would be 10000 ms and is cut to the cap,
            // 3000 ms by default. A reply without an estimate gives 0, and the next try follows at
            // once.
            const int waitMs = std::clamp(estimateMs, 0, m_timings.ackTimerCapMs);
            LOG_INFO(command.signature, " ACK_TIMER, waiting ", waitMs, " ms, try ", tries);
            QThread::msleep(ulong(waitMs));
            continue;
        }
        default:
            LOG_INFO(command.signature, " response type ", reply.responseType(), " not taken, try ", tries);
            continue;
        }
    }
    // Reached when the tries are used up. unanswered is still true only if every one of them ran
    // out without a reply; a single refused, garbled or wrong-PID try keeps the fixture from being
    // marked.
    if (unanswered && tries > 0) {
        // Asked once as this request went unanswered before: that tells nothing new
        // about the fixture's other requests.
        if (!silentWith && !isSilent(fixture)) {
            LOG_WARN(command.signature, " fixture silent: no reply to ", tries,
                     " tries; asked once per request from now", SAC::hex(devUID), subDev);
            noteSilence(fixture, true);
        }
        noteRequestSilence(fixture, command, true);
    }
    // The packet may still hold the last reply that was not taken; clearing it keeps that data
    // from the caller.
    reply.clear();
    return false;
}

bool StandAlone_Commands::request(const Command &command, qlonglong devUID, ushort subDev, const QByteArray &data,
                                  bool *nodeSilent)
{
    RDM_Packet reply;
    return request(command, devUID, subDev, data, reply, nodeSilent);
}

bool StandAlone_Commands::getManualMode(qlonglong devUID, uchar *chVal, ushort subDev)
{
    static const Command c{"getManualMode", RDM_Pid::MANUAL_MODE, RDM_Packet::GET_COMMAND, kTries, FailureLog::None};
    RDM_Packet reply;
    // The empty braces are the parameter data of a GET that takes none. With a null chVal the call
    // still tells whether the fixture answered with an ACK.
    if (!request(c, devUID, subDev, {}, reply))
        return false;
    SAC::deliver(reply, chVal);
    return true;
}

bool StandAlone_Commands::setManualMode(qlonglong devUID, uchar size, uchar *chVal, ushort subDev)
{
    static const Command c{"setManualMode", RDM_Pid::MANUAL_MODE, RDM_Packet::SET_COMMAND, kTries,
                           FailureLog::ManualRetry};
    return request(c, devUID, subDev, SAC::bytes(chVal, size));
}

// An ACK without data gives an empty array, which differs from nullopt, the sign that no ACK came.
std::optional<QByteArray> StandAlone_Commands::manualOutput(qlonglong devUID, ushort subDev)
{
    static const Command c{"manualOutput", RDM_Pid::MANUAL_MODE, RDM_Packet::GET_COMMAND, kReadBackTries,
                           FailureLog::None};
    RDM_Packet reply;
    if (!request(c, devUID, subDev, {}, reply))
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(reply.parameterData()), std::min(reply.pdl(), kValueBufferSize));
}

bool StandAlone_Commands::getCapturePreset(qlonglong devUID, ushort sceneNo, uchar *chVal, ushort subDev)
{
    const std::optional<QByteArray> preset = capturedPreset(devUID, sceneNo, subDev);
    if (!preset)
        return false;
    // Copies as many bytes as the preset has, up to kValueBufferSize, and does not report how
    // many; a caller that needs the length uses capturedPreset.
    if (chVal)
        std::copy(preset->cbegin(), preset->cend(), chVal);
    return true;
}

std::optional<QByteArray> StandAlone_Commands::capturedPreset(qlonglong devUID, ushort sceneNo, ushort subDev)
{
    static const Command c{"getCapturePreset", RDM_Pid::CAPTURE_PRESET, RDM_Packet::GET_COMMAND, kTries,
                           FailureLog::Error};
    // The scene number goes out as two bytes, high byte first: scene 5 is 00 05.
    const QByteArray data = SAC::be16Bytes(sceneNo);
    RDM_Packet reply;
    if (!request(c, devUID, subDev, data, reply))
        return std::nullopt;
    LOG_INFO("getCapturePreset IsNACK ", reply.responseType(), reply.pdl());
    // At most what a caller's buffer holds, as every delivery.
    return QByteArray(reinterpret_cast<const char *>(reply.parameterData()), std::min(reply.pdl(), kValueBufferSize));
}

bool StandAlone_Commands::getPresetPlaybackLimit(qlonglong devUID, ushort &availablePlayback, ushort &maxPlayback,
                                                 ushort subDev)
{
    static const Command c{"getPresetPlaybackLimit", RDM_Pid::PRESET_PLAYBACK_LIMIT, RDM_Packet::GET_COMMAND, kTries,
                           FailureLog::Error};
    RDM_Packet reply;
    if (!request(c, devUID, subDev, {}, reply))
        return false;
    // The reply must hold two 16-bit values. A shorter one returns false although an ACK came, and
    // both outputs keep their old values.
    if (reply.pdl() < 4) {
        LOG_INFO("getPresetPlaybackLimit reply too short, PDL ", reply.pdl());
        return false;
    }
    availablePlayback = SAC::be16(reply, 0);
    maxPlayback = SAC::be16(reply, 2);
    return true;
}

bool StandAlone_Commands::setPresetPlaybackLimit(qlonglong devUID, ushort playback, ushort subDev)
{
    static const Command c{"setPresetPlaybackLimit", RDM_Pid::PRESET_PLAYBACK_LIMIT, RDM_Packet::SET_COMMAND,
                           kLimitTries, FailureLog::Error};
    const QByteArray data = SAC::be16Bytes(playback);
    return request(c, devUID, subDev, data);
}

bool StandAlone_Commands::setPresetPlayback(qlonglong devUID, uchar size, uchar *chVal, ushort subDev)
{
    static const Command c{"setPresetPlayback", RDM_Pid::PRESET_PLAYBACK, RDM_Packet::SET_COMMAND, kTries,
                           FailureLog::Error};
    return request(c, devUID, subDev, SAC::bytes(chVal, size));
}

bool StandAlone_Commands::setCapturePreset(qlonglong devUID, uchar size, uchar *chVal, ushort subDev)
{
    static const Command c{"setCapturePreset", RDM_Pid::CAPTURE_PRESET, RDM_Packet::SET_COMMAND, kTries,
                           FailureLog::Error};
    return request(c, devUID, subDev, SAC::bytes(chVal, size));
}

bool StandAlone_Commands::setSynchronized(qlonglong devUID, uchar sync, ushort subDev)
{
    static const Command c{"setSynchronized", RDM_Pid::STAND_ALONE_MODE, RDM_Packet::SET_COMMAND, kTries,
                           FailureLog::Error};
    return request(c, devUID, subDev, QByteArray(1, char(sync)));
}

bool StandAlone_Commands::setOffline(qlonglong devUID, uchar mode, ushort subDev, bool *nodeSilent)
{
    static const Command c{"setOffline", RDM_Pid::DMX_LOST_MODE, RDM_Packet::SET_COMMAND, kTries, FailureLog::Error};
    return request(c, devUID, subDev, QByteArray(1, char(mode)), nodeSilent);
}

// Bypasses request(), as no reply comes that could be judged: there are no retries, and none of
// the busy, silent or not-sent records is read or changed. True means that the transport took the
// frame, not that a fixture played the preset.
bool StandAlone_Commands::broadcastPresetPlayback(qlonglong devUID, QList<qlonglong> broadcastUnivUID, uchar size,
                                                  uchar *chVal, ushort subDev, Fixture_ConnectionType connectionType,
                                                  RDM_Communication::UnsentFixtures *unsent)
{
    RDM_Communication::UnsentFixtures leftOut;
    RDM_Packet frame;
    const QByteArray data = SAC::bytes(chVal, size);
    frame.prepare(devUID, RDM_Packet::SET_COMMAND, RDM_Pid::held(RDM_Pid::PRESET_PLAYBACK), quint8(data.size()),
                  reinterpret_cast<const uint8_t *>(data.constData()), subDev);
    // Stays false when the connection type matches neither branch or its transport is null;
    // leftOut is then empty too, so the return value is what tells of the failure.
    bool sent = false;
    if (connectionType == USB_CABLE && m_usb) {
        // Nobody answers a broadcast: no reply is waited for or left unread in the cable.
        sent = m_usb->send_RDM_Message(frame, false, {}, connectionType);
    } else if ((connectionType == ETHERNET || connectionType == ETHERNET_ARTNET) && m_artNet) {
        sent = m_artNet->sendToListed(frame, false, broadcastUnivUID, connectionType, leftOut);
    }
    for (qint64 uid : std::as_const(leftOut.noPort))
        LOG_WARN("broadcastPresetPlayback not sent, no Art-Net node announced", SAC::hex(uid));
    for (qint64 uid : std::as_const(leftOut.nodeSilent))
        LOG_WARN("broadcastPresetPlayback not sent, the fixture's Art-Net node does not answer", SAC::hex(uid));
    if (unsent)
        *unsent = leftOut;
    LOG_INFO("broadcastPresetPlayback(qlonglong, QList<qlonglong>, uchar, uchar*, ushort, Fixture_ConnectionType) ",
             sent ? 1 : 0);
    return sent;
}

QString StandAlone_Commands::fixtureText(const RDM_ConfigParameters &fixture)
{
    const QString hex = QString::number(fixture.devUID.value, 16);
    // Both arguments are filled in by one arg() call, so a label that itself contains %2 is left
    // as it is. A fixture labelled Spot with UID 1a2b reads "Spot (1a2b)"; without a label it
    // reads "1a2b (1a2b)".
    const QString text = QStringLiteral("%1 (%2)").arg(fixture.label.value.isEmpty() ? hex : fixture.label.value, hex);
    // A module of a multi-part fixture shares the UID and often the label of its root:
    // only its sub-device tells the user which part did not take what it was sent.
    return fixture.subDevice == 0 ? text : text + QStringLiteral(" sub-device %1").arg(fixture.subDevice);
}

void StandAlone_Commands::saveFixtureStates(const QList<RDM_ConfigParameters> &rows)
{
    RestoreMap saved;
    for (const RDM_ConfigParameters &row : rows) {
        SavedModes modes;
        if (row.dmxLostMode.valid())
            modes.dmxLostMode = row.dmxLostMode.value;
        if (row.standAloneMode.valid())
            modes.standAloneMode = row.standAloneMode.value;
        modes.fixture = fixtureText(row);
        // Two rows with the same UID and sub-device share one entry, and the later row wins. A row
        // with neither mode read is stored as well; its restore sends nothing and counts as done.
        saved.insert({qlonglong(row.devUID.value), ushort(row.subDevice)}, modes);
    }
    QMutexLocker lock(&m_lock);
    m_restore = saved;
    // A new session asks every fixture with its full patience again.
    m_busy.clear();
    m_silent.clear();
    m_silentRequests.clear();
    m_notSent.clear();
    // Programming starting again forgets what left unanswered, not the commands under way.
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        it->failedLeft.clear();
        // erase() returns the next record, so the loop steps forward on both paths. A thread
        // inside a command keeps its depth, which its commandEnded still has to count down, along
        // with its unanswered counts and fixtures given up.
        it = it->depth > 0 ? std::next(it) : m_threads.erase(it);
    }
}

StandAlone_Commands::RestoreMap StandAlone_Commands::restoreMap() const
{
    QMutexLocker lock(&m_lock);
    return m_restore;
}

QList<QPair<qlonglong, ushort>> StandAlone_Commands::restoreFixtureStates()
{
    // Works on a copy: each request locks m_lock and may take seconds, and the loop removes
    // entries from the real map as it goes.
    const RestoreMap saved = restoreMap();
    QList<QPair<qlonglong, ushort>> notRestored;
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        const auto [uid, subDev] = it.key();
        bool restored = true;
        if (it->dmxLostMode)
            restored = holdsMode(setOffline(uid, *it->dmxLostMode, subDev), RDM_Pid::DMX_LOST_MODE, uid, subDev,
                                 *it->dmxLostMode);
        // The call stands before "&& restored", so the stand-alone mode is sent even when the DMX
        // lost mode failed; the other order would skip it.
        if (it->standAloneMode)
            restored = holdsMode(setSynchronized(uid, *it->standAloneMode, subDev), RDM_Pid::STAND_ALONE_MODE, uid,
                                 subDev, *it->standAloneMode)
                       && restored;
        if (!restored)
            notRestored.append(it.key());
        // The lock ends with this pass of the loop. Held into the next one, it would deadlock with
        // the requests made there. The entry is removed whether the restore worked or not, as
        // failures are reported through the returned list.
        QMutexLocker lock(&m_lock);
        m_restore.remove(it.key());
    }
    return notRestored;
}

// Tells three cases apart: the SET failed (false, with no read), the mode could not be read back
// (true, on the strength of the ACK), or it was read (true only if it matches).
bool StandAlone_Commands::holdsMode(bool accepted, quint16 pid, qlonglong devUID, ushort subDev, quint8 mode)
{
    if (!accepted)
        return false;
    // Not static like the other commands, because the PID differs from call to call.
    const Command get{"holdsMode", pid, RDM_Packet::GET_COMMAND, kReadBackTries, FailureLog::None};
    RDM_Packet reply;
    if (!request(get, devUID, subDev, {}, reply) || reply.pdl() < 1) {
        LOG_INFO("holdsMode not read back", SAC::hex(devUID), subDev, SAC::hex(pid));
        return true;
    }
    const quint8 held = reply.parameterData()[0];
    if (held != mode)
        LOG_WARN("holdsMode", SAC::hex(devUID), subDev, SAC::hex(pid), "holds", held, "asked", mode);
    return held == mode;
}

int StandAlone_Commands::pplResendCount() const
{
    QMutexLocker lock(&m_lock);
    return m_pplResend;
}

void StandAlone_Commands::resetPPLResend()
{
    QMutexLocker lock(&m_lock);
    m_pplResend = 0;
}
