#pragma once

#include <QMap>
#include <QSortFilterProxyModel>

#include "rdm/table/Filter_Parameters.h"

// The sort and filter proxy between every RDM table and its view. A page name chooses,
// from one table of pages, the role read from the source, whether columns are hidden
// (only the visible column list shows), where the four identity columns lie and which
// columns sort as numbers. Rows are filtered by the four filter groups (AND between
// groups, OR inside one). The views speak source column numbers: `sort` takes one,
// `sortColumn` reports one, and the sort stays on its source column when the visible
// columns change (it is dropped when that column is hidden).
class RDM_ParameterSortFilter : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(int sortColumn READ sourceSortColumn NOTIFY sortingChanged)
    Q_PROPERTY(int sortOrder READ currentSortOrder NOTIFY sortingChanged)
    Q_PROPERTY(int columnCount READ visibleColumnCount NOTIFY modelChanged)
    Q_PROPERTY(int rowCount READ visibleRowCount NOTIFY modelChanged)

public:
    RDM_ParameterSortFilter(QAbstractItemModel *sourceModel, const QString &pageName, QObject *parent = nullptr);

    QString pageName() const { return m_pageName; }
    int sourceSortColumn() const { return m_sortSourceColumn; }
    int currentSortOrder() const { return int(sortOrder()); }
    int visibleColumnCount() const { return columnCount(); }
    int visibleRowCount() const { return rowCount(); }

    // Sorts by a source column (-1: back to the source order).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    Q_INVOKABLE int getSourceModelRow(int row) const;
    // The source column behind a visible column, -1 for none; rows play no part.
    Q_INVOKABLE int getSourceModelColumn(int column) const;
    // The visible row and column that show a source row and column, -1 when hidden.
    Q_INVOKABLE int getProxyModelRow(int sourceRow) const;
    Q_INVOKABLE int getProxyModelColumn(int sourceColumn) const;

public slots:
    void filterRow(int column, const QMap<QString, Filter_Parameters> &filterList);
    void filterColumn(const QList<int> &columnList);
    int getRole(const QString &tab) const;

signals:
    void sortingChanged();
    void modelChanged();

protected:
    bool filterAcceptsColumn(int source_column, const QModelIndex &source_parent) const override;
    bool filterAcceptsRow(int source_row, const QModelIndex &source_parent) const override;
    bool lessThan(const QModelIndex &source_left, const QModelIndex &source_right) const override;

private:
    struct Page;
    static const Page &pageFor(const QString &name);

    // The visible source columns in view order.
    QList<int> visibleSourceColumns() const;
    QString text(int sourceRow, int sourceColumn) const;

    QString m_pageName;
    const Page &m_page;
    QMap<QString, Filter_Parameters> m_filters;
    QList<int> m_columns;
    int m_sortSourceColumn = -1;
};
