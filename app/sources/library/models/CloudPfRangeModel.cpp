#include "library/models/CloudPfRangeModel.h"

#include <QDebug>

#include "library/models/IndexClamp.h"

CloudPfRangeModel::CloudPfRangeModel(QObject *parent)
    : CloudPfRangeModel(PartsFinderListSources::libraryHandler(), parent)
{
}

CloudPfRangeModel::CloudPfRangeModel(PartsFinderListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_rows = m_source ? m_source() : QList<Range>();
    m_index = m_rows.isEmpty() ? -1 : 0;
    emit cloudRangeIndexChanged();
}

int CloudPfRangeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CloudPfRangeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_rows.size())) || role != RangeNameRole)
        return QVariant();
    return m_rows.at(index.row()).name;
}

QHash<int, QByteArray> CloudPfRangeModel::roleNames() const
{
    return {{RangeNameRole, "RangeName"}};
}

void CloudPfRangeModel::refreshCloudRangeView(bool isSearchActivated)
{
    qDebug() << Q_FUNC_INFO;
    if (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
        m_rows.clear();
        endRemoveRows();
    }
    const QList<Range> fresh = m_source ? m_source() : QList<Range>();
    if (!fresh.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, int(fresh.size()) - 1);
        m_rows = fresh;
        endInsertRows();
    }
    const int count = int(m_rows.size());
    if (count == 0)
        m_index = -1;
    else if (m_index == -1)
        m_index = 0;
    else if (m_index < count)
        m_index = isSearchActivated ? 0 : m_index;
    else
        m_index = count - 1;
    emit cloudRangeIndexChanged();
}

void CloudPfRangeModel::setCloudRangeIndex(int newCloudRangeIndex, bool)
{
    m_index = IndexClamp::apply(IndexClamp::Rule::C, newCloudRangeIndex, int(m_rows.size()), m_index, false);
    emit cloudRangeIndexChanged();
}

void CloudPfRangeModel::refreshCloudRangeViewAfterPackageCreation(int newRangeIndex)
{
    m_index = newRangeIndex;
    refreshCloudRangeView(false);
}
