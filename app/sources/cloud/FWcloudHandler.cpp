#include "cloud/FWcloudHandler.h"

#include <QDir>
#include <QFile>
#include <QJsonValue>

#include "LogMacros.h"
#include "main/Controller.h"
#include "cloud/BlobName.h"
#include "cloud/CloudManifest.h"
#include "library/FwFilehandler.h"
#include "utility/LibraryPaths.h"

namespace {
const QString FwCloudListKey = QStringLiteral("firmwarefiles");
constexpr int FwCloudPathNames = 3;  // "/" series "/" fixture "/" version
using Library = LibraryPaths::Library;
}

FWcloudHandler::FWcloudHandler(QObject *parent)
    : FWcloudHandler(CloudEndpoint::production(), BlobTransferLimits(), BlobTransferTimings(), parent)
{
}

FWcloudHandler::FWcloudHandler(const CloudEndpoint &endpoint, BlobTransferLimits limits,
                               BlobTransferTimings timings, QObject *parent)
    : CloudAdminHandler(endpoint, limits, timings, parent)
{
    m_entriesWorkPath = workCopyPath(QStringLiteral("FirmwareEntries.json"));
    connect(this, &FWcloudHandler::updateNewPackageName, FwFilehandler::getInstance(), &FwFilehandler::newPackageName);
    Controller::getInstance()->loadMapCloud();
}

QString FWcloudHandler::listBlobName() const
{
    return CloudManifest::current().firmwareEntriesName;
}

void FWcloudHandler::uploadToLocal(QString name, QString comments, QString entryPath, QString bootmode,
                                   QString manufacturer, QString isItInCloud, QString hasBankFile,
                                   QString hasK7FWFile, bool isUpdatableViaDMX, bool isUpdatableViaNetwork,
                                   QStringList devModelID)
{
    LOG_INFO(" all parameters :- ", name, comments, entryPath, bootmode, manufacturer, isItInCloud);
    const QString head = QStringLiteral("Error In Creation");
    if (!mayStartLocal(head))
        return;
    FwFilehandler *library = FwFilehandler::getInstance();
    if (!library->getFwToken(name).key.isEmpty()) {
        emit error(head, QStringLiteral("File already in exists"));
        return;
    }
    FwToken token;
    token.key = name;
    token.path = entryPath;
    token.comment = comments;
    token.bootMode = bootmode.toUInt();
    token.manufacturer = manufacturer;
    token.fileSource = Enums::LOCAL;
    token.hasBankFile = hasBankFile.toUInt();
    token.hasK7FWFile = hasK7FWFile.toUInt();
    token.viaDMX = isUpdatableViaDMX;
    token.viaNetwork = isUpdatableViaNetwork;
    QStringList ids;
    for (const QString &id : std::as_const(devModelID))
        ids << QStringLiteral("0x") + id;
    token.deviceModelID = ids.join(QLatin1Char(','));

    emit updateNewPackageName(entryPath);
    if (library->addToEntry(name, token) == FwFilehandler::Written)
        emit localUpdateFinished();
    else
        emit error(head, QStringLiteral("Package Creation Error"));
    Controller::getInstance()->loadMapCloud();
}

void FWcloudHandler::uploadFirmwareFile(QString name)
{
    const QString head = QStringLiteral("Error In Uploading");
    if (!mayStartCloudWrite(head))
        return;
    m_newEntry = FwFilehandler::getInstance()->getFwToken(name);
    m_oldEntry = FwToken();
    if (m_newEntry.key.isEmpty() || listBlobName().isEmpty()) {
        LOG_CRITICAL("file not exist ", name, listBlobName());
        emit error(head, QStringLiteral("File already in exists"));
        return;
    }
    // Only a package made here and still lying in the local library goes up; a
    // package that came from the cloud is there already.
    const UploadPaths paths = uploadPaths(Library::Firmware, CloudManifest::current().firmwareBasePath, m_newEntry.path, FwCloudPathNames, m_newEntry.key);
    if (m_newEntry.fileSource != Enums::LOCAL || !paths.valid) {
        LOG_CRITICAL("Upload refused: not a created package with its file ", name);
        emit error(head, QStringLiteral("Only a created package with its file can be uploaded"));
        return;
    }
    m_createdFile = paths.created;
    m_newEntry.fileSource = Enums::CLOUD;
    stampLastModified();
    emit uploadStarted();
    startUpload(paths.created, paths.blob, paths.target);
}

void FWcloudHandler::deleteFromCloud(QString name)
{
    const QString head = QStringLiteral("Error in Deletion");
    if (name.isEmpty()) {
        LOG_CRITICAL("file not exist ", name);
        emit error(head, QStringLiteral("File already in exists"));
        return;
    }
    if (!mayStartCloudWrite(head))
        return;
    m_newEntry = FwToken();
    m_oldEntry = FwFilehandler::getInstance()->getFwToken(name);
    if (m_oldEntry.key.isEmpty() || listBlobName().isEmpty()) {
        LOG_CRITICAL("file not exist ", name, listBlobName());
        emit error(head, QStringLiteral("File already in exists"));
        return;
    }
    if (m_oldEntry.fileSource == Enums::CLOUD || m_oldEntry.fileSource == Enums::DOWNLOADED) {
        const QString blob = CloudManifest::current().firmwareBasePath + m_oldEntry.path + QLatin1Char('/') + m_oldEntry.key;
        if (!BlobName::isValidPath(blob) || LibraryPaths::entryNames(m_oldEntry.path, FwCloudPathNames).isEmpty()) {
            LOG_CRITICAL("Delete refused: unusable package path ", name);
            emit error(head, QStringLiteral("File already in exists"));
            return;
        }
        stampLastModified();
        startDelete(blob);
        return;
    }
    m_oldEntry.fileSource = Enums::NONE;
    FwFilehandler::getInstance()->removeFromEntry(m_oldEntry.key, m_oldEntry);
    emit deleteFinished();
    Controller::getInstance()->loadMapCloud();
}

bool FWcloudHandler::editListForUpload(QJsonObject &list)
{
    // The same key: an entry the list already holds for it is replaced.
    return putListEntry(list, FwCloudListKey, m_newEntry.key, m_newEntry.toEntry());
}

bool FWcloudHandler::editListForDelete(QJsonObject &list)
{
    return dropListEntry(list, FwCloudListKey, m_oldEntry.key);
}

void FWcloudHandler::packageFetched(bool fetched)
{
    // The entry names the copy in the download folder, or, when the fetch failed, the
    // cloud's copy the next sync brings; either way the created file has served.
    FwToken entry = m_newEntry;
    entry.fileSource = fetched ? Enums::DOWNLOADED : Enums::CLOUD;
    FwFilehandler *library = FwFilehandler::getInstance();
    if (library->addToEntry(entry.key, entry) != FwFilehandler::Failed)
        library->deletePackageFiles(m_createdFile, entry.path, false);
    else
        LOG_ERROR("The uploaded package's entry could not be recorded; its created file is kept", entry.key);
    Controller::getInstance()->loadMapCloud();
}

void FWcloudHandler::uploadDone()
{
    LOG_INFO("FILE UPLOAD Finished ");
    emit uploadFinished();
}

void FWcloudHandler::listUpdatedForDelete()
{
    FwToken gone = m_oldEntry;
    gone.fileSource = Enums::NONE;
    FwFilehandler::getInstance()->removeFromEntry(gone.key, gone);
    Controller::getInstance()->loadMapCloud();
}

void FWcloudHandler::deleteDone()
{
    emit deleteFinished();
}
