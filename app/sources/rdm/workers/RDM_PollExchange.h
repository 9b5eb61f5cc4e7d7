#pragma once

#include <functional>

#include <QByteArray>
#include <QtGlobal>

#include "rdm/transport/RDM_Packet.h"

class RDM_ParametersPoll;

// One GET that the poller's side readings (a queued message's follow-up reads, the sensor
// readings) make with its tries. Up to the poller's number of failed tries while the
// reading is not interrupted; an ACK_TIMER answer is asked again after the time it names
// (capped), a bounded number of times, and is no silence; replies that belong to another
// exchange are not counted as tries, but bounded.
class RDM_PollExchange
{
public:
    enum class Outcome {
        Answered,    // a reply to the request (not refused)
        Refused,     // NACK_REASON: the fixture will not answer it
        GaveUp,      // not registered, no transport, or the link failed
        NodeSilent,  // its Art-Net node is known silent: not asked again in this exchange
        Failed       // out of tries, or interrupted
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        int failures = 0;
        // Tries the network refused on the spot: they never left, and are no silence.
        int refused = 0;
        RDM_Packet reply;
    };

    struct Request
    {
        qint64 devUID = 0;
        int subDevice = 0;
        quint16 wirePid = 0;
        QByteArray data;
        // Ends the tries and any wait after an ACK_TIMER answer (polling paused, the
        // poller stopping, the link aborted, another reading asked for).
        std::function<bool()> interrupted;
        // A reply with the asked PID that still answers another exchange (say another
        // sensor's value): taken as a reply for another PID. None: every such reply is
        // this exchange's.
        std::function<bool(const RDM_Packet &)> answersAnother;
    };

    static Result run(RDM_ParametersPoll &poller, const Request &request);
};
