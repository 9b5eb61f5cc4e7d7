#include "rdm/workers/RDM_PollExchange.h"

#include <optional>

#include "LogMacros.h"
#include "rdm/transport/RDM_Hex.h"
#include "rdm/workers/RDM_AckTimerCount.h"
#include "rdm/workers/RDM_DeferredSetOutcome.h"
#include "rdm/workers/RDM_ParametersPoll.h"

RDM_PollExchange::Result RDM_PollExchange::run(RDM_ParametersPoll &poller, const Request &request)
{
    using RDM_Hex::hex;
    const qint64 devUID = request.devUID;
    const int subDevice = request.subDevice;
    const quint16 heldPid = RDM_Packet::swapPid(request.wirePid);
    Result exchange;
    int foreign = 0;
    RDM_AckTimerCount ackTimers(poller.timings().ackTimerCapMs, RDM_ParametersPoll::kMaxAckTimers);
    do {
        exchange.reply.prepare(devUID, RDM_Packet::GET_COMMAND, heldPid, quint8(request.data.size()),
                               reinterpret_cast<const quint8 *>(request.data.constData()), quint16(subDevice));
        const int result = poller.sendToFixture(devUID, subDevice, exchange.reply);
        // A fixture whose node is known silent is not asked again in this exchange. A lost
        // or late datagram is one failed try, as a time-out is on the cable: given up at
        // once, a mode just set would stay unconfirmed and its channels unread.
        if (result == RDM_Packet::ResultNodeSilent) {
            exchange.outcome = Outcome::NodeSilent;
            return exchange;
        }
        if (result == RDM_Packet::ResultFailed && !poller.isUnansweredOverArtNet(devUID, subDevice)) {
            exchange.outcome = Outcome::GaveUp;
            return exchange;
        }
        if (result == RDM_Packet::ResultSuccess) {
            const quint8 type = exchange.reply.responseType();
            const bool ours = exchange.reply.heldPid() == heldPid
                              && !(request.answersAnother && type != RDM_Packet::RESPONSE_TYPE_NACK_REASON
                                   && type != RDM_Packet::RESPONSE_TYPE_ACK_TIMER
                                   && request.answersAnother(exchange.reply));
            if (!ours) {
                if (++foreign >= poller.timings().maxForeignReplies) {
                    LOG_INFO(Q_FUNC_INFO, "too many replies for other PIDs from", hex(devUID), subDevice);
                    break;
                }
                continue;
            }
            if (type == RDM_Packet::RESPONSE_TYPE_NACK_REASON) {
                exchange.outcome = Outcome::Refused;
                return exchange;
            }
            if (type != RDM_Packet::RESPONSE_TYPE_ACK_TIMER) {
                exchange.outcome = Outcome::Answered;
                return exchange;
            }
            // No data yet: the fixture names the time it needs (capped) and is asked
            // again after it, a bounded number of times. Its answers are no silence
            // and do not pause polling.
            const std::optional<int> waitMs = ackTimers.next(exchange.reply);
            if (!waitMs) {
                LOG_INFO(Q_FUNC_INFO, "PID", hex(request.wirePid), "still ACK_TIMER from", hex(devUID), subDevice,
                         ": given up");
                break;
            }
            LOG_INFO(Q_FUNC_INFO, "PID", hex(request.wirePid), "ACK_TIMER from", hex(devUID), subDevice,
                     ", asked again in", *waitMs, "ms");
            if (!RDM_DeferredSetOutcome::waitUnlessAborted(*waitMs, request.interrupted))
                break;
        } else if (poller.refusedOnTheSpot(devUID, subDevice, result)) {
            ++exchange.refused;
            LOG_INFO(Q_FUNC_INFO, "PID", hex(request.wirePid), "not sent to", hex(devUID), subDevice,
                     ": the network refused it");
        } else {
            ++exchange.failures;
        }
    } while (exchange.failures + exchange.refused < RDM_ParametersPoll::kMaxFailedTries && !request.interrupted());
    exchange.outcome = Outcome::Failed;
    return exchange;
}
