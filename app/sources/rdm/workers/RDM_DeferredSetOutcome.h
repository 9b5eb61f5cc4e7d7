#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/transport/RDM_Packet.h"

class QueuedAnswerMemory;
class RDM_Communication;

// The outcome of a SET that a fixture answered with ACK_TIMER: the fixture acts later and
// keeps its real answer (ACK or NACK_REASON, under the SET's PID) in its message queue.
// The estimate is waited (capped), then GET QUEUED_MESSAGE is asked a bounded number of
// times until the answer for the SET comes. Messages for other parameters that come out
// of the queue meanwhile are handed to `foreign`: they are taken from the fixture and
// would be lost otherwise. Every wait ends on the link's abort.
class RDM_DeferredSetOutcome
{
public:
    enum class Outcome {
        Applied,   // the queued answer is an ACK
        Refused,   // the queued answer is a NACK_REASON (the reply holds the reason)
        NoAnswer   // no answer for the SET within the bounds, or the link aborted
    };

    struct Rules
    {
        int ackTimerCapMs = 3000;  // an estimate is waited at most this long
        int askGapMs = 100;        // pause between asks while the queue holds nothing for the SET
        int maxAsks = 8;           // asks that bring no answer for the SET (empty queue, failures)
        int maxForeign = 32;       // messages of other parameters taken while waiting
    };

    using AbortTest = std::function<bool()>;
    // A message of the queue that is not the SET's answer, and the sub-device it names.
    using ForeignSink = std::function<void(int namedSubDevice, const RDM_Packet &reply)>;

    // `reply` holds the SET's ACK_TIMER reply; afterwards the queued answer, when one came.
    // A fixture takes a message from its queue when it answers: after a failed exchange
    // the next ask is for the last message again, so a lost answer is not lost for good.
    // `taken` is the program's one memory of what was taken from each fixture's queue
    // (by this wait, earlier ones, template runs, the poller): a message the fixture sends
    // again as its last one (the request was lost, not the answer) that is the one taken
    // last is neither this SET's answer nor new, and is not handed on twice.
    // `answerMayBeLost` (optional) tells of a wait without an answer whether an exchange
    // failed: the fixture may then have answered, and what it holds may still tell the
    // outcome. An ask the network refused on the spot (no route to the fixture's node)
    // counts as any failed ask. `followUpNotSent` (optional) tells of a wait without an
    // answer that no ask left at all: the SET went out, and nothing could ask the
    // fixture how it ended.
    static Outcome follow(RDM_Communication &link, QueuedAnswerMemory &taken, Fixture_ConnectionType connectionType,
                          qint64 uid, int subDevice, quint16 heldPid, RDM_Packet &reply, const Rules &rules,
                          const AbortTest &aborted, const ForeignSink &foreign, bool *answerMayBeLost = nullptr,
                          bool *followUpNotSent = nullptr);

    // A whole reply frame, start code through checksum, to hand on a queued message.
    static QByteArray frameBytes(const RDM_Packet &reply);
    // The wait an ACK_TIMER reply asks for (its data count tenths of a second), capped.
    static int estimateMs(const RDM_Packet &ackTimerReply, int capMs);
    // Sleeps `ms` in short slices; false when `aborted` ended the wait early.
    static bool waitUnlessAborted(int ms, const AbortTest &aborted);
};
