#include "library/models/FWFixtureModel.h"

#include <algorithm>

#include "library/models/IndexClamp.h"
#include "LogMacros.h"
#include "main/Controller.h"

FWFixtureModel::FWFixtureModel(QObject *parent) : FWFixtureModel(FirmwareListSources::controller(), parent)
{
    connect(this, &FWFixtureModel::fixtureModelObjectCreated, Controller::getInstance(),
            &Controller::fixtureModelObjectReceived);
    emit fixtureModelObjectCreated(this);
}

FWFixtureModel::FWFixtureModel(FirmwareListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_seriesList = m_source ? m_source() : QList<Series>();
}

int FWFixtureModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fixtureList.size());
}

QVariant FWFixtureModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_fixtureList.size())))
        return QVariant();
    const SeriesFixture &fixture = m_fixtureList.at(index.row());
    switch (role) {
    case IsSelectedRole:
        return fixture.isSelected;
    case IsFavoriteRole:
        return fixture.isFavorite;
    case FixtureNameRole:
        return fixture.name;
    case ManufacturerRole:
        return fixture.manufacturer;
    case BootModeRole:
        return fixture.bootMode;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> FWFixtureModel::roleNames() const
{
    return {{IsSelectedRole, "IsSelected"},
            {IsFavoriteRole, "IsFavorite"},
            {FixtureNameRole, "FixtureName"},
            {ManufacturerRole, "Manufacturer"},
            {BootModeRole, "BootMode"}};
}

QString FWFixtureModel::fixtureName() const
{
    return m_fixtureList.isEmpty() ? QString() : m_fixtureName;
}

void FWFixtureModel::setFixtureName(const QString &name)
{
    m_fixtureName = name;
    emit fixtureNameChanged(name);
}

void FWFixtureModel::setBootMode(int bootMode)
{
    m_bootMode = bootMode;
    emit bootModeChanged(bootMode);
}

void FWFixtureModel::setManufacturer(const QString &manufacturer)
{
    m_manufacturer = manufacturer;
    emit manufacturerChanged(manufacturer);
}

QList<SeriesFixture> FWFixtureModel::selectedSeriesFixtures() const
{
    return IndexClamp::inside(m_seriesIndex, int(m_seriesList.size())) ? m_seriesList.at(m_seriesIndex).fixtures
                                                                        : QList<SeriesFixture>();
}

void FWFixtureModel::setSeriesIndex(int index, bool calledFromRefresh, bool isSearchActivate)
{
    const int count = int(m_seriesList.size());
    LOG_INFO(Q_FUNC_INFO, count, m_seriesIndex, index);
    bool rebuild = true;
    if (count == 0) {
        m_seriesIndex = -1;
    } else if (m_seriesIndex == -1) {
        m_seriesIndex = 0;
    } else if (m_seriesIndex < count || isSearchActivate) {
        if (index != m_seriesIndex || isSearchActivate)
            m_seriesIndex = index;
        else
            rebuild = false;
    } else {
        m_seriesIndex = count - 1;
    }
    LOG_INFO(" from set Series Index :- ", m_seriesIndex);

    const QList<SeriesFixture> fixtures = selectedSeriesFixtures();
    if (rebuild) {
        beginResetModel();
        m_fixtureList = fixtures;
        endResetModel();
    } else if (fixtures.size() != m_fixtureList.size()) {
        // Keep the shown rows; add the new fixtures, drop the gone ones, then sort.
        QStringList names;
        for (const SeriesFixture &fixture : fixtures)
            names.append(fixture.name);
        for (const SeriesFixture &fixture : fixtures) {
            const bool shown = std::any_of(m_fixtureList.cbegin(), m_fixtureList.cend(),
                                           [&](const SeriesFixture &f) { return f.name == fixture.name; });
            if (shown)
                continue;
            const int row = int(m_fixtureList.size());
            beginInsertRows(QModelIndex(), row, row);
            m_fixtureList.append(fixture);
            endInsertRows();
        }
        for (int row = int(m_fixtureList.size()) - 1; row >= 0; --row) {
            if (names.contains(m_fixtureList.at(row).name))
                continue;
            beginRemoveRows(QModelIndex(), row, row);
            m_fixtureList.removeAt(row);
            endRemoveRows();
        }
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        QStringList beforeNames;
        for (const QModelIndex &i : before)
            beforeNames.append(m_fixtureList.at(i.row()).name);
        std::stable_sort(m_fixtureList.begin(), m_fixtureList.end(),
                         [](const SeriesFixture &a, const SeriesFixture &b) { return a.name < b.name; });
        QModelIndexList after;
        for (qsizetype i = 0; i < before.size(); ++i) {
            int row = 0;
            while (row < m_fixtureList.size() && m_fixtureList.at(row).name != beforeNames.at(i))
                ++row;
            after.append(createIndex(row, before.at(i).column()));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }

    if (calledFromRefresh && !isSearchActivate)
        setFixtureIndex(m_fixtureIndex, false);
    else
        setFixtureIndex(0, true);
}

void FWFixtureModel::setFixtureIndex(int index, bool isSearchActivate)
{
    const int count = int(m_fixtureList.size());
    m_fixtureIndex = IndexClamp::clamp(index, count, m_fixtureIndex, isSearchActivate, IndexClamp::Beyond::AtEnd);
    emit fixtureIndexChanged(m_fixtureIndex);
    if (!IndexClamp::inside(m_fixtureIndex, count))
        return;
    const SeriesFixture &fixture = m_fixtureList.at(m_fixtureIndex);
    LOG_INFO("name: ", fixture.name, " BootMode: ", fixture.bootMode, " Manufacturer: ", fixture.manufacturer);
    const QString name = fixture.name;
    const int bootMode = fixture.bootMode ? 1 : 0;
    const QString manufacturer = fixture.manufacturer;
    setFixtureName(name);
    setBootMode(bootMode);
    setManufacturer(manufacturer);
}

void FWFixtureModel::refreshFixtureView(bool isSearchActivate)
{
    LOG_INFO(" from refresh Fixture View :- ", m_seriesIndex);
    m_seriesList = m_source ? m_source() : QList<Series>();
    setSeriesIndex(isSearchActivate ? 0 : m_seriesIndex, true, isSearchActivate);
}
