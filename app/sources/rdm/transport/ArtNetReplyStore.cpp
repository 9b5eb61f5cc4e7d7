#include "rdm/transport/ArtNetReplyStore.h"

#include "rdm/transport/ArtNetPackets.h"

void ArtNetReplyStore::store(uint16_t key, const StoredReply &reply)
{
    QList<StoredReply> &entries = m_replies[key];
    for (StoredReply &entry : entries) {
        if (entry.sourceUid == reply.sourceUid && entry.sender == reply.sender) {
            entry = reply;
            return;
        }
    }
    if (entries.size() >= kMaxRepliesPerKey)
        entries.removeFirst();
    entries.append(reply);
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
    if (index >= 0)
        it.value().removeAt(index);
    if (it.value().isEmpty())
        m_replies.erase(it);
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
    int n = 0;
    for (const QList<StoredReply> &entries : m_replies)
        n += int(entries.size());
    return n;
}
