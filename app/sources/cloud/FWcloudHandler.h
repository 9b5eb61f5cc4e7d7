#pragma once

#include <QString>
#include <QStringList>

#include "cloud/CloudAdminHandler.h"
#include "library/FwToken.h"

// The administrators' firmware cloud handler (QML type of the firmware administration
// page): registers a created package as LOCAL, uploads a LOCAL package with its
// index-list entry and fetches it back as DOWNLOADED, deletes packages from the cloud
// or from the local library. The chain itself is CloudAdminHandler's.
class FWcloudHandler : public CloudAdminHandler
{
    Q_OBJECT
public:
    // The maker's cloud.
    explicit FWcloudHandler(QObject *parent = nullptr);
    FWcloudHandler(const CloudEndpoint &endpoint, BlobTransferLimits limits, BlobTransferTimings timings,
                   QObject *parent = nullptr);

    Q_INVOKABLE void uploadToLocal(QString name, QString comments, QString entryPath, QString bootmode,
                                   QString manufacturer, QString isItInCloud, QString hasBankFile,
                                   QString hasK7FWFile, bool isUpdatableViaDMX, bool isUpdatableViaNetwork,
                                   QStringList devModelID);
    Q_INVOKABLE void uploadFirmwareFile(QString name);
    Q_INVOKABLE void deleteFromCloud(QString name);

signals:
    void uploadStarted();
    void uploadFinished();
    void localUpdateFinished();
    void deleteFinished();
    void updateNewPackageName(QString entryPath);
    void devModelChanged();

protected:
    QString listBlobName() const override;
    bool editListForUpload(QJsonObject &list) override;
    bool editListForDelete(QJsonObject &list) override;
    void packageFetched(bool fetched) override;
    void listUpdatedForDelete() override;
    void uploadDone() override;
    void deleteDone() override;

private:
    FwToken m_newEntry;
    FwToken m_oldEntry;
    QString m_createdFile;
};
