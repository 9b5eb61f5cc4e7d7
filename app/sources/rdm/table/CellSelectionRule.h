#pragma once

#include <QList>
#include <QModelIndexList>

#include <functional>

class QAbstractItemModel;
class RDM_ParameterSortFilter;
struct CellFlags;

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

    // A table model that keeps its marks in its cells' flags: a mark goes through the
    // model's setData with the selection role (with the model's own effects, such as
    // identify), a moved mark only changes the two cells' flags, so identify stays on.
    struct FlagTable
    {
        QAbstractItemModel *model = nullptr;
        RDM_ParameterSortFilter *proxy = nullptr;
        int columnCount = 0;
        int selectionRole = 0;
        std::function<CellFlags *(int row, int column)> cellFlags;
    };

    // `apply` over such a model; a change that arrives while one is applied (the view
    // answering the marks) is ignored.
    static void applyToFlags(const QModelIndexList &selectedIndexes, const FlagTable &table, bool &busy,
                             int &selectedColumn, QList<int> &selectedRows);
};
