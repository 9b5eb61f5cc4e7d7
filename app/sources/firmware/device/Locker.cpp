/*
 * Keeps a stop flag and a generation counter under one mutex, so both are read as one state.
 */
#include "firmware/device/Locker.h"

#include "LogMacros.h"

Locker::Locker(QObject *parent) : QObject(parent) {}

void Locker::setExit(bool exit)
{
    LOG_INFO("void __cdecl Locker::setExit(bool)", exit);
    {
        std::lock_guard lock(m_mutex);
        m_exit = exit;
        if (exit)
            ++m_generation;
    }
    if (exit)
        emit exitRequested();
}

bool Locker::isExit() const
{
    std::lock_guard lock(m_mutex);
    return m_exit;
}

quint64 Locker::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

bool Locker::isCancelled(quint64 generation) const
{
    std::lock_guard lock(m_mutex);
    // An upload begun under 1 stays cancelled after stop and clear, as the generation is then 2.
    return m_exit || generation != m_generation;
}
