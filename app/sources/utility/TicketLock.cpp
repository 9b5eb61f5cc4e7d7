#include "utility/TicketLock.h"

void TicketLock::lock()
{
    std::unique_lock guard(m_mutex);
    const std::uint64_t ticket = m_nextTicket++;
    m_turn.wait(guard, [&] { return m_serving == ticket; });
}

void TicketLock::unlock()
{
    {
        std::lock_guard guard(m_mutex);
        ++m_serving;
    }
    m_turn.notify_all();
}

int TicketLock::queued() const
{
    std::lock_guard guard(m_mutex);
    return int(m_nextTicket - m_serving);
}
