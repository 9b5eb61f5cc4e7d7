#include "library/models/CloudTFVersionModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"
CloudTFVersionModel::CloudTFVersionModel(QObject *parent)
    : CloudTFVersionModel(FirmwareListSources::fixtureFiles(), parent)
{
}

// No package folder is read: the rows carry all the page shows.
CloudTFVersionModel::CloudTFVersionModel(FirmwareListSource source, QObject *parent)
    : AdminVersionList(
          std::move(source), FileSrcRole,
          {{IsSelectedRole, "IsSelected", [](const FixtureVersion &v) { return QVariant(v.isSelected); }},
           {IsFavoriteRole, "IsFavorite", [](const FixtureVersion &v) { return QVariant(v.isFavorite); }},
           {VersionNameRole, "VersionName", [](const FixtureVersion &v) { return QVariant(v.versionName); }},
           {FileSrcRole, "FileSrc", [](const FixtureVersion &v) { return QVariant::fromValue(v.fileSource); }}},
          parent)
{
    start();
}
