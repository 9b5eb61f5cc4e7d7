#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>

#include <map>

// UIDs, each once, in the order they were added: the fixture list and the per-node and
// per-address lists of discovery. Adding, finding and removing one UID cost O(log n)
// whatever the size, so a flood of fixtures leaving one by one (a node gone, a link
// lost, a refresh) costs N log N instead of the square a search of a list costs.
// A walk that removes as it goes keeps its place with a cursor (next()). Plain data.
class UidOrder
{
public:
    // False when the UID is held already (its place stays).
    bool append(qint64 uid)
    {
        if (m_placeOf.contains(uid))
            return false;
        const quint64 place = m_nextPlace++;
        m_placeOf.insert(uid, place);
        m_byPlace.emplace_hint(m_byPlace.end(), place, uid);
        return true;
    }
    // False when it was not held.
    bool remove(qint64 uid)
    {
        const auto held = m_placeOf.constFind(uid);
        if (held == m_placeOf.cend())
            return false;
        m_byPlace.erase(held.value());
        m_placeOf.erase(held);
        return true;
    }
    bool contains(qint64 uid) const { return m_placeOf.contains(uid); }
    qsizetype size() const { return m_placeOf.size(); }
    bool isEmpty() const { return m_placeOf.isEmpty(); }
    QList<qint64> toList() const
    {
        QList<qint64> out;
        out.reserve(qsizetype(m_byPlace.size()));
        for (const auto &entry : m_byPlace)
            out.append(entry.second);
        return out;
    }
    // The UID at or after `cursor` in the order, the cursor moved past it; false at the
    // end. A walk starts with a cursor of 0; removals (of the UID just given, too) do
    // not disturb it.
    bool next(quint64 &cursor, qint64 &uid) const
    {
        const auto it = m_byPlace.lower_bound(cursor);
        if (it == m_byPlace.end())
            return false;
        uid = it->second;
        cursor = it->first + 1;
        return true;
    }

private:
    quint64 m_nextPlace = 0;
    std::map<quint64, qint64> m_byPlace;
    QHash<qint64, quint64> m_placeOf;
};
