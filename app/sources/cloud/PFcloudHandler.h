#pragma once

#include <QString>
#include <QStringList>

#include "cloud/CloudAdminHandler.h"
#include "library/PfToken.h"

// The administrators' parts-finder cloud handler (QML type of the parts-finder
// administration page): registers a created package as LOCAL, uploads a LOCAL package
// with its index-list entry (creating the list when the cloud has none yet) and
// fetches it back as DOWNLOADED, deletes packages from the cloud or the local library.
// The chain itself is CloudAdminHandler's.
class PFcloudHandler : public CloudAdminHandler
{
    Q_OBJECT
public:
    // The maker's cloud.
    explicit PFcloudHandler(QObject *parent = nullptr);
    PFcloudHandler(const CloudEndpoint &endpoint, BlobTransferLimits limits, BlobTransferTimings timings,
                   QObject *parent = nullptr);

    Q_INVOKABLE void uploadToLocal(QString fileName, QString entryPath, QString authorAndComment,
                                   QStringList deviceModelIDs, QStringList payloadsType);
    Q_INVOKABLE bool checkIfSamePartsFinderExistAlready(QString fileName);
    Q_INVOKABLE void uploadToCloud(QString name);
    Q_INVOKABLE void deletePartsFinderFile(QString partsFinderKey);

signals:
    void updateNewPackageName(QString entryPath);
    void localUpdateFinished();
    void uploadFinished();
    void deleteFinished();
    void localPfEntriesUpdateFinished();

protected:
    QString listBlobName() const override;
    bool editListForUpload(QJsonObject &list) override;
    bool editListForDelete(QJsonObject &list) override;
    bool freshListForUpload(QJsonObject &list) override;
    void packageFetched(bool fetched) override;
    void listUpdatedForDelete() override;
    void uploadDone() override;
    void deleteDone() override;

private:
    PfToken m_newEntry;
    PfToken m_oldEntry;
    QString m_createdFile;
};
