#pragma once

#include "library/models/FirmwareListSources.h"
#include "utility/Enums.h"
#include "library/Series.h"
#include "library/models/AdminVersionList.h"

// The versions of the selected fixture on the fixture-file administration page (QML
// type CloudTFVersionModel): names, path, package key and file source of the selected
// version; no package folder is read. GUI thread only.
class CloudTFVersionModel : public AdminVersionList
{
    Q_OBJECT
public:
    enum Roles { FileSrcRole = VersionNameRole + 1 };

    explicit CloudTFVersionModel(QObject *parent = nullptr);
    CloudTFVersionModel(FirmwareListSource source, QObject *parent);

signals:
    void lastModifiedChanged(QString lastModified);
    void bootModeChanged(int bootMode);
};
