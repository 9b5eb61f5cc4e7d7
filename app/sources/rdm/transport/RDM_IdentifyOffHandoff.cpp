#include "rdm/transport/RDM_IdentifyOffHandoff.h"

void RDM_IdentifyOffHandoff::set(Handoff handoff)
{
    std::lock_guard guard(m_lock);
    m_handoff = std::move(handoff);
}

bool RDM_IdentifyOffHandoff::switchIdentifyOffThen(std::function<void()> done) const
{
    Handoff handoff;
    {
        std::lock_guard guard(m_lock);
        handoff = m_handoff;
    }
    // Called outside the lock: a hand-off that runs at once may call back in here.
    if (!handoff)
        return false;
    handoff(std::move(done));
    return true;
}
