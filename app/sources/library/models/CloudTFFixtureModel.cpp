/*
 * Sets up the administration fixture list over the fixture-file library with fixture names as its
 * own column, then selects series 0.
 */
#include "library/models/CloudTFFixtureModel.h"

CloudTFFixtureModel::CloudTFFixtureModel(QObject *parent)
    : CloudTFFixtureModel(FirmwareListSources::fixtureFiles(), parent)
{
}

CloudTFFixtureModel::CloudTFFixtureModel(FirmwareListSource source, QObject *parent)
    : AdminFixtureList(std::move(source), RowSteps::OneByOne, RowMerge::InListOrder,
                       markedColumns<&SeriesFixture::name>("FixtureName"), parent)
{
    setCloudSeriesIndex(0, false, false);
}
