#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>

// Per fixture, the last queued message the waits for the ACK_TIMER answers of template
// writes took from it, kept from one run to the next and across the auto-increment
// page's writes: a fixture asked for its last message again sends that one when the
// request got lost, and it is then no answer to a later SET of the same parameter.
// Dropped when the fixture leaves: one that comes back may have been switched off, and
// its queue starts anew. Used from the threads that apply and from the GUI thread.
class QueuedAnswerMemory
{
public:
    // What a wait starts from: the message taken last, and how often the fixture had
    // left by then.
    struct Recalled
    {
        QByteArray message;
        quint64 departures = 0;
    };
    Recalled recall(qint64 uid) const;
    // `message` becomes the last one taken from the fixture, unless the fixture left
    // after `before` was recalled (what the wait took then is of the queue it had).
    void keep(qint64 uid, const Recalled &before, const QByteArray &message);
    void forget(qint64 uid);

private:
    mutable QMutex m_lock;
    QHash<qint64, QByteArray> m_last;
    QHash<qint64, quint64> m_departures;
};
