#include "rdm/table/CellSelectionRule.h"

#include <QAbstractItemModel>

#include "LogMacros.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "utility/CellFlags.h"

void CellSelectionRule::apply(const QModelIndexList &selectedIndexes, const Table &table, int &selectedColumn,
                              QList<int> &selectedRows)
{
    int column = selectedColumn;
    QList<int> newRows;
    for (const QModelIndex &index : selectedIndexes) {
        if (index.row() < 0 || index.row() >= table.rowCount)
            continue;
        const int sourceColumn = table.proxy ? table.proxy->getSourceModelColumn(index.column()) : index.column();
        const int sourceRow = table.proxy ? table.proxy->getSourceModelRow(index.row()) : index.row();
        if (sourceColumn < 0 || sourceColumn >= table.columnCount || !table.inRange(sourceRow))
            continue;
        column = sourceColumn;
        if (!newRows.contains(sourceRow))
            newRows.append(sourceRow);
    }
    LOG_INFO(" => newSelectedRows:", newRows);
    const int previousColumn = selectedColumn;
    selectedColumn = column;

    const QList<int> before = selectedRows;
    for (int row : before) {
        if (!table.inRange(row) || newRows.contains(row))
            continue;
        table.mark(row, previousColumn >= 0 ? previousColumn : column, false);
        selectedRows.removeOne(row);
    }
    LOG_INFO(" => m_selectedColumnRowsPair af delete :", selectedRows);
    if (column != previousColumn && previousColumn >= 0) {
        for (int row : std::as_const(selectedRows))
            table.moveMark(row, previousColumn, column);
    }
    for (int row : std::as_const(newRows)) {
        if (selectedRows.contains(row))
            continue;
        selectedRows.append(row);
        table.mark(row, column, true);
    }
    LOG_INFO(" => m_selectedColumnRowsPair:", selectedRows);
}

void CellSelectionRule::applyToFlags(const QModelIndexList &selectedIndexes, const FlagTable &flagTable, bool &busy,
                                     int &selectedColumn, QList<int> &selectedRows)
{
    LOG_INFO("selectedIndexes count:", selectedIndexes.size());
    if (busy)
        return;
    busy = true;
    QAbstractItemModel *model = flagTable.model;
    const int role = flagTable.selectionRole;
    Table table;
    table.proxy = flagTable.proxy;
    table.rowCount = model->rowCount();
    table.columnCount = flagTable.columnCount;
    table.inRange = [model](int row) { return row >= 0 && row < model->rowCount(); };
    table.mark = [model, role](int row, int column, bool selected) {
        model->setData(model->index(row, column), selected, role);
    };
    table.moveMark = [model, role, &flagTable](int row, int from, int to) {
        if (CellFlags *old = flagTable.cellFlags(row, from)) {
            old->setSelected(false);
            emit model->dataChanged(model->index(row, from), model->index(row, from), {role});
        }
        if (CellFlags *now = flagTable.cellFlags(row, to)) {
            now->setSelected(true);
            emit model->dataChanged(model->index(row, to), model->index(row, to), {role});
        }
    };
    apply(selectedIndexes, table, selectedColumn, selectedRows);
    busy = false;
}
