#include "cloud/PFcloudHandler.h"

#include <QDir>
#include <QFile>
#include <QJsonValue>

#include "LogMacros.h"
#include "cloud/BlobName.h"
#include "cloud/CloudManifest.h"
#include "utility/LibraryPaths.h"
#include "library/PfFileHandler.h"

namespace {
const QString PfCloudListKey = QStringLiteral("partsfinderfiles");
constexpr int PfCloudPathNames = 3;  // "/" range "/" product "/" component
using Library = LibraryPaths::Library;
}

PFcloudHandler::PFcloudHandler(QObject *parent)
    : PFcloudHandler(CloudEndpoint::production(), BlobTransferLimits(), BlobTransferTimings(), parent)
{
}

PFcloudHandler::PFcloudHandler(const CloudEndpoint &endpoint, BlobTransferLimits limits,
                               BlobTransferTimings timings, QObject *parent)
    : CloudAdminHandler(endpoint, limits, timings, parent)
{
    m_entriesWorkPath = workCopyPath(QStringLiteral("PartsFinderEntries.json"));
    connect(this, &PFcloudHandler::updateNewPackageName, PfFileHandler::getInstance(), &PfFileHandler::newPackageName);
}

QString PFcloudHandler::listBlobName() const
{
    return CloudManifest::current().partsFinderEntriesName;
}

bool PFcloudHandler::checkIfSamePartsFinderExistAlready(QString fileName)
{
    return !PfFileHandler::getInstance()->getPfToken(fileName).key.isEmpty();
}

void PFcloudHandler::uploadToLocal(QString fileName, QString entryPath, QString authorAndComment,
                                   QStringList deviceModelIDs, QStringList payloadsType)
{
    const QString head = QStringLiteral("Error In Creation");
    if (!mayStartLocal(head))
        return;
    PfToken token;
    token.key = fileName;
    token.path = entryPath;
    token.authorAndComment = authorAndComment;
    QStringList ids;
    for (const QString &id : std::as_const(deviceModelIDs))
        ids << QStringLiteral("0x") + id.toUpper();
    token.deviceModelIDs = ids.join(QLatin1Char(','));
    token.payloadType = payloadsType.join(QLatin1Char(',')).toUpper();
    token.fileSource = Enums::LOCAL;
    emit updateNewPackageName(entryPath);
    if (PfFileHandler::getInstance()->addOrUpdateToEntries(fileName, token, QString()) == PfFileHandler::Written)
        emit localUpdateFinished();
    else
        emit error(head, QStringLiteral("Package Creation Error"));
}

void PFcloudHandler::uploadToCloud(QString name)
{
    const QString head = QStringLiteral("Error In Uploading");
    if (!mayStartCloudWrite(head))
        return;
    m_newEntry = PfFileHandler::getInstance()->getPfToken(name);
    m_oldEntry = PfToken();
    if (m_newEntry.key.isEmpty() || listBlobName().isEmpty()) {
        LOG_CRITICAL("file not exist ", name);
        emit error(head, QStringLiteral("File already in exists"));
        return;
    }
    const UploadPaths paths = uploadPaths(Library::PartsFinder, CloudManifest::current().partsFinderBasePath, m_newEntry.path, PfCloudPathNames, m_newEntry.key);
    if (m_newEntry.fileSource != Enums::LOCAL || !paths.valid) {
        LOG_CRITICAL("Upload refused: not a created package with its file ", name);
        emit error(head, QStringLiteral("Only a created package with its file can be uploaded"));
        return;
    }
    m_createdFile = paths.created;
    m_newEntry.fileSource = Enums::CLOUD;
    stampLastModified();
    startUpload(paths.created, paths.blob, paths.target);
}

void PFcloudHandler::deletePartsFinderFile(QString partsFinderKey)
{
    const QString head = QStringLiteral("Error in Deletion");
    if (partsFinderKey.isEmpty()) {
        LOG_CRITICAL("file not exist ", partsFinderKey);
        emit error(head, QStringLiteral("File already in exists"));
        return;
    }
    if (!mayStartCloudWrite(head))
        return;
    m_newEntry = PfToken();
    m_oldEntry = PfFileHandler::getInstance()->getPfToken(partsFinderKey);
    if (m_oldEntry.key.isEmpty() || listBlobName().isEmpty()) {
        LOG_CRITICAL("file not exist ", partsFinderKey);
        emit error(head, QStringLiteral("File already in exists"));
        return;
    }
    if (m_oldEntry.fileSource == Enums::CLOUD || m_oldEntry.fileSource == Enums::DOWNLOADED) {
        const QString blob = CloudManifest::current().partsFinderBasePath + m_oldEntry.path + QLatin1Char('/') + m_oldEntry.key;
        if (!BlobName::isValidPath(blob) || LibraryPaths::entryNames(m_oldEntry.path, PfCloudPathNames).isEmpty()) {
            LOG_CRITICAL("Delete refused: unusable package path ", partsFinderKey);
            emit error(head, QStringLiteral("File already in exists"));
            return;
        }
        stampLastModified();
        startDelete(blob);
        return;
    }
    m_oldEntry.fileSource = Enums::NONE;
    PfFileHandler::getInstance()->removeFromEntries(m_oldEntry.key, m_oldEntry, QString());
    emit deleteFinished();
}

bool PFcloudHandler::editListForUpload(QJsonObject &list)
{
    // The same key: an entry the list already holds for it is replaced.
    return putListEntry(list, PfCloudListKey, m_newEntry.key, m_newEntry.toEntry());
}

bool PFcloudHandler::editListForDelete(QJsonObject &list)
{
    return dropListEntry(list, PfCloudListKey, m_oldEntry.key);
}

bool PFcloudHandler::freshListForUpload(QJsonObject &list)
{
    list = QJsonObject();
    return editListForUpload(list);
}

void PFcloudHandler::packageFetched(bool fetched)
{
    PfToken entry = m_newEntry;
    entry.fileSource = fetched ? Enums::DOWNLOADED : Enums::CLOUD;
    PfFileHandler *library = PfFileHandler::getInstance();
    if (library->addOrUpdateToEntries(entry.key, entry, m_lastModified) != PfFileHandler::Failed)
        library->deletePackageFiles(m_createdFile, entry.path, false);
    else
        LOG_ERROR("The uploaded package's entry could not be recorded; its created file is kept", entry.key);
}

void PFcloudHandler::uploadDone()
{
    LOG_INFO("FILE UPLOAD Finished ");
    emit uploadFinished();
}

void PFcloudHandler::listUpdatedForDelete()
{
    PfToken gone = m_oldEntry;
    gone.fileSource = Enums::NONE;
    PfFileHandler::getInstance()->removeFromEntries(gone.key, gone, m_lastModified);
}

void PFcloudHandler::deleteDone()
{
    emit deleteFinished();
}
