#include "library/models/CloudTFFixtureModel.h"

CloudTFFixtureModel::CloudTFFixtureModel(QObject *parent)
    : CloudTFFixtureModel(FirmwareListSources::fixtureFiles(), parent)
{
}

CloudTFFixtureModel::CloudTFFixtureModel(FirmwareListSource source, QObject *parent)
    : AdminFixtureList(std::move(source), RowSteps::OneByOne, RowMerge::InListOrder,
                       {{IsSelectedRole, "IsSelected", [](const SeriesFixture &f) { return QVariant(f.isSelected); }},
                        {IsFavoriteRole, "IsFavorite", [](const SeriesFixture &f) { return QVariant(f.isFavorite); }},
                        {FixtureNameRole, "FixtureName", [](const SeriesFixture &f) { return QVariant(f.name); }}},
                       parent)
{
    setCloudSeriesIndex(0, false, false);
}
