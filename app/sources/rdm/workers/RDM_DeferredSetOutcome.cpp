#include "rdm/workers/RDM_DeferredSetOutcome.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

#include "LogMacros.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_Hex.h"
#include "rdm/workers/QueuedAnswerMemory.h"
#include "rdm/workers/RDM_QueuedMessagePoll.h"

namespace RDM_DeferredSetOutcomeDetail {

// Asks for the queue with the error status type: with nothing queued, the fixture
// answers with its error status messages only, the shortest answer.
constexpr quint8 kStatusError = 0x04;
// Asks for the message the fixture sent last again.
constexpr quint8 kStatusGetLastMessage = 0x01;
constexpr int kWaitSliceMs = 10;

using RDM_Hex::hex;

} // namespace RDM_DeferredSetOutcomeDetail

namespace DeferredDetail = RDM_DeferredSetOutcomeDetail;

QByteArray RDM_DeferredSetOutcome::frameBytes(const RDM_Packet &reply)
{
    const int length = std::clamp(reply.messageLength() + 2, 0, RDM_Packet::kSize);
    return QByteArray(reinterpret_cast<const char *>(reply.data()), length);
}

int RDM_DeferredSetOutcome::estimateMs(const RDM_Packet &ackTimerReply, int capMs)
{
    const int tenths = ackTimerReply.pdl() >= 2 ? (ackTimerReply.parameterData()[0] << 8 | ackTimerReply.parameterData()[1]) : 0;
    return std::clamp(tenths * 100, 0, std::max(capMs, 0));
}

bool RDM_DeferredSetOutcome::waitUnlessAborted(int ms, const AbortTest &aborted)
{
    QDeadlineTimer deadline(std::max(ms, 0));
    for (;;) {
        if (aborted && aborted())
            return false;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return true;
        QThread::msleep(ulong(std::min<qint64>(left, DeferredDetail::kWaitSliceMs)));
    }
}

RDM_DeferredSetOutcome::Outcome RDM_DeferredSetOutcome::follow(RDM_Communication &link, QueuedAnswerMemory &taken,
                                                               Fixture_ConnectionType connectionType, qint64 uid,
                                                               int subDevice, quint16 heldPid, RDM_Packet &reply,
                                                               const Rules &rules, const AbortTest &aborted,
                                                               const ForeignSink &foreign, bool *answerMayBeLost,
                                                               bool *followUpNotSent)
{
    const quint16 queuedPid = RDM_Pid::held(RDM_Pid::QUEUED_MESSAGE);
    if (answerMayBeLost)
        *answerMayBeLost = false;
    if (followUpNotSent)
        *followUpNotSent = false;
    int waitMs = estimateMs(reply, rules.ackTimerCapMs);
    int asks = 0;
    int foreignTaken = 0;
    // Whether an exchange failed: the fixture may have taken a message from its queue
    // and its answer got lost (late, garbled, a datagram gone). The next ask is for the
    // last message again, as long as no answer came since.
    bool askLast = false;
    bool failed = false;
    // Whether any ask left, and whether the network refused one on the spot.
    bool anyAskLeft = false;
    bool anyAskRefused = false;
    const auto noAnswer = [answerMayBeLost, followUpNotSent, &failed, &anyAskLeft, &anyAskRefused] {
        if (answerMayBeLost)
            *answerMayBeLost = failed;
        if (followUpNotSent)
            *followUpNotSent = anyAskRefused && !anyAskLeft;
        return Outcome::NoAnswer;
    };
    while (asks < rules.maxAsks) {
        if (!waitUnlessAborted(waitMs, aborted)) {
            LOG_INFO(Q_FUNC_INFO, "link aborted while waiting for the answer of PID",
                     DeferredDetail::hex(RDM_Pid::wire(heldPid)), "from", DeferredDetail::hex(uid), subDevice);
            return Outcome::NoAnswer;
        }
        // The queue belongs to the root device; a message names its own sub-device.
        RDM_Packet frame;
        const bool askedLast = askLast;
        const quint8 statusType = askedLast ? DeferredDetail::kStatusGetLastMessage : DeferredDetail::kStatusError;
        frame.prepare(uid, RDM_Packet::GET_COMMAND, queuedPid, 1, &statusType, 0);
        int named = 0;
        bool takenBefore = false;
        int result = RDM_Packet::ResultFailed;
        {
            // Sent again as the last message when it was the request that got lost, the
            // message taken last (by this wait or any other, or a poll pass) may be the
            // answer of an earlier SET of the same parameter: taken as this SET's, it
            // would report that SET's outcome. (A new answer equal to it is then left to
            // the read-back as a lost one: it is no proof of this SET.)
            QueuedAnswerMemory::Turn turn(taken, uid);
            result = link.send_And_Receive_RDM_Message(frame);
            if (result == RDM_Packet::ResultSuccess) {
                named = RDM_QueuedMessagePoll::namedSubDevice(frame, connectionType);
                takenBefore = askedLast && turn.isLastTaken(frame, named);
                turn.took(frame, named);
            }
        }
        // An ask the network refused on the spot never left; it is followed as any failed
        // one, so the wire stays as it is.
        if (link.refusedOnTheSpot(result)) {
            LOG_INFO(Q_FUNC_INFO, "QUEUED_MESSAGE not sent, the network refused the request to",
                     DeferredDetail::hex(uid));
            anyAskRefused = true;
        } else {
            anyAskLeft = true;
        }
        if (result != RDM_Packet::ResultSuccess) {
            ++asks;
            failed = true;
            askLast = true;
            waitMs = rules.askGapMs;
            continue;
        }
        askLast = false;
        const bool queuedMessage = QueuedAnswerMemory::isQueuedMessage(frame);
        if (takenBefore) {
            // The request was lost, not the answer: the fixture sent the message taken
            // before again. It is neither the SET's answer nor new.
            LOG_INFO(Q_FUNC_INFO, "the last queued message of", DeferredDetail::hex(uid), "was taken before");
            ++asks;
            waitMs = frame.messageCount() > 0 ? 0 : rules.askGapMs;
            continue;
        }
        if (frame.heldPid() == heldPid && frame.commandClass() == RDM_Packet::SET_COMMAND_RESPONSE
            && named == subDevice) {
            switch (frame.responseType()) {
            case RDM_Packet::RESPONSE_TYPE_ACK:
                reply = frame;
                return Outcome::Applied;
            case RDM_Packet::RESPONSE_TYPE_NACK_REASON:
                reply = frame;
                return Outcome::Refused;
            case RDM_Packet::RESPONSE_TYPE_ACK_TIMER:
                // Still not done: its new estimate, within the same bound of asks.
                ++asks;
                waitMs = estimateMs(frame, rules.ackTimerCapMs);
                continue;
            default:
                break;  // no answer a SET has: counted as an ask without one
            }
            ++asks;
            waitMs = rules.askGapMs;
            continue;
        }
        if (frame.heldPid() == queuedPid && frame.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON) {
            LOG_INFO(Q_FUNC_INFO, askedLast ? "the last QUEUED_MESSAGE refused by" : "QUEUED_MESSAGE refused by",
                     DeferredDetail::hex(uid), "reason", DeferredDetail::hex(frame.nackReason()));
            if (!askedLast)
                return noAnswer();
            // A fixture that keeps no last message: the next one is asked for as usual.
            ++asks;
            waitMs = rules.askGapMs;
            continue;
        }
        if (!queuedMessage) {
            // Nothing queued (status messages, or an empty answer): not done yet.
            ++asks;
            waitMs = rules.askGapMs;
            continue;
        }
        if (++foreignTaken > rules.maxForeign) {
            LOG_INFO(Q_FUNC_INFO, "more queued messages than one wait takes from", DeferredDetail::hex(uid));
            if (foreign)
                foreign(named, frame);
            return noAnswer();
        }
        if (foreign)
            foreign(named, frame);
        waitMs = frame.messageCount() > 0 ? 0 : rules.askGapMs;
    }
    LOG_INFO(Q_FUNC_INFO, "no queued answer for PID", DeferredDetail::hex(RDM_Pid::wire(heldPid)), "from",
             DeferredDetail::hex(uid), subDevice, "after", asks, "asks", failed ? "(an answer may have been lost)" : "");
    return noAnswer();
}
