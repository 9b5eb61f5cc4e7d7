/*
 * Supplies the parts-finder description for the shared package sequences and builds a PfToken from
 * the page's input. Registration passes the guards, fills the token, checks that its names can be
 * shown and only then announces and records it. Unlike the firmware handler, it does not stop at a
 * name that is already listed.
 */
#include "cloud/PFcloudHandler.h"

PFcloudHandler::Kind PFcloudHandler::kind()
{
    return {.library = LibraryPaths::Library::PartsFinder, .workList = QStringLiteral("PartsFinderEntries.json"),
            .listMember = QStringLiteral("partsfinderfiles"), .listName = &CloudManifest::Values::partsFinderEntriesName,
            .listUrl = &CloudManifest::Values::partsFinderEntriesUrl,
            .basePath = &CloudManifest::Values::partsFinderBasePath,
            .pathNames = [](const PfToken &) { return 3; },  // "/" range "/" product "/" component
            .entry = &PfFileHandler::getPfToken, .record = write(&PfFileHandler::addOrUpdateToEntries),
            .forget = write(&PfFileHandler::removeFromEntries),
            .uploadable = QStringLiteral("a created package with its file"), .createsList = true};
}

bool PFcloudHandler::checkIfSamePartsFinderExistAlready(QString fileName)
{
    // The lookup reports an unlisted name through a token with an empty key.
    return !entry(fileName).key.isEmpty();
}

void PFcloudHandler::uploadToLocal(QString fileName, QString entryPath, QString authorAndComment,
                                   QStringList deviceModelIDs, QStringList payloadsType)
{
    const QString head = QStringLiteral("Error In Creation");
    if (!mayStartLocal(head) || !indexReadable(head))
        return;
    PfToken token;
    token.key = fileName;
    token.path = entryPath;
    token.authorAndComment = authorAndComment;
    QStringList ids;
    // Only the id is upper-cased, before the prefix goes on, so the x stays small: "ab12" becomes
    // "0xAB12".
    for (const QString &id : std::as_const(deviceModelIDs))
        ids << QStringLiteral("0x") + id.toUpper();
    token.deviceModelIDs = ids.join(QLatin1Char(','));
    // Joined first and upper-cased as a whole: "a1" and "b2" are stored as "A1,B2".
    token.payloadType = payloadsType.join(QLatin1Char(',')).toUpper();
    token.fileSource = Enums::LOCAL;
    // A package listed under the name keeps its file.
    if (!namesShowable({fileName, entryPath}, head, entry(fileName).key.isEmpty() ? createdFile(token) : QString()))
        return;
    emit updateNewPackageName(entryPath);
    // The finish signal depends on the result, so a failed registration ends without it.
    if (registerLocal(token, head, createdFile(token)))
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
