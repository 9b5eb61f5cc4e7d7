#include "library/models/CloudFixtureModel.h"

#include <algorithm>

#include "library/models/IndexClamp.h"

CloudFixtureModel::CloudFixtureModel(QObject *parent) : CloudFixtureModel(FirmwareListSources::controller(), parent) {}

CloudFixtureModel::CloudFixtureModel(FirmwareListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_series = m_source ? m_source() : QList<Series>();
    setCloudSeriesIndex(0, false, false);
}

int CloudFixtureModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CloudFixtureModel::data(const QModelIndex &index, int role) const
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
    case BootModeRole:
        return fixture.bootMode;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CloudFixtureModel::roleNames() const
{
    return {{IsSelectedRole, "IsSelected"},
            {IsFavoriteRole, "IsFavorite"},
            {FixtureNameRole, "FixtureName"},
            {BootModeRole, "BootMode"}};
}

void CloudFixtureModel::setCloudFixtureName(const QString &name)
{
    m_fixtureName = name;
    emit cloudFixtureNameChanged(name);
}

void CloudFixtureModel::setCloudBootMode(bool bootMode)
{
    m_bootMode = bootMode;
    emit cloudBootModeChanged(bootMode);
}

void CloudFixtureModel::setManufacturer(const QString &manufacturer)
{
    m_manufacturer = manufacturer;
    emit manufacturerChanged(manufacturer);
}

void CloudFixtureModel::setCloudSeriesIndex(uint index, bool CalledFromRefresh, bool isSearchActivate)
{
    const int requested = IndexClamp::fromQml(index);
    const int count = int(m_series.size());
    const int stored = m_seriesIndex;
    // The rows must be that series' fixtures for an in-place update: after a package
    // was created the stored index may name another series, whose fixtures would
    // otherwise never replace the rows when the two counts happen to match.
    const bool inPlace = count > 0 && stored != -1 && stored < count && requested == stored && !isSearchActivate
        && m_series.at(stored).name == m_rowsSeries;
    if (inPlace) {
        updateInPlace(m_series.at(stored).fixtures);
    } else {
        m_seriesIndex = IndexClamp::apply(IndexClamp::Rule::A, requested, count, stored, isSearchActivate);
        beginResetModel();
        const bool inside = IndexClamp::inside(m_seriesIndex, count);
        m_rows = inside ? m_series.at(m_seriesIndex).fixtures : QList<SeriesFixture>();
        m_rowsSeries = inside ? m_series.at(m_seriesIndex).name : QString();
        endResetModel();
    }
    if (CalledFromRefresh && !isSearchActivate)
        setCloudFixtureIndex(uint(m_fixtureIndex), false);
    else
        setCloudFixtureIndex(0, true);
}

// Only when the count differs: the new names appended, the vanished ones removed, then
// the rows sorted by name (UTF-16 code units, case-sensitive).
void CloudFixtureModel::updateInPlace(const QList<SeriesFixture> &fixtures)
{
    if (fixtures.size() == m_rows.size())
        return;
    auto hasName = [](const QList<SeriesFixture> &list, const QString &name) {
        return std::any_of(list.cbegin(), list.cend(), [&name](const SeriesFixture &f) { return f.name == name; });
    };
    for (const SeriesFixture &fixture : fixtures) {
        if (hasName(m_rows, fixture.name))
            continue;
        const int row = int(m_rows.size());
        beginInsertRows(QModelIndex(), row, row);
        m_rows.append(fixture);
        endInsertRows();
    }
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (hasName(fixtures, m_rows.at(row).name))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    if (m_rows.isEmpty())
        return;
    emit layoutAboutToBeChanged();
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const SeriesFixture &a, const SeriesFixture &b) { return a.name < b.name; });
    emit layoutChanged();
}

void CloudFixtureModel::setCloudFixtureIndex(uint index, bool isSearchActivate)
{
    const int count = int(m_rows.size());
    m_fixtureIndex =
        IndexClamp::apply(IndexClamp::Rule::B, IndexClamp::fromQml(index), count, m_fixtureIndex, isSearchActivate);
    emit cloudFixtureIndexChanged(m_fixtureIndex);
    if (!IndexClamp::inside(m_fixtureIndex, count))
        return;
    const SeriesFixture &fixture = m_rows.at(m_fixtureIndex);
    setCloudFixtureName(fixture.name);
    setManufacturer(fixture.manufacturer);
    setCloudBootMode(fixture.bootMode);
}

void CloudFixtureModel::refreshCloudFixtureView(bool isSearchActivate)
{
    m_series = m_source ? m_source() : QList<Series>();
    setCloudSeriesIndex(uint(isSearchActivate ? 0 : m_seriesIndex), true, isSearchActivate);
}

void CloudFixtureModel::refreshCloudFixtureViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex)
{
    m_seriesIndex = newSeriesIndex;
    m_fixtureIndex = newFixtureIndex;
    refreshCloudFixtureView(false);
}
