#pragma once

#include <optional>

#include "rdm/workers/RDM_DeferredSetOutcome.h"

// The ACK_TIMER answers of one read. A fixture that needs time for a value answers with
// the time it needs: it is asked again after that time (capped), a bounded number of
// times. Such answers are the fixture's, no silence: a read never counts them as failed
// tries, so they do not pause polling.
class RDM_AckTimerCount
{
public:
    RDM_AckTimerCount(int capMs, int maxAnswers) : m_capMs(capMs), m_maxAnswers(maxAnswers) {}

    // After the ACK_TIMER answer `reply`: how long to wait before asking again (the time
    // it names, at most capMs); none once more than maxAnswers such answers came, when
    // the read gives up.
    std::optional<int> next(const RDM_Packet &reply)
    {
        if (++m_answers > m_maxAnswers)
            return std::nullopt;
        return RDM_DeferredSetOutcome::estimateMs(reply, m_capMs);
    }

private:
    int m_capMs;
    int m_maxAnswers;
    int m_answers = 0;
};
