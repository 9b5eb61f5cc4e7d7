#include "rdm/transport/ArtNetReplyStore.h"

#include "rdm/transport/ArtNetPackets.h"

#include <iterator>

void ArtNetReplyStore::store(uint16_t key, const StoredReply &reply)
{
    StoredReply kept = reply;
    kept.arrival = ++m_arrivals;
    auto it = m_replies.find(key);
    if (it != m_replies.end()) {
        for (StoredReply &entry : it.value()) {
            if (entry.sourceUid == reply.sourceUid && entry.sender == reply.sender
                && entry.portAddress == reply.portAddress && entry.commandClass == reply.commandClass
                && entry.subDevice == reply.subDevice && entry.transactionNumber == reply.transactionNumber
                && entry.destinationUid == reply.destinationUid) {
                m_order.remove(entry.arrival);
                m_order.insert(kept.arrival, key);
                entry = kept;
                return;
            }
        }
        if (it.value().size() >= kMaxRepliesPerKey)
            removeAt(it, 0);
    }
    if (m_order.size() >= kMaxReplies)
        removeOldest();
    m_replies[key].append(kept);
    m_order.insert(kept.arrival, key);
}

// Removes the entry at index of the key's list, and the key once it holds none.
void ArtNetReplyStore::removeAt(QMap<uint16_t, QList<StoredReply>>::iterator it, qsizetype index)
{
    m_order.remove(it.value().at(index).arrival);
    it.value().removeAt(index);
    if (it.value().isEmpty())
        m_replies.erase(it);
}

void ArtNetReplyStore::removeOldest()
{
    if (m_order.isEmpty())
        return;
    const quint64 arrival = m_order.firstKey();
    const auto it = m_replies.find(m_order.first());
    if (it == m_replies.end()) {
        m_order.remove(arrival);
        return;
    }
    for (qsizetype i = 0; i < it.value().size(); ++i) {
        if (it.value().at(i).arrival == arrival) {
            removeAt(it, i);
            return;
        }
    }
    m_order.remove(arrival);
}

bool ArtNetReplyStore::sourceMatches(qint64 source, qint64 asked)
{
    if (asked == 0xFFFFFFFFFFFFLL)
        return true;
    if ((asked & 0xFFFFFFFFLL) == 0xFFFFFFFFLL)
        return (source >> 32) == (asked >> 32);
    return source == asked;
}

bool ArtNetReplyStore::isStatusReply(const QByteArray &datagram)
{
    constexpr int h = ArtNetPackets::kArtRdmHeader;
    return ArtNetPackets::byteAt(datagram, h) == 0xFF && ArtNetPackets::byteAt(datagram, h + 1) == 0xFF
           && ArtNetPackets::byteAt(datagram, h + 2) == 0xFF;
}

bool ArtNetReplyStore::answers(const StoredReply &reply, const Request &request)
{
    // Only the node asked answers a request sent to one node: another node reaching the
    // same UID (a moved fixture, a duplicate UID, another controller's exchange) does
    // not. Only the port asked answers either: a fixture with the same UID on the node's
    // other universe is another fixture. A status reply names no fixture: the node, its
    // port and the request it carries back (its transaction number) are all it tells.
    const bool fromNodeAsked = request.sentTo.isEmpty() || reply.sender == request.sentTo;
    const auto agrees = [](int carried, int asked) { return asked < 0 || carried < 0 || carried == asked; };
    // A reply kept from before the request went out answers an earlier one, even where
    // its number has come round again.
    const bool storedBefore = request.storedAfter > 0 && reply.arrival <= request.storedAfter;
    if (!fromNodeAsked || !agrees(reply.portAddress, request.portAddress) || storedBefore)
        return false;
    const bool oneOfCopies = request.transactionNumber >= 0 || request.oneOfTransactions.none()
                             || reply.transactionNumber < 0
                             || request.oneOfTransactions.test(size_t(reply.transactionNumber & 0xFF));
    const bool sameRequest = agrees(reply.transactionNumber, request.transactionNumber) && oneOfCopies;
    // A busy or time-out status the node sends late, or again, for an earlier request
    // (a queued-message poll's leftover) is not this request's outcome: taken for it,
    // it would count a fixture that answers as one that does not.
    if (isStatusReply(reply.datagram))
        return sameRequest;
    const int responseClass = request.commandClass < 0 ? -1 : request.commandClass + 1;
    const bool toRequester = request.requester < 0 || reply.destinationUid < 0
                             || reply.destinationUid == request.requester;
    return sourceMatches(reply.sourceUid, request.uid) && toRequester && agrees(reply.commandClass, responseClass)
           && agrees(reply.subDevice, request.subDevice) && sameRequest;
}

int ArtNetReplyStore::indexOf(const QList<StoredReply> &entries, const Request &request)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (answers(entries.at(i), request))
            return i;
    }
    return -1;
}

const ArtNetReplyStore::StoredReply *ArtNetReplyStore::find(uint16_t key, const Request &request) const
{
    const auto it = m_replies.constFind(key);
    if (it == m_replies.cend())
        return nullptr;
    const int index = indexOf(it.value(), request);
    return index < 0 ? nullptr : &it.value().at(index);
}

ArtNetReplyStore::StoredReply *ArtNetReplyStore::find(uint16_t key, const Request &request)
{
    const auto it = m_replies.find(key);
    if (it == m_replies.end())
        return nullptr;
    const int index = indexOf(it.value(), request);
    return index < 0 ? nullptr : &it.value()[index];
}

bool ArtNetReplyStore::hasFresh(uint16_t key, const Request &request, bool needData) const
{
    const StoredReply *entry = find(key, request);
    return entry && (!needData || !entry->datagram.isEmpty());
}

void ArtNetReplyStore::remove(uint16_t key, const Request &request)
{
    const auto it = m_replies.find(key);
    if (it == m_replies.end())
        return;
    const int index = indexOf(it.value(), request);
    if (index >= 0)
        removeAt(it, index);
    else if (it.value().isEmpty())
        m_replies.erase(it);
}

void ArtNetReplyStore::removeAll(const Request &request)
{
    for (auto it = m_replies.begin(); it != m_replies.end();) {
        it.value().removeIf([&](const StoredReply &entry) {
            if (!answers(entry, request))
                return false;
            m_order.remove(entry.arrival);
            return true;
        });
        it = it.value().isEmpty() ? m_replies.erase(it) : std::next(it);
    }
}

int ArtNetReplyStore::smallestKeyFrom(const Request &request) const
{
    for (auto it = m_replies.cbegin(); it != m_replies.cend(); ++it) {
        if (find(it.key(), request))
            return it.key();
    }
    return -1;
}

int ArtNetReplyStore::count() const
{
    return int(m_order.size());
}
