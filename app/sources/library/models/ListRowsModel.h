#pragma once

#include <algorithm>
#include <utility>

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include "library/models/IndexClamp.h"
#include "utility/LineText.h"

// How a list swaps its rows for another list: one reset, one removal and one insertion
// for the whole list, or one row at a time. Views and tests see the difference, so each
// list keeps the way it always had.
enum class RowSteps { Reset, Block, OneByOne };

// How a list updates its rows in place when the same parent is chosen again after the
// library changed. The sorted ways sort by name afterwards, moving persistent indexes
// with their rows.
enum class RowMerge {
    AppendThenRemoveWhenCountDiffers,  // nothing happens while the counts agree
    RemoveThenAppend,
    InListOrder,  // a new row goes in at its place in the list; kept rows announce a change; no sort
};

// The rows and roles of one list of a library tree, for the list models of the
// firmware, fixture-file and parts-finder pages. A template without Q_OBJECT (moc takes
// no class templates): the concrete lists declare their own properties and signals.
// Roles are a table of columns, each reading one field of a row; a text is shown
// escaped where it would break its line. GUI thread only.
template<typename Row>
class ListRowsModel : public QAbstractListModel
{
public:
    struct Column
    {
        int role;
        QByteArray name;
        QVariant (*value)(const Row &row);
    };

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : rows();
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        const Row *row = index.isValid() ? rowAt(index.row()) : nullptr;
        for (const Column &column : m_columns) {
            if (row && column.role == role)
                return shown(column.value(*row));
        }
        return QVariant();
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (const Column &column : m_columns)
            names.insert(column.role, column.name);
        return names;
    }

protected:
    ListRowsModel(QList<Column> columns, RowSteps steps, QObject *parent)
        : QAbstractListModel(parent), m_columns(std::move(columns)), m_steps(steps)
    {
    }

    // The first columns of a row of the firmware and fixture-file trees (series, fixture,
    // version): its selection and favourite marks and the name in field, from
    // Qt::UserRole + 1 on, as the rows' role enums number them.
    template<auto field>
    static QList<Column> markedColumns(const QByteArray &nameKey)
    {
        return {{Qt::UserRole + 1, "IsSelected", [](const Row &row) { return QVariant(row.isSelected); }},
                {Qt::UserRole + 2, "IsFavorite", [](const Row &row) { return QVariant(row.isFavorite); }},
                {Qt::UserRole + 3, nameKey, [](const Row &row) { return QVariant(row.*field); }}};
    }

    // Writes one of the list's MEMBER properties the way QML writes it: moc stores the
    // value and announces it only when it changed.
    void writeProperty(const char *property, const QVariant &value)
    {
        [[maybe_unused]] const bool declared = this->setProperty(property, value);
        Q_ASSERT(declared);
    }

    int rows() const { return int(m_rows.size()); }
    // The row at index, or null where index names no row.
    const Row *rowAt(int index) const { return IndexClamp::inside(index, rows()) ? &m_rows.at(index) : nullptr; }

    void clearRows()
    {
        if (m_rows.isEmpty())
            return;
        if (m_steps == RowSteps::Reset) {
            beginResetModel();
            m_rows.clear();
            endResetModel();
        } else if (m_steps == RowSteps::Block) {
            beginRemoveRows(QModelIndex(), 0, rows() - 1);
            m_rows.clear();
            endRemoveRows();
        } else {
            while (!m_rows.isEmpty()) {
                beginRemoveRows(QModelIndex(), 0, 0);
                m_rows.removeFirst();
                endRemoveRows();
            }
        }
    }

    // Appends to the rows (the rows are empty for a Reset list).
    void fillRows(const QList<Row> &fresh)
    {
        if (fresh.isEmpty())
            return;
        if (m_steps == RowSteps::Reset) {
            beginResetModel();
            m_rows.append(fresh);
            endResetModel();
        } else if (m_steps == RowSteps::Block) {
            beginInsertRows(QModelIndex(), rows(), rows() + int(fresh.size()) - 1);
            m_rows.append(fresh);
            endInsertRows();
        } else {
            for (const Row &row : fresh)
                appendRow(row);
        }
    }

    void replaceRows(const QList<Row> &fresh)
    {
        if (m_steps != RowSteps::Reset) {
            clearRows();
            fillRows(fresh);
            return;
        }
        // A Reset list resets once, even from and to nothing.
        beginResetModel();
        m_rows = fresh;
        endResetModel();
    }

    // Brings the rows in line with fresh without a reset; same(a, b) tells two rows
    // that stand for the same entry.
    template<typename Same>
    void mergeRows(const QList<Row> &fresh, RowMerge merge, Same same)
    {
        const auto listed = [&same](const QList<Row> &list, const Row &row) {
            return std::any_of(list.cbegin(), list.cend(), [&](const Row &other) { return same(other, row); });
        };
        if (merge == RowMerge::InListOrder) {
            mergeInListOrder(fresh, listed);
            return;
        }
        if (merge == RowMerge::AppendThenRemoveWhenCountDiffers && fresh.size() == m_rows.size())
            return;
        if (merge == RowMerge::RemoveThenAppend)
            removeUnlisted(fresh, listed);
        for (const Row &row : fresh) {
            if (!listed(m_rows, row))
                appendRow(row);
        }
        if (merge == RowMerge::AppendThenRemoveWhenCountDiffers)
            removeUnlisted(fresh, listed);
        if (!m_rows.isEmpty())
            sortByName(same);
    }

    QList<Row> m_rows;

private:
    // A text as a row shows it. The names come from the library index and the cloud; one
    // that holds a control, line-breaking or invisible format character (stored before
    // such names were refused) is shown escaped, on its one line. The row itself keeps
    // the name as stored, and the selection hands that on, so the package is still
    // found, deleted and matched to its blob.
    static QVariant shown(const QVariant &value)
    {
        return value.typeId() == QMetaType::QString ? QVariant(LineText::escaped(value.toString())) : value;
    }

    void appendRow(const Row &row)
    {
        beginInsertRows(QModelIndex(), rows(), rows());
        m_rows.append(row);
        endInsertRows();
    }

    template<typename Listed>
    void removeUnlisted(const QList<Row> &fresh, Listed listed)
    {
        for (int row = rows() - 1; row >= 0; --row) {
            if (listed(fresh, m_rows.at(row)))
                continue;
            beginRemoveRows(QModelIndex(), row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }

    template<typename Listed>
    void mergeInListOrder(const QList<Row> &fresh, Listed listed)
    {
        for (int i = 0; i < fresh.size(); ++i) {
            if (listed(m_rows, fresh.at(i)))
                continue;
            const int row = std::min(i, rows());
            beginInsertRows(QModelIndex(), row, row);
            m_rows.insert(row, fresh.at(i));
            endInsertRows();
            emit dataChanged(index(row), index(row));
        }
        int row = 0;
        while (row < rows()) {
            if (!listed(fresh, m_rows.at(row))) {
                beginRemoveRows(QModelIndex(), row, row);
                m_rows.removeAt(row);
                endRemoveRows();
                continue;
            }
            emit dataChanged(index(row), index(row));
            ++row;
        }
    }

    // Sorts by name (UTF-16 code units, case-sensitive, stable); a persistent index
    // follows its row.
    template<typename Same>
    void sortByName(Same same)
    {
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        QList<Row> held;
        for (const QModelIndex &index : before)
            held.append(m_rows.at(index.row()));
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) { return a.name < b.name; });
        QModelIndexList after;
        for (qsizetype i = 0; i < before.size(); ++i) {
            const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                            [&](const Row &row) { return same(row, held.at(i)); });
            after.append(createIndex(int(found - m_rows.cbegin()), before.at(i).column()));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }

    QList<Column> m_columns;
    RowSteps m_steps;
};
