#pragma once

#include <QString>
#include <QStringList>

#include "cloud/CloudAdminHandler.h"
#include "library/FwToken.h"
#include "cloud/CloudPackageHandler.h"
#include "library/FwFilehandler.h"

// The administrators' firmware cloud handler (QML type of the firmware administration
// page): registers a created package as LOCAL, uploads a LOCAL package with its
// index-list entry and fetches it back as DOWNLOADED, deletes packages from the cloud
// or from the local library. The sequences are CloudPackageHandler's; every change of
// the library reloads the controller's firmware map.
class FWcloudHandler : public CloudPackageHandler<FWcloudHandler, FwToken, FwFilehandler>
{
    Q_OBJECT
public:
    using CloudPackageHandler::CloudPackageHandler;

    Q_INVOKABLE void uploadToLocal(QString name, QString comments, QString entryPath, QString bootmode,
                                   QString manufacturer, QString isItInCloud, QString hasBankFile,
                                   QString hasK7FWFile, bool isUpdatableViaDMX, bool isUpdatableViaNetwork,
                                   QStringList devModelID);
    Q_INVOKABLE void uploadFirmwareFile(QString name);
    Q_INVOKABLE void deleteFromCloud(QString name);

signals:
    void uploadStarted();
    void localUpdateFinished();
    void devModelChanged();

private:
    friend CloudPackageHandler;
    static Kind kind();
};
