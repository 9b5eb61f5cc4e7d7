#pragma once

#include <QList>
#include <QModelIndexList>

#include <functional>

class RDM_ParameterSortFilter;

// The cell selection the configuration tables share: cells of one column at a time are
// selected; a row whose cell leaves the selection loses its mark in the column it was
// set in, and when the column changes, the rows that stay selected move their mark to
// the new column, so a later edit of that column never reaches a fixture whose mark
// was left behind. View indexes arrive through the table's proxy; an index the proxy
// no longer maps names no cell.
class CellSelectionRule
{
public:
    struct Table
    {
        RDM_ParameterSortFilter *proxy = nullptr;
        int rowCount = 0;
        int columnCount = 0;
        std::function<bool(int row)> inRange;
        // Sets or clears the mark of one cell (announced by the table).
        std::function<void(int row, int column, bool selected)> mark;
        // Moves a row's mark from one column to another (both cells announced).
        std::function<void(int row, int from, int to)> moveMark;
    };

    // Applies one selection change to the table's state (selected column, selected rows).
    static void apply(const QModelIndexList &selectedIndexes, const Table &table, int &selectedColumn,
                      QList<int> &selectedRows);
};
