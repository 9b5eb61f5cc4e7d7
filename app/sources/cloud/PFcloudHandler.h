#pragma once

#include <QString>
#include <QStringList>

#include "cloud/CloudAdminHandler.h"
#include "library/PfToken.h"
#include "cloud/CloudPackageHandler.h"
#include "library/PfFileHandler.h"

// The administrators' parts-finder cloud handler (QML type of the parts-finder
// administration page): registers a created package as LOCAL, uploads a LOCAL package
// with its index-list entry (creating the list when the cloud has none yet) and
// fetches it back as DOWNLOADED, deletes packages from the cloud or the local library.
// The sequences are CloudPackageHandler's.
class PFcloudHandler : public CloudPackageHandler<PFcloudHandler, PfToken, PfFileHandler>
{
    Q_OBJECT
public:
    using CloudPackageHandler::CloudPackageHandler;

    Q_INVOKABLE void uploadToLocal(QString fileName, QString entryPath, QString authorAndComment,
                                   QStringList deviceModelIDs, QStringList payloadsType);
    Q_INVOKABLE bool checkIfSamePartsFinderExistAlready(QString fileName);
    Q_INVOKABLE void uploadToCloud(QString name);
    Q_INVOKABLE void deletePartsFinderFile(QString partsFinderKey);

signals:
    void localUpdateFinished();
    void localPfEntriesUpdateFinished();

private:
    friend CloudPackageHandler;
    static Kind kind();
};
