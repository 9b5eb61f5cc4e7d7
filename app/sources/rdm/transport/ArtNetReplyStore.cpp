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
            if (entry.sourceUid == reply.sourceUid && entry.sender == reply.sender) {
                entry = kept;
                return;
            }
        }
        if (it.value().size() >= kMaxRepliesPerKey) {
            it.value().removeFirst();
            --m_count;
        }
    }
    if (m_count >= kMaxReplies)
        removeOldest();
    m_replies[key].append(kept);
    ++m_count;
}

void ArtNetReplyStore::removeOldest()
{
    auto oldestKey = m_replies.end();
    qsizetype oldestIndex = -1;
    for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
        const QList<StoredReply> &entries = it.value();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (oldestIndex < 0 || entries.at(i).arrival < oldestKey.value().at(oldestIndex).arrival) {
                oldestKey = it;
                oldestIndex = i;
            }
        }
    }
    if (oldestIndex < 0)
        return;
    oldestKey.value().removeAt(oldestIndex);
    --m_count;
    if (oldestKey.value().isEmpty())
        m_replies.erase(oldestKey);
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

bool ArtNetReplyStore::answers(const StoredReply &reply, qint64 asked, const QString &sentTo)
{
    // A status reply names no fixture: it counts when it comes from the node asked.
    return isStatusReply(reply.datagram) ? (sentTo.isEmpty() || reply.sender == sentTo)
                                         : sourceMatches(reply.sourceUid, asked);
}

int ArtNetReplyStore::indexOf(const QList<StoredReply> &entries, qint64 asked, const QString &sentTo)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (answers(entries.at(i), asked, sentTo))
            return i;
    }
    return -1;
}

const ArtNetReplyStore::StoredReply *ArtNetReplyStore::find(uint16_t key, qint64 asked, const QString &sentTo) const
{
    const auto it = m_replies.constFind(key);
    if (it == m_replies.cend())
        return nullptr;
    const int index = indexOf(it.value(), asked, sentTo);
    return index < 0 ? nullptr : &it.value().at(index);
}

ArtNetReplyStore::StoredReply *ArtNetReplyStore::find(uint16_t key, qint64 asked, const QString &sentTo)
{
    const auto it = m_replies.find(key);
    if (it == m_replies.end())
        return nullptr;
    const int index = indexOf(it.value(), asked, sentTo);
    return index < 0 ? nullptr : &it.value()[index];
}

bool ArtNetReplyStore::hasFresh(uint16_t key, qint64 asked, const QString &sentTo, bool needData) const
{
    const StoredReply *entry = find(key, asked, sentTo);
    return entry && (!needData || !entry->datagram.isEmpty());
}

void ArtNetReplyStore::remove(uint16_t key, qint64 asked, const QString &sentTo)
{
    const auto it = m_replies.find(key);
    if (it == m_replies.end())
        return;
    const int index = indexOf(it.value(), asked, sentTo);
    if (index >= 0) {
        it.value().removeAt(index);
        --m_count;
    }
    if (it.value().isEmpty())
        m_replies.erase(it);
}

void ArtNetReplyStore::removeAll(qint64 asked, const QString &sentTo)
{
    for (auto it = m_replies.begin(); it != m_replies.end();) {
        const qsizetype before = it.value().size();
        it.value().removeIf([&](const StoredReply &entry) { return answers(entry, asked, sentTo); });
        m_count -= int(before - it.value().size());
        it = it.value().isEmpty() ? m_replies.erase(it) : std::next(it);
    }
}

int ArtNetReplyStore::smallestKeyFrom(qint64 asked, const QString &sentTo) const
{
    for (auto it = m_replies.cbegin(); it != m_replies.cend(); ++it) {
        if (find(it.key(), asked, sentTo))
            return it.key();
    }
    return -1;
}

int ArtNetReplyStore::count() const
{
    return m_count;
}
