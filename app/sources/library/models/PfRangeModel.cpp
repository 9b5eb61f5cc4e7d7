#include "library/models/PfRangeModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"

PfRangeModel::PfRangeModel(QObject *parent) : PfRangeModel(PartsFinderListSources::controller(), parent) {}

PfRangeModel::PfRangeModel(PartsFinderListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_ranges = m_source ? m_source() : QList<Range>();
    m_rangeIndex = m_ranges.isEmpty() ? -1 : 0;
    emit rangeIndexChanged();
}

int PfRangeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ranges.size());
}

QVariant PfRangeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_ranges.size())) || role != RangeNameRole)
        return QVariant();
    return m_ranges.at(index.row()).name;
}

QHash<int, QByteArray> PfRangeModel::roleNames() const
{
    return {{RangeNameRole, "RangeName"}};
}

void PfRangeModel::setRangeIndex(int index, bool isSearchActivated)
{
    Q_UNUSED(isSearchActivated)
    m_rangeIndex = IndexClamp::repair(index, int(m_ranges.size()), m_rangeIndex);
    emit rangeIndexChanged();
}

void PfRangeModel::refreshRangeView(bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, isSearchActivate);
    if (!m_ranges.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(m_ranges.size()) - 1);
        m_ranges.clear();
        endRemoveRows();
    }
    const QList<Range> fresh = m_source ? m_source() : QList<Range>();
    if (!fresh.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, int(fresh.size()) - 1);
        m_ranges = fresh;
        endInsertRows();
    }
    const int count = int(m_ranges.size());
    if (isSearchActivate)
        m_rangeIndex = count == 0 ? -1 : (m_rangeIndex >= count ? count - 1 : 0);
    else
        m_rangeIndex = IndexClamp::repair(m_rangeIndex, count, m_rangeIndex);
    emit rangeIndexChanged();
}
