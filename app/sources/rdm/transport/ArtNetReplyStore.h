#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

// The ArtRdm replies received and not yet read, by PID (held form), at most one per
// responder and node under each PID. Not locked itself: the transport holds its wait
// lock around every call.
class ArtNetReplyStore
{
public:
    // Replies kept per PID (one per fixture); a flood of foreign sources cannot grow it further.
    static constexpr int kMaxRepliesPerKey = 64;
    // Replies kept in all: unasked replies under ever new PIDs would otherwise pile up
    // (65536 PIDs of 64 replies each), and every wait scans what is kept. Far above
    // what one exchange or batch has outstanding; when full, the oldest reply goes.
    static constexpr int kMaxReplies = 1024;

    struct StoredReply
    {
        QByteArray datagram; // empty once read by the broadcast-response read
        QString sender;
        qint64 sourceUid = -1;
        quint64 arrival = 0; // set by store(): the order replies came in
    };

    // Keeps `reply` under `key`, in place of an earlier one from the same responder and node.
    void store(uint16_t key, const StoredReply &reply);

    // The reply under `key` that answers a request to `asked` sent to `sentTo` (empty:
    // to every node), or nullptr.
    const StoredReply *find(uint16_t key, qint64 asked, const QString &sentTo) const;
    StoredReply *find(uint16_t key, qint64 asked, const QString &sentTo);
    bool hasFresh(uint16_t key, qint64 asked, const QString &sentTo, bool needData) const;
    void remove(uint16_t key, qint64 asked, const QString &sentTo);
    // Removes every reply, under any key, that answers the request; one pass.
    void removeAll(qint64 asked, const QString &sentTo);
    // The smallest key holding an answer for the request, -1 for none.
    int smallestKeyFrom(qint64 asked, const QString &sentTo) const;
    int count() const;

    // Whether a reply from `source` answers a request to `asked` (all-call and
    // manufacturer broadcasts included).
    static bool sourceMatches(qint64 source, qint64 asked);
    // Whether `reply` answers a request to `asked` sent to `sentTo` (empty: to every node).
    static bool answers(const StoredReply &reply, qint64 asked, const QString &sentTo);
    // A node's status reply (0xFF 0xFF 0xFF, then the status byte) instead of an RDM frame.
    static bool isStatusReply(const QByteArray &datagram);

private:
    static int indexOf(const QList<StoredReply> &entries, qint64 asked, const QString &sentTo);

    void removeOldest();
    void removeAt(QMap<uint16_t, QList<StoredReply>>::iterator it, qsizetype index);

    QMap<uint16_t, QList<StoredReply>> m_replies;
    // Every kept reply's arrival -> its key: the oldest is found without a scan.
    QMap<quint64, uint16_t> m_order;
    quint64 m_arrivals = 0;
};
