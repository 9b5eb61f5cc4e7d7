/*
 * Lists the fixtures of one series and keeps the name, manufacturer and boot mode of the chosen
 * fixture as properties. Choosing a series goes through selectTop of the base class and choosing a
 * fixture through chooseRow; the rowRequested override leads back into setCloudFixtureIndex. The
 * refresh methods hand over to the base as well.
 */
#include "CloudFixtureModel.h"

CloudFixtureModel::CloudFixtureModel(QObject *parent) : CloudFixtureModel(FirmwareListSources::controller(), parent) {}

// A reload re-selecting the shown series appends the new fixtures, removes the vanished
// ones and sorts by name, only when the count changed.
CloudFixtureModel::CloudFixtureModel(FirmwareListSource source, QObject *parent)
    : TreeMiddleListModel(std::move(source),
                          {IndexClamp::Rule::A, IndexClamp::Rule::B, RowSteps::Reset,
                           RowMerge::AppendThenRemoveWhenCountDiffers, false},
                          {{IsSelectedRole, "IsSelected", [](const SeriesFixture &f) { return QVariant(f.isSelected); }},
                           {IsFavoriteRole, "IsFavorite", [](const SeriesFixture &f) { return QVariant(f.isFavorite); }},
                           {FixtureNameRole, "FixtureName", [](const SeriesFixture &f) { return QVariant(f.name); }},
                           {BootModeRole, "BootMode", [](const SeriesFixture &f) { return QVariant(f.bootMode); }}},
                          parent)
{
    // Stands in the constructor body because a virtual call made while the base was still being
    // built would not reach the rowRequested override of this class.
    setCloudSeriesIndex(0, false, false);
}

void CloudFixtureModel::setCloudFixtureName(const QString &name)
{
    // Stored and announced even when the value is the same, so choosing a fixture again signals
    // again; the next two setters do likewise.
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
    selectTop(IndexClamp::fromQml(index), CalledFromRefresh, isSearchActivate);
}

void CloudFixtureModel::setCloudFixtureIndex(uint index, bool isSearchActivate)
{
    // A uint cannot carry a negative index: -1 arrives as 4294967295, and the value goes through
    // IndexClamp::fromQml before chooseRow sees it.
    const SeriesFixture *fixture = chooseRow(IndexClamp::fromQml(index), isSearchActivate);
    // Announced before the null check, so listeners hear of the index even when no fixture was
    // chosen. The three stored values then stay as they were, though the name getter returns an
    // empty string while there are no rows.
    emit cloudFixtureIndexChanged(m_index);
    if (!fixture)
        return;
    setCloudFixtureName(fixture->name);
    setManufacturer(fixture->manufacturer);
    setCloudBootMode(fixture->bootMode);
}

void CloudFixtureModel::refreshCloudFixtureView(bool isSearchActivate)
{
    refresh(isSearchActivate);
}

void CloudFixtureModel::refreshCloudFixtureViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex)
{
    refreshAfterPackageCreation(newSeriesIndex, newFixtureIndex);
}
