/*
 * Remembers per fixture a key of the last queued message taken, so that a repeated one is
 * recognised. A Turn first locks the fixture's exchange mutex, then briefly m_lock to note the
 * departure count; took stores its key only if that count is unchanged, and forget raises it.
 */
#include "rdm/workers/QueuedAnswerMemory.h"

#include <QMutexLocker>

#include "rdm/records/RDM_Pid.h"
#include "rdm/transport/RDM_Packet.h"

QueuedAnswerMemory::Turn::Turn(QueuedAnswerMemory &memory, qint64 uid)
    : m_memory(memory), m_uid(uid), m_exchange(memory.exchangeLock(uid))
{
    m_exchange->lock();
    QMutexLocker locker(&memory.m_lock);
    m_departures = memory.m_departures.value(uid);
}

QueuedAnswerMemory::Turn::~Turn()
{
    m_exchange->unlock();
}

bool QueuedAnswerMemory::Turn::isLastTaken(const RDM_Packet &reply, int namedSub) const
{
    if (!isQueuedMessage(reply))
        return false;
    const QByteArray key = messageKey(reply, namedSub);
    QMutexLocker locker(&m_memory.m_lock);
    const auto last = m_memory.m_last.constFind(m_uid);
    return last != m_memory.m_last.constEnd() && *last == key;
}

void QueuedAnswerMemory::Turn::took(const RDM_Packet &reply, int namedSub)
{
    if (!isQueuedMessage(reply))
        return;
    const QByteArray key = messageKey(reply, namedSub);
    QMutexLocker locker(&m_memory.m_lock);
    // A fixture that left while the exchange ran may have answered from the queue it had.
    if (m_memory.m_departures.value(m_uid) == m_departures)
        m_memory.m_last.insert(m_uid, key);
}

std::shared_ptr<QMutex> QueuedAnswerMemory::exchangeLock(qint64 uid)
{
    QMutexLocker locker(&m_lock);
    // Entries are never removed, so every Turn for one uid gets the same mutex.
    std::shared_ptr<QMutex> &lock = m_exchanges[uid];
    if (!lock)
        lock = std::make_shared<QMutex>();
    return lock;
}

void QueuedAnswerMemory::forget(qint64 uid)
{
    QMutexLocker locker(&m_lock);
    m_last.remove(uid);
    // Makes a Turn still running drop its key: begun at count 0, it finds 1 in took and stores
    // nothing.
    ++m_departures[uid];
}

bool QueuedAnswerMemory::isQueuedMessage(const RDM_Packet &reply)
{
    return reply.heldPid() != RDM_Pid::held(RDM_Pid::STATUS_MESSAGES)
           && reply.heldPid() != RDM_Pid::held(RDM_Pid::QUEUED_MESSAGE);
}

QByteArray QueuedAnswerMemory::messageKey(const RDM_Packet &reply, int namedSub)
{
    // Six fixed bytes come first and the data last, so data of different length cannot make two
    // different messages look equal.
    QByteArray key;
    key.append(char(reply.responseType())).append(char(namedSub >> 8)).append(char(namedSub & 0xFF));
    key.append(char(reply.commandClass()));
    key.append(char(reply.heldPid() >> 8)).append(char(reply.heldPid() & 0xFF));
    key.append(reinterpret_cast<const char *>(reply.parameterData()), reply.pdl());
    return key;
}
