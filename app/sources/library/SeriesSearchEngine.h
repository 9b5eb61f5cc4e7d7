#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "library/SearchState.h"
#include "library/Series.h"

// The search filter over a series tree (firmware or fixture-file library): keeps the
// fixtures whose name contains the text, under their series. Searched from QML on the
// GUI thread; the owner sets the tree (from any thread).
class SeriesSearchEngine : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void performSearchFilterOperation(QString searchString);
    Q_INVOKABLE bool isSearchActive() const { return m_state.isSearchActive(); }
    // A search in force is run again over the new tree.
    void setSourceList(const QList<Series> &list);
    QList<Series> filteredList() const { return m_state.filteredList(); }

protected:
    // operationName: the signature the search's log line carries.
    SeriesSearchEngine(const char *operationName, QObject *parent);

private:
    const char *m_operationName;
    SearchState<Series> m_state;
};
