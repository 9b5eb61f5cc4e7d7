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
    // Declared as the firmware list declares it, and never sent: this list reads no
    // package folder.
    void lastModifiedChanged(QString lastModified);
};
