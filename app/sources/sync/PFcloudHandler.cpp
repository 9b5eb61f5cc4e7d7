/*
 * Adapts the shared package handling to parts finder files. kind() supplies the library, manifest
 * fields and entry functions that set this library apart, while the slots turn their arguments
 * into a token or a key and pass it on to the shared upload, delete and local registration steps.
 */
#include "PFcloudHandler.h"

PFcloudHandler::Kind PFcloudHandler::kind()
{
    // Entry paths: "/" range "/" product "/" component.
    return {LibraryPaths::Library::PartsFinder, QStringLiteral("PartsFinderEntries.json"),
            QStringLiteral("partsfinderfiles"), &CloudManifest::Values::partsFinderEntriesName,
            &CloudManifest::Values::partsFinderBasePath, [](const PfToken &) { return 3; }, &PfFileHandler::getPfToken,
            write(&PfFileHandler::addOrUpdateToEntries), write(&PfFileHandler::removeFromEntries),
            QStringLiteral("a created package with its file"), true};
}

bool PFcloudHandler::checkIfSamePartsFinderExistAlready(QString fileName)
{
    // An entry with an empty key counts as not found.
    return !entry(fileName).key.isEmpty();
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
    // Only the ID is put in upper case, not its prefix: "1a2" and "3f" become "0x1A2,0x3F".
    QStringList ids;
    for (const QString &id : std::as_const(deviceModelIDs))
        ids << QStringLiteral("0x") + id.toUpper();
    token.deviceModelIDs = ids.join(QLatin1Char(','));
    token.payloadType = payloadsType.join(QLatin1Char(',')).toUpper();
    token.fileSource = Enums::LOCAL;
    // Sent before registration, so listeners get the entry path even when registerLocal() fails;
    // localUpdateFinished follows only on success.
    emit updateNewPackageName(entryPath);
    if (registerLocal(token, head))
        emit localUpdateFinished();
}

void PFcloudHandler::uploadToCloud(QString name)
{
    uploadPackage(name);
}

void PFcloudHandler::deletePartsFinderFile(QString partsFinderKey)
{
    deletePackage(partsFinderKey);
}
