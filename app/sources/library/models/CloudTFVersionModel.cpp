#include "library/models/CloudTFVersionModel.h"

CloudTFVersionModel::CloudTFVersionModel(QObject *parent)
    : CloudTFVersionModel(FirmwareListSources::fixtureFiles(), parent)
{
}

// No package folder is read: the rows carry all the page shows.
CloudTFVersionModel::CloudTFVersionModel(FirmwareListSource source, QObject *parent)
    : AdminVersionList(std::move(source), FileSrcRole, {fileSourceColumn(FileSrcRole)}, parent)
{
    start();
}
