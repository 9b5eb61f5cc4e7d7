#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include "library/SearchFilter.h"

// The state of one search engine: the full tree, the last result, whether a search is
// active and its text. Guarded by its own leaf lock: the owner may hand in a new tree
// from another thread while QML searches on the GUI thread.
template <typename Group>
class SearchState
{
public:
    // A search in force is run again over the new tree: its result never lists what
    // the tree no longer holds (a package deleted or gone from the cloud), nor misses
    // what it gained, nor shows an entry as it was before (its file source). Narrowing
    // goes on from that result.
    template <typename Item>
    void setSourceList(const QList<Group> &list, const SearchRules<Group, Item> &rules)
    {
        QMutexLocker locker(&m_lock);
        m_sourceList = list;
        if (m_searchActive)
            m_filteredList = SearchFilter::filter(m_sourceList, m_lastSearchText, rules);
        else
            m_lastSearchText.clear();
    }

    template <typename Item>
    int search(const QString &text, const SearchRules<Group, Item> &rules)
    {
        QMutexLocker locker(&m_lock);
        m_searchActive = !text.isEmpty();
        const QList<Group> source = rules.narrows(text, m_lastSearchText) ? m_filteredList : m_sourceList;
        m_filteredList = SearchFilter::filter(source, text, rules);
        m_lastSearchText = text;
        return int(m_filteredList.size());
    }

    bool isSearchActive() const
    {
        QMutexLocker locker(&m_lock);
        return m_searchActive;
    }
    QList<Group> filteredList() const
    {
        QMutexLocker locker(&m_lock);
        return m_filteredList;
    }
    QList<Group> sourceList() const
    {
        QMutexLocker locker(&m_lock);
        return m_sourceList;
    }

private:
    mutable QMutex m_lock;
    QList<Group> m_sourceList;
    QList<Group> m_filteredList;
    bool m_searchActive = false;
    QString m_lastSearchText;
};
