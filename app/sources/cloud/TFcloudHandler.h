#pragma once

#include <QString>

#include "cloud/CloudAdminHandler.h"
#include "library/FixToken.h"

// The administrators' fixture-file cloud handler (QML type of the fixture-file
// administration page): takes a chosen fixture or parameter-mapping file into the
// local library as LOCAL, uploads a LOCAL file with its index-list entry and fetches it
// back as DOWNLOADED, deletes files from the cloud or the local library. An upload
// replaces the cloud copy it supersedes: the cloud version of the same fixture (matched
// exactly), or the current mapping file; its entry leaves the list in the same list
// upload and its blob is deleted after it. The chain itself is CloudAdminHandler's.
class TFcloudHandler : public CloudAdminHandler
{
    Q_OBJECT
public:
    // The maker's cloud.
    explicit TFcloudHandler(QObject *parent = nullptr);
    TFcloudHandler(const CloudEndpoint &endpoint, BlobTransferLimits limits, BlobTransferTimings timings,
                   QObject *parent = nullptr);

    // type: "Memory Mapping" or "Tovrek Fixture"; name: a path or a file URL.
    Q_INVOKABLE void uploadToLocal(QString type, QString name);
    Q_INVOKABLE void uploadFixtureFile(QString name);
    Q_INVOKABLE void deleteFromCloud(QString name);

    // The mapping facts of an XML file: device model ID text ("0X" + four hexadecimal
    // digits, empty when unknown) and the three feature flags.
    struct MappingFacts {
        QString deviceModelID;
        quint32 hasRdmPid = 0;
        quint32 hasNfcRecord = 0;
        quint32 hasFeatureId = 0;
    };
    static MappingFacts readMappingFacts(const QString &path);

signals:
    void uploadStarted();
    void uploadFinished();
    void localUpdateFinished(QString seriesName, QString fixtureName, QString versionName);
    void deleteFinished();
    void updateNewPackageName(QString name);
    void isOldToListChanged();
    void uFinished();

protected:
    QString listBlobName() const override;
    bool editListForUpload(QJsonObject &list) override;
    bool editListForDelete(QJsonObject &list) override;
    void packageFetched(bool fetched) override;
    void listUpdatedForDelete() override;
    void uploadDone() override;
    void deleteDone() override;

private:
    // The fixture's superseded cloud copy, or the current mapping file; a token
    // without key when there is none.
    FixToken supersededEntry(const QJsonObject &index) const;

    FixToken m_newEntry;
    FixToken m_oldEntry;
    QString m_createdFile;
};
