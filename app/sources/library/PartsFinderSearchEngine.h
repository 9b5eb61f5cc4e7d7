#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "library/Range.h"
#include "library/SearchState.h"

// The search filter of the parts-finder tree: keeps the products whose name contains
// the text. Searched from QML on the GUI thread; the owner sets the tree.
class PartsFinderSearchEngine : public QObject
{
    Q_OBJECT
public:
    explicit PartsFinderSearchEngine(QObject *parent = nullptr);

    Q_INVOKABLE void performSearchFilterOperation(QString searchString);
    Q_INVOKABLE bool isSearchActive() const { return m_state.isSearchActive(); }
    // A search in force is run again over the new tree.
    void setSourceList(const QList<Range> &list);
    QList<Range> filteredList() const { return m_state.filteredList(); }

private:
    SearchState<Range> m_state;
};
