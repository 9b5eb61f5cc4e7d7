/*
 * Forwards the selection calls of the fixture lists to the shared tree list and publishes what was
 * chosen. Choosing a series goes to selectTop; choosing a fixture goes to chooseRow, whose result
 * is passed to the virtual fixtureChosen, where a derived list can add further details.
 */
#include "library/models/AdminFixtureList.h"

#include "utility/StoreIfChanged.h"
AdminFixtureList::AdminFixtureList(FirmwareListSource source, RowSteps steps, RowMerge merge, QList<Column> columns,
                                   QObject *parent)
    : TreeMiddleListModel(std::move(source),
                          {.top = IndexClamp::Rule::A, .middle = IndexClamp::Rule::B, .steps = steps, .merge = merge},
                          std::move(columns), parent)
{
}

void AdminFixtureList::setCloudFixtureName(const QString &name)
{
    storeAndAnnounce(this, m_fixtureName, name, &AdminFixtureList::cloudFixtureNameChanged);
}

void AdminFixtureList::setCloudSeriesIndex(uint index, bool CalledFromRefresh, bool isSearchActivate)
{
    // topRequested casts its int to uint, so a requested -1 arrives here as 4294967295 and goes
    // through fromQml before it is used.
    selectTop(IndexClamp::fromQml(index), CalledFromRefresh, isSearchActivate);
}

void AdminFixtureList::setCloudFixtureIndex(uint index, bool isSearchActivate)
{
    const SeriesFixture *fixture = chooseRow(IndexClamp::fromQml(index), isSearchActivate);
    emit cloudFixtureIndexChanged(m_index);
    // Without a fixture only the index is announced; the stored name stays, and cloudFixtureName()
    // hides it while there are no rows.
    if (fixture)
        fixtureChosen(*fixture);
}

void AdminFixtureList::fixtureChosen(const SeriesFixture &fixture)
{
    setCloudFixtureName(fixture.name);
}

void AdminFixtureList::refreshCloudFixtureView(bool isSearchActivate)
{
    refresh(isSearchActivate);
}

void AdminFixtureList::refreshCloudFixtureViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex)
{
    refreshAfterPackageCreation(newSeriesIndex, newFixtureIndex);
}
