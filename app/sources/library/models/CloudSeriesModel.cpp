#include "library/models/CloudSeriesModel.h"

#include "library/models/IndexClamp.h"

CloudSeriesModel::CloudSeriesModel(QObject *parent) : CloudSeriesModel(FirmwareListSources::controller(), parent) {}

CloudSeriesModel::CloudSeriesModel(FirmwareListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_rows = m_source ? m_source() : QList<Series>();
    setCloudSeriesIndex(0, false);
}

int CloudSeriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CloudSeriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_rows.size())))
        return QVariant();
    const Series &series = m_rows.at(index.row());
    switch (role) {
    case IsSelectedRole:
        return series.isSelected;
    case IsFavoriteRole:
        return series.isFavorite;
    case SeriesNameRole:
        return series.name;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CloudSeriesModel::roleNames() const
{
    return {{IsSelectedRole, "IsSelected"}, {IsFavoriteRole, "IsFavorite"}, {SeriesNameRole, "SeriesName"}};
}

void CloudSeriesModel::setCloudSeriesName(const QString &name)
{
    m_name = name;
    emit cloudSeriesNameChanged(name);
}

void CloudSeriesModel::setCount(int count)
{
    m_count = count;
    emit countChanged(count);
}

void CloudSeriesModel::setCloudSeriesIndex(uint index, bool isSearchActivate)
{
    const int count = int(m_rows.size());
    m_index = IndexClamp::apply(IndexClamp::Rule::A, IndexClamp::fromQml(index), count, m_index, isSearchActivate);
    emit cloudSeriesIndexChanged(m_index);
    if (!IndexClamp::inside(m_index, count))
        return;
    setCloudSeriesName(m_rows.at(m_index).name);
    setCount(count);
}

void CloudSeriesModel::refreshCloudSeriesView(bool isSearchActivate)
{
    while (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_rows.removeFirst();
        endRemoveRows();
    }
    const QList<Series> fresh = m_source ? m_source() : QList<Series>();
    for (const Series &series : fresh) {
        const int row = int(m_rows.size());
        beginInsertRows(QModelIndex(), row, row);
        m_rows.append(series);
        endInsertRows();
    }
    setCloudSeriesIndex(uint(isSearchActivate ? 0 : m_index), isSearchActivate);
}

void CloudSeriesModel::refreshCloudSeriesViewAfterPackageCreation(int newSeriesIndex)
{
    m_index = newSeriesIndex;
    refreshCloudSeriesView(false);
}
