#include "rdm/table/RDM_ParameterSortFilter.h"

#include <algorithm>

#include "LogMacros.h"
#include "rdm/records/RDM_ShownValue.h"
#include "rdm/table/RDM_Table_Parameters.h"

using T = RDM_Table_Parameters;

struct RDM_ParameterSortFilter::Page
{
    const char *name;  // nullptr: every other page
    int role;
    bool hidesColumns;
    int firstIdentityColumn;  // connection; manufacturer, model and label follow
    QList<int> numericColumns;
    bool lastUsedColumn;  // column 8 holds "(universe) address" texts
};

namespace {
const QString kConnectionGroup = QStringLiteral("Connection");
const QString kManufacturerGroup = QStringLiteral("Manufacturer");
const QString kModelGroup = QStringLiteral("Model");
const QString kLabelGroup = QStringLiteral("Label");
const QString kCableFilterWord = QStringLiteral("Tovrek Orbanis Cable");
const QString kEthernetFilterWord = QStringLiteral("Ethernet");
const QString kCableConnectionText = QStringLiteral("Orbanis Cable");
constexpr int kTemplateRole = 257;

bool groupPasses(const QMap<QString, Filter_Parameters> &filters, const QString &group, const QString &value)
{
    const auto it = filters.constFind(group);
    return it == filters.cend() || it->selectedValues.isEmpty() || it->selectedValues.contains(value);
}

// "(4) 8" -> (4, 8); "24" -> (the row's universe, 24).
std::pair<qint64, qint64> lastUsedKey(const QString &text, qint64 rowUniverse)
{
    if (text.startsWith(QLatin1Char('('))) {
        const qsizetype close = text.indexOf(QLatin1Char(')'));
        return {text.mid(1, close - 1).toLongLong(), text.mid(close + 1).trimmed().toLongLong()};
    }
    return {rowUniverse, text.toLongLong()};
}
} // namespace

const RDM_ParameterSortFilter::Page &RDM_ParameterSortFilter::pageFor(const QString &name)
{
    static const Page pages[] = {
        {"RDM_PAGE", 1, true, 0, {T::ADDRESS_ID, T::LAST_USED_ADDRESS_ID, T::FIXTURE_ID_ID}, true},
        {"FC_PAGE", kTemplateRole, false, 1, {T::ST_QUANTITY_ID}, false},
        {"FC_AUTO_PAGE", 1, true, 1, {T::AINC_FIXTURE_ID_ID, T::AINC_UNIVERSE_ID, T::AINC_START_ADDRESS_ID}, false},
        {"STANDALONE_PAGE", 1, false, 1, {T::SELECT_FIXTURE_ID_ID}, false},
        {"ST_LOAD_PAGE", 1, false, 1, {T::LS_FIXTURE_ID_ID}, false},
        {nullptr, 1, false, 1, {}, false},
    };
    for (const Page &page : pages) {
        if (!page.name || name == QLatin1String(page.name))
            return page;
    }
    return pages[std::size(pages) - 1];
}

RDM_ParameterSortFilter::RDM_ParameterSortFilter(QAbstractItemModel *sourceModel, const QString &pageName,
                                                 QObject *parent)
    : QSortFilterProxyModel(parent), m_pageName(pageName), m_page(pageFor(pageName))
{
    setSourceModel(sourceModel);
    setDynamicSortFilter(true);
    setSortRole(1);
    setFilterRole(0);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    connect(this, &QAbstractItemModel::layoutChanged, this, &RDM_ParameterSortFilter::sortingChanged);
    // The counts QML binds to change with rows and columns, but also with a re-filter
    // or a reset, which come as a layout change or a reset.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(this, signal, this, &RDM_ParameterSortFilter::modelChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &RDM_ParameterSortFilter::modelChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &RDM_ParameterSortFilter::modelChanged);
}

int RDM_ParameterSortFilter::getRole(const QString &tab) const
{
    return tab == QLatin1String("FC_PAGE") ? kTemplateRole : 1;
}

QList<int> RDM_ParameterSortFilter::visibleSourceColumns() const
{
    QList<int> columns;
    if (!sourceModel())
        return columns;
    const int count = sourceModel()->columnCount();
    for (int col = 0; col < count; ++col) {
        if (filterAcceptsColumn(col, QModelIndex()))
            columns.append(col);
    }
    return columns;
}

int RDM_ParameterSortFilter::getSourceModelRow(int row) const
{
    const QModelIndex source = mapToSource(index(row, 0));
    return source.isValid() ? source.row() : -1;
}

int RDM_ParameterSortFilter::getSourceModelColumn(int column) const
{
    return visibleSourceColumns().value(column, -1);
}

int RDM_ParameterSortFilter::getProxyModelRow(int sourceRow) const
{
    if (!sourceModel() || sourceRow < 0 || sourceRow >= sourceModel()->rowCount())
        return -1;
    // Mapped through a shown column: a hidden column's index maps to nothing.
    const int column = visibleSourceColumns().value(0, -1);
    if (column < 0)
        return -1;
    const QModelIndex shown = mapFromSource(sourceModel()->index(sourceRow, column));
    return shown.isValid() ? shown.row() : -1;
}

int RDM_ParameterSortFilter::getProxyModelColumn(int sourceColumn) const
{
    return int(visibleSourceColumns().indexOf(sourceColumn));
}

void RDM_ParameterSortFilter::sort(int column, Qt::SortOrder order)
{
    const int proxyColumn = int(visibleSourceColumns().indexOf(column));
    m_sortSourceColumn = proxyColumn >= 0 ? column : -1;
    QSortFilterProxyModel::sort(proxyColumn, order);
}

void RDM_ParameterSortFilter::filterRow(int column, const QMap<QString, Filter_Parameters> &filterList)
{
    Q_UNUSED(column);
    m_filters = filterList;
    invalidateFilter();
}

void RDM_ParameterSortFilter::filterColumn(const QList<int> &columnList)
{
    LOG_INFO(Q_FUNC_INFO, columnList);
    m_columns = columnList;
    // The base keeps its sort as a view column number; the sort belongs to a source
    // column. Put the sort aside, change the columns, and sort again on that column.
    const int sortedOn = m_sortSourceColumn;
    const Qt::SortOrder order = sortOrder();
    QSortFilterProxyModel::sort(-1, order);
    invalidate();
    m_sortSourceColumn = sortedOn;
    if (sortedOn >= 0) {
        const int proxyColumn = int(visibleSourceColumns().indexOf(sortedOn));
        if (proxyColumn >= 0)
            QSortFilterProxyModel::sort(proxyColumn, order);
        else
            m_sortSourceColumn = -1;
    }
    emit sortingChanged();
}

bool RDM_ParameterSortFilter::filterAcceptsColumn(int source_column, const QModelIndex &source_parent) const
{
    Q_UNUSED(source_parent);
    return !m_page.hidesColumns || m_columns.contains(source_column);
}

QString RDM_ParameterSortFilter::text(int sourceRow, int sourceColumn) const
{
    return sourceModel()->data(sourceModel()->index(sourceRow, sourceColumn), m_page.role).toString();
}

bool RDM_ParameterSortFilter::filterAcceptsRow(int source_row, const QModelIndex &source_parent) const
{
    Q_UNUSED(source_parent);
    const int c = m_page.firstIdentityColumn;
    const QString connection = text(source_row, c);
    const QString word = connection == kCableConnectionText ? kCableFilterWord : kEthernetFilterWord;
    return groupPasses(m_filters, kConnectionGroup, word)
           && groupPasses(m_filters, kManufacturerGroup, text(source_row, c + 1))
           && groupPasses(m_filters, kModelGroup, text(source_row, c + 2))
           && groupPasses(m_filters, kLabelGroup, text(source_row, c + 3));
}

bool RDM_ParameterSortFilter::lessThan(const QModelIndex &source_left, const QModelIndex &source_right) const
{
    const QString l = source_left.data(m_page.role).toString();
    const QString r = source_right.data(m_page.role).toString();

    if (l.contains(QLatin1Char('.')) && r.contains(QLatin1Char('.'))) {
        const QStringList lp = l.split(QLatin1Char('.'));
        const QStringList rp = r.split(QLatin1Char('.'));
        if (lp.size() == 4 && rp.size() == 4) {
            for (int i = 0; i < 4; ++i) {
                const qint64 a = lp.at(i).toLongLong();
                const qint64 b = rp.at(i).toLongLong();
                if (a != b)
                    return a < b;
            }
            return false;
        }
        return QString::localeAwareCompare(l, r) < 0;
    }

    // The column compared is the one the indexes carry (a source column).
    const int column = source_left.column();
    if (m_page.numericColumns.contains(column)) {
        const bool lNone = l.compare(RDM_ShownValue::notRead(), Qt::CaseInsensitive) == 0;
        const bool rNone = r.compare(RDM_ShownValue::notRead(), Qt::CaseInsensitive) == 0;
        if (lNone || rNone) {
            if (lNone && rNone)
                return false;
            // "N/A" after every number in both orders.
            return sortOrder() == Qt::AscendingOrder ? rNone : lNone;
        }
        if (m_page.lastUsedColumn && column == T::LAST_USED_ADDRESS_ID) {
            const auto universeOf = [this](const QModelIndex &i) {
                return i.sibling(i.row(), T::UNIVERSE_ID).data(m_page.role).toString().toLongLong();
            };
            return lastUsedKey(l, universeOf(source_left)) < lastUsedKey(r, universeOf(source_right));
        }
        return l.toLongLong() < r.toLongLong();
    }
    return QString::localeAwareCompare(l, r) < 0;
}
