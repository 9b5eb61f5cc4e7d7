/*
 * Describes the firmware library to the shared package sequences and turns the loose strings of a
 * page into an FwToken. The description names the index work list, the manifest fields and the
 * token functions the base template works with. Registration runs its guards first, then builds
 * the token, announces the package name and records the entry; upload and delete go straight to
 * the base.
 */
#include "cloud/FWcloudHandler.h"

#include "LogMacros.h"
#include "cloud/BlobName.h"
#include "cloud/CloudManifest.h"
#include "library/FwFilehandler.h"
#include "utility/LibraryPaths.h"

namespace {
constexpr int FwCloudPathNames = 3;  // "/" series "/" fixture "/" version
}

FWcloudHandler::Kind FWcloudHandler::kind()
{
    return {.library = LibraryPaths::Library::Firmware, .workList = QStringLiteral("FirmwareEntries.json"),
            .listMember = QStringLiteral("firmwarefiles"), .listName = &CloudManifest::Values::firmwareEntriesName,
            .listUrl = &CloudManifest::Values::firmwareEntriesUrl,
            .basePath = &CloudManifest::Values::firmwareBasePath,
            .pathNames = [](const FwToken &) { return FwCloudPathNames; },
            .entry = &FwFilehandler::getFwToken, .record = write(&FwFilehandler::addToEntry),
            .forget = write(&FwFilehandler::removeFromEntry),
            .uploadable = QStringLiteral("a created package with its file"),
            .changed = [] {
                // The hook may be unset, so it is tested before the call.
                if (programLink().mapChanged)
                    programLink().mapChanged();
            }};
}

void FWcloudHandler::uploadToLocal(QString name, QString comments, QString entryPath, QString bootmode,
                                   QString manufacturer, QString isItInCloud, QString hasBankFile,
                                   QString hasK7FWFile, bool isUpdatableViaDMX, bool isUpdatableViaNetwork,
                                   QStringList devModelID)
{
    LOG_INFO(" all parameters :- ", CloudText::escaped(name), CloudText::escaped(comments), CloudText::escaped(entryPath),
             bootmode, CloudText::escaped(manufacturer), isItInCloud);
    const QString head = QStringLiteral("Error In Creation");
    if (!mayStartLocal(head) || !indexReadable(head))
        return;
    if (!entry(name).key.isEmpty()) {
        emit error(head, NotFoundText);
        return;
    }
    FwToken token;
    token.key = name;
    token.path = entryPath;
    token.comment = comments;
    // toUInt gives 0 for text that is no decimal number, so an empty or malformed boot mode is
    // stored as 0, and the two file flags below behave alike.
    token.bootMode = bootmode.toUInt();
    token.manufacturer = manufacturer;
    token.fileSource = Enums::LOCAL;
    token.hasBankFile = hasBankFile.toUInt();
    token.hasK7FWFile = hasK7FWFile.toUInt();
    token.viaDMX = isUpdatableViaDMX;
    token.viaNetwork = isUpdatableViaNetwork;
    QStringList ids;
    // The prefix is added unconditionally, so ids must come without it: "12AB" and "0c" become
    // "0x12AB,0x0c", with the case of the digits kept.
    for (const QString &id : std::as_const(devModelID))
        ids << QStringLiteral("0x") + id;
    token.deviceModelID = ids.join(QLatin1Char(','));
    if (!namesShowable({name, entryPath}, head, createdFile(token)))
        return;

    emit updateNewPackageName(entryPath);
    if (registerLocal(token, head, createdFile(token)))
        emit localUpdateFinished();
    // Runs after a failed registration too, whereas localUpdateFinished reports success only.
    libraryChanged();
}

void FWcloudHandler::uploadFirmwareFile(QString name)
{
    // The worker's answers arrive queued: the page hears of the start first.
    if (uploadPackage(name))
        emit uploadStarted();
}

void FWcloudHandler::deleteFromCloud(QString name)
{
    deletePackage(name);
}
