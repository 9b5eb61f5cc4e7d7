#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A lock handed out first come, first served: each lock() draws the next ticket and
// waits until that ticket is served. A thread that unlocks and at once locks again
// queues behind every thread already waiting, so a user's request waits for at most
// the exchanges queued before it, never for a stream of them. Usable with
// std::lock_guard and QMutexLocker; not recursive.
class TicketLock
{
public:
    TicketLock() = default;
    TicketLock(const TicketLock &) = delete;
    TicketLock &operator=(const TicketLock &) = delete;

    void lock();
    void unlock();
    // Threads holding or waiting for the lock (for tests).
    int queued() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_turn;
    std::uint64_t m_nextTicket = 0; // guarded by m_mutex
    std::uint64_t m_serving = 0;    // guarded by m_mutex
};
