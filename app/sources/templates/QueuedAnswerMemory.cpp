/*
 * Keeps messages per fixture under one mutex, with a departure count by which keep() notices a
 * forget() since its recall().
 */
#include "templates/QueuedAnswerMemory.h"

#include <QMutexLocker>

QueuedAnswerMemory::Recalled QueuedAnswerMemory::recall(qint64 uid) const
{
    QMutexLocker locker(&m_lock);
    return Recalled{m_last.value(uid), m_departures.value(uid)};
}

void QueuedAnswerMemory::keep(qint64 uid, const Recalled &before, const QByteArray &message)
{
    QMutexLocker locker(&m_lock);
    if (m_departures.value(uid) != before.departures)
        return;
    if (message.isEmpty())
        m_last.remove(uid);
    else
        m_last.insert(uid, message);
}

void QueuedAnswerMemory::forget(qint64 uid)
{
    QMutexLocker locker(&m_lock);
    m_last.remove(uid);
    // The count outlasts the removed message, so a keep() still pending sees the mismatch.
    ++m_departures[uid];
}
