#include "library/models/CloudFixtureModel.h"

#include <algorithm>
#include "library/models/IndexClamp.h"
#include "utility/StoreIfChanged.h"
CloudFixtureModel::CloudFixtureModel(QObject *parent) : CloudFixtureModel(FirmwareListSources::controller(), parent) {}

// A reload re-selecting the shown series resets nothing: the new fixtures are appended,
// the vanished ones removed and the rows sorted by name, only when the count changed.
CloudFixtureModel::CloudFixtureModel(FirmwareListSource source, QObject *parent)
    : AdminFixtureList(std::move(source), RowSteps::Reset, RowMerge::AppendThenRemoveWhenCountDiffers,
                       markedColumns<&SeriesFixture::name>("FixtureName")
                           + QList<Column>{{BootModeRole, "BootMode",
                                            [](const SeriesFixture &f) { return QVariant(f.bootMode); }}},
                       parent)
{
    setCloudSeriesIndex(0, false, false);
}

void CloudFixtureModel::setCloudBootMode(bool bootMode)
{
    storeAndAnnounce(this, m_bootMode, bootMode, &CloudFixtureModel::cloudBootModeChanged);
}

void CloudFixtureModel::setManufacturer(const QString &manufacturer)
{
    storeAndAnnounce(this, m_manufacturer, manufacturer, &CloudFixtureModel::manufacturerChanged);
}

void CloudFixtureModel::fixtureChosen(const SeriesFixture &fixture)
{
    setCloudFixtureName(fixture.name);
    setManufacturer(fixture.manufacturer);
    setCloudBootMode(fixture.bootMode);
}
