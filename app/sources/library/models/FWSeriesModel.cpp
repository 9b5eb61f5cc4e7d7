#include "library/models/FWSeriesModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"

FWSeriesModel::FWSeriesModel(QObject *parent) : FWSeriesModel(FirmwareListSources::controller(), parent) {}

FWSeriesModel::FWSeriesModel(FirmwareListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_seriesList = m_source ? m_source() : QList<Series>();
}

int FWSeriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_seriesList.size());
}

QVariant FWSeriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_seriesList.size())))
        return QVariant();
    const Series &series = m_seriesList.at(index.row());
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

QHash<int, QByteArray> FWSeriesModel::roleNames() const
{
    return {{IsSelectedRole, "IsSelected"}, {IsFavoriteRole, "IsFavorite"}, {SeriesNameRole, "SeriesName"}};
}

QString FWSeriesModel::seriesName() const
{
    return m_seriesList.isEmpty() ? QString() : m_seriesName;
}

void FWSeriesModel::setSeriesName(const QString &name)
{
    m_seriesName = name;
    emit seriesNameChanged(name);
}

void FWSeriesModel::setSeriesIndex(int index, bool isSearchActivate)
{
    const int count = int(m_seriesList.size());
    m_seriesIndex = IndexClamp::clamp(index, count, m_seriesIndex, isSearchActivate, IndexClamp::Beyond::AtOrAfterEnd);
    emit seriesIndexChanged(m_seriesIndex);
    if (IndexClamp::inside(m_seriesIndex, count))
        setSeriesName(m_seriesList.at(m_seriesIndex).name);
}

void FWSeriesModel::refreshSeriesView(bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, isSearchActivate);
    while (!m_seriesList.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_seriesList.removeFirst();
        endRemoveRows();
    }
    const QList<Series> fresh = m_source ? m_source() : QList<Series>();
    for (const Series &series : fresh) {
        const int row = int(m_seriesList.size());
        beginInsertRows(QModelIndex(), row, row);
        m_seriesList.append(series);
        endInsertRows();
    }
    if (isSearchActivate) {
        m_seriesIndex = m_seriesList.isEmpty() ? -1 : 0;
        emit seriesIndexChanged(m_seriesIndex);
        if (!m_seriesList.isEmpty())
            setSeriesName(m_seriesList.constFirst().name);
    } else {
        setSeriesIndex(m_seriesIndex, false);
    }
}

QString FWSeriesModel::deviceType() const
{
    return IndexClamp::inside(m_seriesIndex, int(m_seriesList.size())) ? m_seriesList.at(m_seriesIndex).name
                                                                          : QString();
}
