#include "library/models/CloudTFFixtureModel.h"

#include <algorithm>

#include "library/models/IndexClamp.h"

namespace {
bool cloudTFFixtureHasName(const QList<SeriesFixture> &list, const QString &name)
{
    return std::any_of(list.cbegin(), list.cend(), [&name](const SeriesFixture &f) { return f.name == name; });
}
} // namespace

CloudTFFixtureModel::CloudTFFixtureModel(QObject *parent)
    : CloudTFFixtureModel(FirmwareListSources::fixtureFiles(), parent)
{
}

CloudTFFixtureModel::CloudTFFixtureModel(FirmwareListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_series = m_source ? m_source() : QList<Series>();
    setCloudSeriesIndex(0, false, false);
}

int CloudTFFixtureModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CloudTFFixtureModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_rows.size())))
        return QVariant();
    const SeriesFixture &fixture = m_rows.at(index.row());
    switch (role) {
    case IsSelectedRole:
        return fixture.isSelected;
    case IsFavoriteRole:
        return fixture.isFavorite;
    case FixtureNameRole:
        return fixture.name;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CloudTFFixtureModel::roleNames() const
{
    return {{IsSelectedRole, "IsSelected"}, {IsFavoriteRole, "IsFavorite"}, {FixtureNameRole, "FixtureName"}};
}

void CloudTFFixtureModel::setCloudFixtureName(const QString &name)
{
    m_fixtureName = name;
    emit cloudFixtureNameChanged(name);
}

void CloudTFFixtureModel::setCloudSeriesIndex(uint index, bool CalledFromRefresh, bool isSearchActivate)
{
    const int requested = IndexClamp::fromQml(index);
    const int count = int(m_series.size());
    const int stored = m_seriesIndex;
    if (count > 0 && stored != -1 && stored < count && requested == stored && !isSearchActivate) {
        updateInPlace(m_series.at(stored).fixtures);
    } else {
        m_seriesIndex = IndexClamp::apply(IndexClamp::Rule::A, requested, count, stored, isSearchActivate);
        replaceRows(IndexClamp::inside(m_seriesIndex, count) ? m_series.at(m_seriesIndex).fixtures
                                                             : QList<SeriesFixture>());
    }
    if (CalledFromRefresh && !isSearchActivate)
        setCloudFixtureIndex(uint(m_fixtureIndex), false);
    else
        setCloudFixtureIndex(0, true);
}

void CloudTFFixtureModel::replaceRows(const QList<SeriesFixture> &fixtures)
{
    while (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_rows.removeFirst();
        endRemoveRows();
    }
    for (const SeriesFixture &fixture : fixtures) {
        const int row = int(m_rows.size());
        beginInsertRows(QModelIndex(), row, row);
        m_rows.append(fixture);
        endInsertRows();
    }
}

// New names go in at their position in the series' list (never beyond the last row),
// vanished names go out; no sort.
void CloudTFFixtureModel::updateInPlace(const QList<SeriesFixture> &fixtures)
{
    for (int i = 0; i < fixtures.size(); ++i) {
        if (cloudTFFixtureHasName(m_rows, fixtures.at(i).name))
            continue;
        const int row = std::min(i, int(m_rows.size()));
        beginInsertRows(QModelIndex(), row, row);
        m_rows.insert(row, fixtures.at(i));
        endInsertRows();
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
    }
    int row = 0;
    while (row < m_rows.size()) {
        if (!cloudTFFixtureHasName(fixtures, m_rows.at(row).name)) {
            beginRemoveRows(QModelIndex(), row, row);
            m_rows.removeAt(row);
            endRemoveRows();
            continue;
        }
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
        ++row;
    }
}

void CloudTFFixtureModel::setCloudFixtureIndex(uint index, bool isSearchActivate)
{
    const int count = int(m_rows.size());
    m_fixtureIndex =
        IndexClamp::apply(IndexClamp::Rule::B, IndexClamp::fromQml(index), count, m_fixtureIndex, isSearchActivate);
    emit cloudFixtureIndexChanged(m_fixtureIndex);
    if (IndexClamp::inside(m_fixtureIndex, count))
        setCloudFixtureName(m_rows.at(m_fixtureIndex).name);
}

void CloudTFFixtureModel::refreshCloudFixtureView(bool isSearchActivate)
{
    m_series = m_source ? m_source() : QList<Series>();
    setCloudSeriesIndex(uint(isSearchActivate ? 0 : m_seriesIndex), true, isSearchActivate);
}

void CloudTFFixtureModel::refreshCloudFixtureViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex)
{
    m_seriesIndex = newSeriesIndex;
    m_fixtureIndex = newFixtureIndex;
    refreshCloudFixtureView(false);
}
