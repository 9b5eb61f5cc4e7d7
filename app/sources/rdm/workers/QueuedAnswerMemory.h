#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QtGlobal>

#include <memory>

class RDM_Packet;

// Per fixture, the last queued message taken from it by any of the program's waits and
// passes: the RDM table's setter, template runs and the auto-increment, the poller. A
// fixture asked for its last message again (the ask before got lost on its way) sends
// the one it handed out last, whoever took it; that one is then neither new nor the
// answer of a later SET. Status messages (what an empty queue answers) are not kept:
// they report no parameter, and a fixture may send the message before them again.
//
// One object serves every worker of the program; its owner drops a fixture when it
// leaves (one that comes back may have been switched off, and its queue starts anew).
// Callable from any thread. The exchanges with one fixture's queue go one at a time,
// each in a Turn, so that the message kept is the one the fixture sent last; the data
// lock is a leaf lock, and no Turn is waited for while it is held.
class QueuedAnswerMemory
{
public:
    // One exchange with a fixture's queue: from before its request until what it took
    // is kept. Waits while another worker exchanges with that fixture's queue. Holds
    // nothing else: no other Turn is begun while one is held.
    class Turn
    {
    public:
        Turn(QueuedAnswerMemory &memory, qint64 uid);
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

        // Whether `reply`, a message naming `namedSub`, is the queued message taken from
        // the fixture last.
        bool isLastTaken(const RDM_Packet &reply, int namedSub) const;
        // The exchange took `reply`: a queued message becomes the last one taken.
        void took(const RDM_Packet &reply, int namedSub);

    private:
        QueuedAnswerMemory &m_memory;
        const qint64 m_uid;
        std::shared_ptr<QMutex> m_exchange;
        quint64 m_departures = 0;  // how often the fixture had left when the Turn began
    };

    // The fixture left: nothing taken from it before is known any more.
    void forget(qint64 uid);

    // Whether a reply to GET QUEUED_MESSAGE carries a queued message (not status
    // messages, not a refusal of the request itself).
    static bool isQueuedMessage(const RDM_Packet &reply);

private:
    // What tells one queued message from another: response type, named sub-device,
    // command class, PID, data.
    static QByteArray messageKey(const RDM_Packet &reply, int namedSub);
    std::shared_ptr<QMutex> exchangeLock(qint64 uid);

    mutable QMutex m_lock;
    QHash<qint64, QByteArray> m_last;
    QHash<qint64, quint64> m_departures;
    QHash<qint64, std::shared_ptr<QMutex>> m_exchanges;
};
