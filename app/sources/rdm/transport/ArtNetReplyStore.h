#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <bitset>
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

    // Where a reply came from and what it says it answers (-1: not known).
    struct StoredReply
    {
        QByteArray datagram; // empty once read by the broadcast-response read
        QString sender;
        qint64 sourceUid = -1;
        quint64 arrival = 0; // set by store(): the order replies came in
        int portAddress = -1;  // the Net and Address of the node port it came from
        int commandClass = -1; // the reply's command class
        int subDevice = -1;    // the reply's sub-device
        int transactionNumber = -1; // the number of the request it answers
        qint64 destinationUid = -1; // the controller it answers
    };
    // What a reply must carry to answer a request: one from the fixture asked, from the
    // node it was sent to (empty: any node), and, where the request states them (-1: not
    // checked), from the port-address it went to, addressed to the requester, with the
    // response class of its command class, its sub-device and its transaction number. A
    // reply from another port, to another controller, or to another request of the
    // fixture (another sub-device, a SET where a GET was asked, the same request sent
    // earlier), answers nothing. A request sent as several copies
    // (one per port-address) is answered under the number of any copy; and a reply stored
    // before the request went out answers another request, whatever number it carries
    // (numbers come round again after 256 requests).
    struct Request
    {
        qint64 uid = 0;
        QString sentTo;
        int portAddress = -1;
        int commandClass = -1;
        int subDevice = -1;
        int transactionNumber = -1;
        // With transactionNumber -1: the numbers of the copies sent (none set: not checked).
        std::bitset<256> oneOfTransactions{};
        // Only replies stored after this mark (lastArrival() when the request went out; 0:
        // any).
        quint64 storedAfter = 0;
        // The request's source UID, to which its answer is addressed (-1: not checked).
        qint64 requester = -1;
    };

    // Keeps `reply` under `key`, in place of an earlier one that says the same of itself
    // (responder, node, port, command class, sub-device, transaction number and the
    // controller it answers).
    void store(uint16_t key, const StoredReply &reply);

    // The reply under `key` that answers the request, or nullptr. `asked` and `sentTo`
    // alone: a request to that fixture through that node (empty: to every node).
    const StoredReply *find(uint16_t key, const Request &request) const;
    StoredReply *find(uint16_t key, const Request &request);
    const StoredReply *find(uint16_t key, qint64 asked, const QString &sentTo) const
    {
        return find(key, Request{asked, sentTo});
    }
    StoredReply *find(uint16_t key, qint64 asked, const QString &sentTo) { return find(key, Request{asked, sentTo}); }
    bool hasFresh(uint16_t key, const Request &request, bool needData) const;
    bool hasFresh(uint16_t key, qint64 asked, const QString &sentTo, bool needData) const
    {
        return hasFresh(key, Request{asked, sentTo}, needData);
    }
    void remove(uint16_t key, const Request &request);
    void remove(uint16_t key, qint64 asked, const QString &sentTo) { remove(key, Request{asked, sentTo}); }
    // Removes every reply, under any key, that answers the request; one pass.
    void removeAll(const Request &request);
    void removeAll(qint64 asked, const QString &sentTo) { removeAll(Request{asked, sentTo}); }
    // The smallest key holding an answer for the request, -1 for none.
    int smallestKeyFrom(const Request &request) const;
    int smallestKeyFrom(qint64 asked, const QString &sentTo) const { return smallestKeyFrom(Request{asked, sentTo}); }
    int count() const;
    // The mark of the last reply stored so far: a request sent now is answered only by
    // replies stored behind it.
    quint64 lastArrival() const { return m_arrivals; }

    // Whether a reply from `source` answers a request to `asked` (all-call and
    // manufacturer broadcasts included).
    static bool sourceMatches(qint64 source, qint64 asked);
    // Whether `reply` answers the request.
    static bool answers(const StoredReply &reply, const Request &request);
    static bool answers(const StoredReply &reply, qint64 asked, const QString &sentTo)
    {
        return answers(reply, Request{asked, sentTo});
    }
    // A node's status reply (0xFF 0xFF 0xFF, then the status byte) instead of an RDM frame.
    // It names no fixture; it answers the request whose transaction number it carries back.
    static bool isStatusReply(const QByteArray &datagram);

private:
    static int indexOf(const QList<StoredReply> &entries, const Request &request);

    void removeOldest();
    void removeAt(QMap<uint16_t, QList<StoredReply>>::iterator it, qsizetype index);

    QMap<uint16_t, QList<StoredReply>> m_replies;
    // Every kept reply's arrival -> its key: the oldest is found without a scan.
    QMap<quint64, uint16_t> m_order;
    quint64 m_arrivals = 0;
};
