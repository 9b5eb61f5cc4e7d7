/*
 * Hands selections to the tree list base class and announces the outcome. The setters for series
 * and fixture first turn the unsigned index into a signed one; the fixture setter then emits the
 * index held in m_index and takes over the row's name. The refresh methods pass straight through
 * to the base.
 */
#include "CloudTFFixtureModel.h"

CloudTFFixtureModel::CloudTFFixtureModel(QObject *parent)
    : CloudTFFixtureModel(FirmwareListSources::fixtureFiles(), parent)
{
}

CloudTFFixtureModel::CloudTFFixtureModel(FirmwareListSource source, QObject *parent)
    : TreeMiddleListModel(std::move(source),
                          {IndexClamp::Rule::A, IndexClamp::Rule::B, RowSteps::OneByOne, RowMerge::InListOrder, false},
                          {{IsSelectedRole, "IsSelected", [](const SeriesFixture &f) { return QVariant(f.isSelected); }},
                           {IsFavoriteRole, "IsFavorite", [](const SeriesFixture &f) { return QVariant(f.isFavorite); }},
                           {FixtureNameRole, "FixtureName", [](const SeriesFixture &f) { return QVariant(f.name); }}},
                          parent)
{
    setCloudSeriesIndex(0, false, false);
}

void CloudTFFixtureModel::setCloudFixtureName(const QString &name)
{
    m_fixtureName = name;
    emit cloudFixtureNameChanged(name);
}

void CloudTFFixtureModel::setCloudSeriesIndex(uint index, bool CalledFromRefresh, bool isSearchActivate)
{
    selectTop(IndexClamp::fromQml(index), CalledFromRefresh, isSearchActivate);
}

// rowRequested() casts its int to uint, so a request of -1 arrives here as 4294967295 and
// fromQml() turns it back into -1.
void CloudTFFixtureModel::setCloudFixtureIndex(uint index, bool isSearchActivate)
{
    const SeriesFixture *fixture = chooseRow(IndexClamp::fromQml(index), isSearchActivate);
    emit cloudFixtureIndexChanged(m_index);
    // Without a row the stored name stays; cloudFixtureName() returns an empty text while m_rows
    // is empty.
    if (fixture)
        setCloudFixtureName(fixture->name);
}

void CloudTFFixtureModel::refreshCloudFixtureView(bool isSearchActivate)
{
    refresh(isSearchActivate);
}

void CloudTFFixtureModel::refreshCloudFixtureViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex)
{
    refreshAfterPackageCreation(newSeriesIndex, newFixtureIndex);
}
