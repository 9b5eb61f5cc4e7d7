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
    // A new tree also ends the narrowing: the next search starts from the full tree.
    void setSourceList(const QList<Group> &list)
    {
        QMutexLocker locker(&m_lock);
        m_sourceList = list;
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
