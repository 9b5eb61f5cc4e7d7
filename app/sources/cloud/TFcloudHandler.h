#pragma once

#include <QString>

#include "cloud/CloudAdminHandler.h"
#include "library/FixToken.h"
#include "cloud/CloudPackageHandler.h"
#include "library/TfFilehandler.h"

// The administrators' fixture-file cloud handler (QML type of the fixture-file
// administration page): takes a chosen fixture or parameter-mapping file into the
// local library as LOCAL, uploads a LOCAL file with its index-list entry and fetches it
// back as DOWNLOADED, deletes files from the cloud or the local library. An upload
// replaces the cloud copy it supersedes: the cloud version of the same fixture (matched
// exactly), or the current mapping file; its entry leaves the list in the same list
// upload and its blob is deleted after it. The sequences are CloudPackageHandler's.
class TFcloudHandler : public CloudPackageHandler<TFcloudHandler, FixToken, TfFilehandler>
{
    Q_OBJECT
public:
    using CloudPackageHandler::CloudPackageHandler;

    // type: "Memory Mapping" or "Tovrek Fixture"; name: a path or a file URL.
    Q_INVOKABLE void uploadToLocal(QString type, QString name);
    Q_INVOKABLE void uploadFixtureFile(QString name);
    Q_INVOKABLE void deleteFromCloud(QString name);

    // The mapping facts of an XML file: device model ID text ("0X" + four hexadecimal
    // digits, empty when unknown) and the three feature flags. A file that cannot be
    // read to its end as XML gives no facts at all, never the part before the fault,
    // and unread says why.
    struct MappingFacts {
        QString deviceModelID;
        quint32 hasRdmPid = 0;
        quint32 hasNfcRecord = 0;
        quint32 hasFeatureId = 0;
        QString unread;
    };
    static MappingFacts readMappingFacts(const QString &path);

signals:
    void uploadStarted();
    void localUpdateFinished(QString seriesName, QString fixtureName, QString versionName);
    void isOldToListChanged();
    void uFinished();

protected:
    bool editListForUpload(QJsonObject &list) override;
    bool editListForDelete(QJsonObject &list) override;
    QString packageFetched(bool fetched) override;
    // A fixture-file entry is taken as its index holds it.
    bool deletablePath(const FixToken &) const override { return true; }

private:
    friend CloudPackageHandler;
    static Kind kind();
    // The fixture's superseded cloud copy, or the current mapping file; a token
    // without key when there is none.
    FixToken supersededEntry(const QJsonObject &index) const;
};
