#include "cloud/DownloaderPrivate.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSet>
#include <QSemaphore>
#include <QSettings>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include "gdtf/GdtfLibraryLink.h"
#include "LogMacros.h"
#include "communication/NetworkChecker.h"
#include "cloud/AbandonedReply.h"
#include "cloud/AccessToken.h"
#include "cloud/BlobRestClient.h"
#include "cloud/BlobRetry.h"
#include "cloud/CloudText.h"
#include "cloud/SharedKeySigner.h"
#include "cloud/TransferRateWatch.h"
#include "cloud/latestVersionResolver.h"
#include "utility/FileLoader.h"
#include "library/FixtureBasePath.h"
#include "library/FolderReads.h"
#include "library/FwFilehandler.h"
#include "library/LibraryIndexFile.h"
#include "library/LibraryIndexEngineBase.h"
#include "library/LibraryLeftovers.h"
#include "gdtf/GdtfArchive.h"
#include "library/GdtfArchiveStamp.h"
#include "utility/LibraryPaths.h"
#include "library/PackageFiles.h"
#include "library/PfFileHandler.h"
#include "utility/QVSettings.h"
#include "utility/SafeFileCopy.h"
#include "utility/SaveFileCommit.h"
#include "library/LibraryIndexFacts.h"
#include "library/TfFilehandler.h"

namespace DownloaderPrivateDetail {
// Whole answers held in memory are bounded.
constexpr qint64 MaxManifestBytes = 1024 * 1024;
constexpr int TeardownWaitMs = 10000;

struct LibraryFacts {
    const char *listKey;
    const char *status;
    const char *shortName;
    const char *indexBase;
    const char *pattern;
    int pathNames; // names of an entry path; -1: the entry path is not used
};
constexpr LibraryFacts Facts[4] = {
    {"firmwarefiles", "FIRMWARE", "fw", "FirmwareEntries", "*.TovrekFirmware", 3},
    {"fixturefiles", "FIXTURE", "fix", "FixtureEntries", "*.TovrekFixture", 2},
    {"gdtffiles", "GDTF", "gdtf", "GDTFEntries", "", -1},
    {"partsfinderfiles", "PARTSFINDER", "pf", "PartsFinderEntries", "*.TovrekPartsFinder", 3},
};
const QString MappingKey = QStringLiteral("parametermappingfile");

// What a failed run or package reports: each cause has its own text, so that the user
// can tell a missing connection from a refused one, a broken cloud document from a
// full or unwritable disk.
const QString NoConnectionText = QStringLiteral("Unable to connect");
// The address the worker was built with is not one the cloud can be asked at: nothing
// on the user's line or in the cloud is at fault, and no retry will help.
const QString EndpointUnusableText = QStringLiteral("Cloud address not usable: please contact customer care");
// The connection was made and then broke off (the server closed it, without an answer or
// in the middle of one): the line was there, so it is not told as no connection.
const QString BrokeOffText = QStringLiteral("Connection broke off during the download");
const QString AccessRefusedText = QStringLiteral("Cloud access refused");
const QString ManifestMalformedText = QStringLiteral("Cloud manifest malformed");
const QString ManifestMissingText = QStringLiteral("Cloud manifest missing");
const QString ListMalformedText = QStringLiteral("Cloud list malformed: ");
const QString ListMissingText = QStringLiteral("Cloud list missing: ");
const QString StorageText = QStringLiteral("Storage full or unwritable: ");
// This machine's own index of a library is there but cannot be read (cut short, not
// an object, a folder in its place, no right to read it). It is kept as it is, never
// written over; freeing disk space would not help, so it is not called a storage fault.
const QString IndexUnreadableText = QStringLiteral("Local library index unreadable: ");
const QString PackageMissingText = QStringLiteral("Package missing in the cloud: ");
const QString GdtfRefusedText = QStringLiteral("GDTF archive refused: ");
const QString EntryRefusedText = QStringLiteral("Cloud entry refused: ");
const QString GdtfFolderKeptText = QStringLiteral("GDTF folder could not be removed: ");
const QString GdtfFileKeptText = QStringLiteral("GDTF file could not be removed: ");
const QString PackageFileKeptText = QStringLiteral("Package file could not be removed: ");
const QString PackageBeingReadText =
    QStringLiteral("Package kept while it is being unpacked; the next sync removes it: ");
const QString PackageDamagedText = QStringLiteral("Package damaged in the cloud: ");
// The blob was replaced after its list was read: the entry read describes another
// version, so the blob is not stored under it. The key stays to be fetched: the next
// run reads the list again and fetches it with the entry that names it.
const QString PackageChangedText = QStringLiteral("Package changed in the cloud during the sync, not taken: ");
const QString IncompleteText = QStringLiteral("Synchronization Incomplete: ");
const QString BusyText = QStringLiteral("Cloud service busy");
const QString ForeignAnswerText = QStringLiteral("Cloud answer not from the storage service");
const QString ManualRefusedText = QStringLiteral("Download not started: ");
const QString TooSlowText = QStringLiteral("Cloud transfer too slow");
const QString PackageCutText = QStringLiteral("Package transfer cut short: ");
// An answer that states neither its length nor a checksum, and is not sent in chunks,
// ends with its connection: a connection cut in the middle of it would end it the same way.
const QString PackageUnconfirmedText =
    QStringLiteral("Package transfer not confirmed whole, no length or checksum stated: ");
// An answer that states no length and goes on past what any package may be.
const QString PackageTooLongText = QStringLiteral("Package answer longer than any package may be (%1 MB): ");
const QString ListCutText = QStringLiteral("Cloud list transfer cut short: ");
// A server that took the request and then said nothing for the whole wait: told as
// that, with the wait and what the run was waiting for.
const QString NoAnswerText = QStringLiteral("No answer from the library server within %1 s");
// Package or list answers the service began and the connection then broke off, that
// never came or moved too slowly within their waits, and packages the service kept
// refusing as busy however often asked, with no whole answer between them: from this
// many on it is the line or the service going down, not one package or list, and the
// run ends there. Each further package would cost its waits
// again, a library of thousands hours.
constexpr int UnservedInRow = 3;
const QString PackageDeclinedText = QStringLiteral("Package refused by the cloud: ");
const QString ListDeclinedText = QStringLiteral("Cloud list refused by the cloud: ");
const QString ListExpiredText = QStringLiteral("Cloud list access expired: ");
// A list or package the service keeps from the sync while it serves the manifest and
// the other lists: "Cloud access refused" with what it refused and the service's code.
const QString BeyondReachText = QStringLiteral(" (not readable with the sync's access: %1)");
const QString GdtfImportKeptText = QStringLiteral("GDTF file kept as imported, the cloud's copy is not shown: ");
// The cloud's list names one current mapping file; one that names several does not say
// which of them the library is to use. None of them is fetched or added, and none the
// library has is marked as gone because of it: its current one stays.
const QString SeveralMappingsText = QStringLiteral("Cloud list names several mapping files, none of them taken: ");

// The cause of a failed answer: the connection itself; the storage refusing the
// access (a wrong signature or key), or an access it takes as good not reaching the
// blob (below); an answer that names no blob; the service declining this one blob with
// its own error code (one moved to the archive tier answers 409 "BlobArchived", a
// name it will not take 400); the service failing or shedding load (asked again
// first, see BlobRetry); or something between the program and the storage answering
// in its place: a redirect, or a whole success without the blob type every blob read
// carries (a proxy's or portal's page). A refusal (401, 403) that states nothing of
// the service's own is a web filter's or proxy's on the way, not the storage's.
//
// A refusal the service names as one of authorisation (403 "Authorization..."), not of
// authentication ("AuthenticationFailed", a wrong signature or key), says the access the
// request was made with is good but does not reach that blob: an access signature
// without the read permission, for other resource types, services, addresses or
// protocols, or a container the anonymous read does not reach (the emulator answers that
// with "AuthorizationFailure", the cloud with 404 "ResourceNotFound"). It is beyond reach.
enum class AnswerFault { Connection, Refused, RefusedOnTheWay, BeyondReach, Missing, Declined, Busy, Foreign };
bool beyondReachCode(const QByteArray &storageCode)
{
    static const QByteArrayList codes{"AuthorizationFailure",          "AuthorizationPermissionMismatch",
                                      "AuthorizationResourceTypeMismatch", "AuthorizationSourceIPMismatch",
                                      "AuthorizationProtocolMismatch",  "AuthorizationServiceMismatch"};
    return codes.contains(storageCode);
}
AnswerFault answerFault(int status, const QByteArray &storageCode, bool wholeAnswer, bool serviceAnswered)
{
    if ((status == 401 || status == 403) && !serviceAnswered)
        return AnswerFault::RefusedOnTheWay;
    if ((status == 403 && beyondReachCode(storageCode)) || (status == 404 && storageCode == "ResourceNotFound"))
        return AnswerFault::BeyondReach;
    if (status == 401 || status == 403)
        return AnswerFault::Refused;
    if (status == 404)
        return AnswerFault::Missing;
    if (BlobRetry::isRefusedUnderLoad(status) || BlobRetry::isTransientFailure(status))
        return AnswerFault::Busy;
    if (status >= 400 && status < 500 && !storageCode.isEmpty())
        return AnswerFault::Declined;
    if ((status >= 300 && status < 400) || (status >= 200 && status < 300 && wholeAnswer))
        return AnswerFault::Foreign;
    return AnswerFault::Connection;
}

bool fromBlobService(const QNetworkReply *reply)
{
    return reply->hasRawHeader("x-ms-blob-type");
}

// Whether the bytes received are the whole blob: its stated length and, when the blob
// states one, its MD5. A blob put together from blocks by another tool states no MD5;
// its length is then what is checked, never a reason to refuse it.
bool answerIntact(const QNetworkReply *reply, qint64 received, const QByteArray &md5)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != received)
        return false;
    const QByteArray stated = reply->rawHeader("Content-MD5");
    return stated.isEmpty() || QByteArray::fromBase64(stated) == md5;
}

// Whether the answer marks its own end: a stated length, chunks or an HTTP/2 stream (one
// cut before that end fails as a transfer error). Any other answer ends with its
// connection, and a connection cut in the middle of it ends it the same way.
bool answerEndFramed(const QNetworkReply *reply)
{
    return reply->header(QNetworkRequest::ContentLengthHeader).isValid()
        || reply->rawHeader("Transfer-Encoding").toLower().contains("chunked")
        || reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
}

// Whether a JSON text stops before its document does: what an answer cut short leaves.
bool jsonRunsOut(const QByteArray &text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return error.error != QJsonParseError::NoError && error.offset >= text.size();
}

// The library tokens of listed entries (key -> entry text), for one removeAll.
template <class Token, class Extract>
QMap<QString, Token> tokensOfListed(const QMap<QString, QString> &listed, Extract extract)
{
    QMap<QString, Token> tokens;
    for (auto it = listed.begin(); it != listed.end(); ++it)
        tokens.insert(it.key(), extract(it.key(), it.value()));
    return tokens;
}

// Of the kept keys, those whose package a page is unpacking now.
template <class Token>
QSet<QString> beingUnpacked(LibraryPaths::Library library, const QMap<QString, Token> &tokens,
                            const QStringList &kept)
{
    QSet<QString> keys;
    for (const QString &key : kept) {
        const Token token = tokens.value(key);
        const QString root = LibraryPaths::rootFor(library, Enums::FileSource(token.fileSource));
        const int names = token.path.isEmpty() ? 0 : int(token.path.count(QLatin1Char('/')));
        const QString package = LibraryPaths::resolve(root, token.path, names, key);
        if (!package.isEmpty() && FolderReads::reading(FolderReads::folderOf(package)))
            keys.insert(key);
    }
    return keys;
}

// Whether a removed entry's package is still on disk after its deletion: the entry
// then stays listed, and the run names the package, or it would go unseen.
template <class Token>
std::function<bool(const QString &, const Token &)> packageStillOnDisk(LibraryPaths::Library library)
{
    // A firmware or parts-finder package has a folder of its own, which goes with it:
    // files unpacked there that stay are the package staying. Fixture-file versions
    // share their fixture's folder, so there only the package file counts.
    const bool ownFolder = library != LibraryPaths::Library::Fixture;
    return [library, ownFolder](const QString &key, const Token &token) {
        const QString root = LibraryPaths::rootFor(library, Enums::FileSource(token.fileSource));
        const int names = token.path.isEmpty() ? 0 : int(token.path.count(QLatin1Char('/')));
        const PackageFiles::Left left = PackageFiles::leftBehind(root, token.path, names, key);
        return left == PackageFiles::Left::PackageFile || (ownFolder && left == PackageFiles::Left::OtherFiles);
    };
}

int libraryOf(const QString &listKey)
{
    for (int i = 0; i < 4; ++i)
        if (listKey == QLatin1String(Facts[i].listKey))
            return i;
    return -1;
}

// Why a library index could not be changed: an index that is there but cannot be read
// is named as such; any other failure is the write's.
QString indexFailure(const QString &indexPath)
{
    QJsonObject unused;
    const bool unreadable = QFileInfo::exists(indexPath) && !LibraryIndexFile(indexPath).readSound(unused);
    return (unreadable ? IndexUnreadableText : StorageText) + QFileInfo(indexPath).fileName();
}

LibraryPaths::Library pathLibrary(int library)
{
    return library == DownloaderPrivate::Firmware ? LibraryPaths::Library::Firmware
        : library == DownloaderPrivate::Fixture   ? LibraryPaths::Library::Fixture
                                                  : LibraryPaths::Library::PartsFinder;
}

QString gdtfFolder(const QString &name)
{
    return LibraryPaths::dataFolder() + QStringLiteral("/Tovrek_GDTFs/") + name;
}

// The converted folders of the GDTF files the user imported: those of the archives in
// "User". Read once per use, not once per cloud file.
QSet<QString> importedGdtfFolders()
{
    QSet<QString> folders;
    const QStringList archives =
        QDir(gdtfFolder(QStringLiteral("User"))).entryList({QStringLiteral("*.gdtf")}, QDir::Files | QDir::NoSymLinks);
    for (const QString &file : archives) {
        const QString folder = GdtfArchive::folderName(file);
        if (!folder.isEmpty())
            folders.insert(folder);
    }
    return folders;
}

// Whether the converted folder stem is the user's: an archive the user imported has
// that folder's name, or the folder says it was unpacked from the user's folder.
bool userGdtfFolder(const QSet<QString> &imported, const QString &stem)
{
    if (imported.contains(stem))
        return true;
    const std::optional<GdtfArchiveStamp> stamp = GdtfArchiveStamp::read(gdtfFolder(QStringLiteral("Converted/")) + stem);
    return stamp && stamp->sourceFolder == QDir(gdtfFolder(QStringLiteral("User"))).absolutePath();
}

bool isMappingKey(int library, const QString &key)
{
    return library == DownloaderPrivate::Fixture && FixToken::kindOf(key) == FixToken::Kind::MappingFile;
}

// Whether a fixture-file document's parameter-mapping value is one every reader takes:
// absent, null, a text or an array of texts.
bool mappingWellFormed(const QJsonValue &mapping)
{
    if (mapping.isArray()) {
        const QJsonArray elements = mapping.toArray();
        return std::all_of(elements.begin(), elements.end(), [](const QJsonValue &element) { return element.isString(); });
    }
    return mapping.isUndefined() || mapping.isNull() || mapping.isString();
}

// The parameter-mapping value of a fixture-file document as a list of texts.
QStringList mappingTexts(const QJsonValue &value)
{
    if (value.isString())
        return {value.toString()};
    QStringList texts;
    if (value.isArray())
        for (const QJsonValue &element : value.toArray())
            texts.append(element.toString());
    return texts;
}

// A name from the cloud that can be a file name of the library: plain for the path
// resolver, and free of characters that would break the line it is shown on.
bool plainCloudName(const QString &name)
{
    return LibraryPaths::isPlainName(name) && !CloudText::breaksLine(name);
}

// The file names of a cloud mapping value that names several files the library could
// take (an array of more than one plain name), in their order; empty for one that names
// one such file or none. A name that cannot be a file name is refused on its own.
QStringList severalMappingNames(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    QStringList names;
    QSet<QString> seen;
    for (const QString &text : mappingTexts(value)) {
        const QString name = TfFilehandler::mappingTokenFromEntry(text).key;
        if (plainCloudName(name) && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names.size() > 1 ? names : QStringList();
}

// Whether a cloud entry can be taken in: a plain key, an entry path of plain names (for
// the libraries whose packages land by it) and the file-source field.
bool cloudEntrySafe(int library, const QString &key, const QString &entry)
{
    if (!plainCloudName(key))
        return false;
    const QStringList fields = entry.split(QLatin1Char('|'));
    if (fields.size() <= DownloaderPrivate::fileSourceField(QLatin1String(Facts[library].listKey)))
        return false;
    if (CloudText::breaksLine(fields.at(0)))
        return false;
    const int names = Facts[library].pathNames;
    if (library == DownloaderPrivate::Gdtf)
        return !GdtfArchive::folderName(key).isEmpty();
    return names < 0 || !LibraryPaths::entryNames(fields.at(0), names).isEmpty();
}

// The packages a cloud list asks for that the merge refuses to take in (unsafe names,
// an entry without its file source): key -> entry. An entry the cloud marks as deleted
// asks for nothing; in latest-only mode only a model's newest version is asked for; a
// mapping file is asked for as a full run fetches one.
QMap<QString, QString> refusedToFetch(int library, const QJsonObject &cloud, bool latestOnly)
{
    const QString listKey = QLatin1String(Facts[library].listKey);
    const QJsonObject list = cloud.value(listKey).toObject();
    QSet<QString> latest;
    if (latestOnly)
        for (const QString &key : latestVersionResolver().resolveLatest(list))
            latest.insert(key);
    QMap<QString, QString> refused;
    for (auto it = list.begin(); it != list.end(); ++it) {
        const QString entry = it.value().toString();
        if (cloudEntrySafe(library, it.key(), entry) || DownloaderPrivate::fileSourceOf(listKey, entry) == Enums::DELETED
            || (latestOnly && !latest.contains(it.key())))
            continue;
        refused.insert(it.key(), entry);
    }
    if (library == DownloaderPrivate::Fixture) {
        for (const QString &text : mappingTexts(cloud.value(MappingKey))) {
            const FixToken token = TfFilehandler::mappingTokenFromEntry(text);
            if (!token.key.isEmpty() && !plainCloudName(token.key)
                && (token.fileSource == Enums::CLOUD || token.fileSource == Enums::DOWNLOADED))
                refused.insert(token.key, text);
        }
    }
    return refused;
}

// The mapping value with its unsafe file names left out: a text stays when its name
// is plain, an array keeps its plain elements; undefined when nothing is left (null,
// an empty array or text, or only unsafe names), which the caller takes as "no member".
QJsonValue safeMapping(const QJsonValue &value)
{
    auto safe = [](const QString &text) {
        const QString name = TfFilehandler::mappingTokenFromEntry(text).key;
        if (plainCloudName(name))
            return true;
        LOG_WARN("Cloud mapping file refused:", CloudText::escaped(name));
        return false;
    };
    if (value.isString())
        return safe(value.toString()) ? value : QJsonValue(QJsonValue::Undefined);
    if (!value.isArray())
        return QJsonValue(QJsonValue::Undefined);
    QJsonArray kept;
    for (const QJsonValue &element : value.toArray())
        if (safe(element.toString()))
            kept.append(element);
    // An empty array in the index would leave the library without its mapping series.
    return kept.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(kept);
}
} // namespace DownloaderPrivateDetail

using namespace DownloaderPrivateDetail;

DownloaderPrivate::DownloaderPrivate(const DownloaderTimings &timings, const CloudEndpoint &endpoint,
                                     NetworkChecker *network, GdtfLibraryLink *gdtf, bool autoStart)
    : m_timings(timings)
    , m_endpoint(endpoint)
    , m_network(network)
    , m_gdtf(gdtf)
    , m_outcome({QLatin1String(DownloaderPrivateDetail::Facts[0].status), QLatin1String(DownloaderPrivateDetail::Facts[1].status),
                 QLatin1String(DownloaderPrivateDetail::Facts[2].status), QLatin1String(DownloaderPrivateDetail::Facts[3].status)})
{
    Q_ASSERT(m_gdtf);
    for (auto &flag : m_hasSynced)
        flag.store(false);
    m_watchdog = new QTimer(this);
    m_watchdog->setSingleShot(true);
    m_syncTimer = new QTimer(this);
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    m_pace = new TransferRateWatch(m_timings.pace, this);
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("CloudDownloader"));
    // Known from the start, so that no step can take an empty path for an index.
    const QString cloud = LibraryPaths::indexFolder();
    for (int i = 0; i < 4; ++i) {
        m_lib[i].indexPath = cloud + QLatin1Char('/') + QLatin1String(Facts[i].indexBase) + QStringLiteral(".json");
        m_lib[i].copyPath = cloud + QLatin1Char('/') + QLatin1String(Facts[i].indexBase) + QStringLiteral(".tmp");
    }
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &DownloaderPrivate::onStarted);
    if (autoStart && syncModesChosen())
        start();
}

DownloaderPrivate::~DownloaderPrivate()
{
    if (m_thread->isRunning()) {
        // The reply, the manager and the timers belong to the worker's thread: they are
        // ended there. The wait is bounded; the worker never blocks on this thread.
        QSemaphore done;
        QMetaObject::invokeMethod(this, [this, &done] {
            teardown();
            done.release();
        }, Qt::QueuedConnection);
        if (!done.tryAcquire(1, TeardownWaitMs))
            LOG_CRITICAL("Cloud download worker did not end its run in time");
        m_thread->quit();
        if (!m_thread->wait(TeardownWaitMs))
            LOG_CRITICAL("Cloud download thread did not stop in time");
    }
    delete m_thread;
}

void DownloaderPrivate::teardown()
{
    for (int library = 0; library < 4; ++library)
        registerLanded(library);
    m_stopRequested = true;
    m_watchdog->stop();
    m_syncTimer->stop();
    releaseReply();
    delete m_networkManager;
    m_networkManager = nullptr;
}

bool DownloaderPrivate::syncModesChosen()
{
    QVSettings settings;
    return settings.contains(QStringLiteral("firmwarefiles_SyncMode"))
        && settings.contains(QStringLiteral("partsfinderfiles_SyncMode"));
}

void DownloaderPrivate::start()
{
    if (m_thread->isRunning())
        return;
    m_thread->start(QThread::InheritPriority);
}

void DownloaderPrivate::setFreeSpaceQuery(FreeSpace::Query query)
{
    QMutexLocker lock(&m_factsLock);
    m_freeSpace = std::move(query);
}

bool DownloaderPrivate::isRunning() const
{
    return m_thread->isRunning();
}

void DownloaderPrivate::setExtraCaCertificates(const QList<QSslCertificate> &certificates)
{
    QMutexLocker lock(&m_factsLock);
    m_extraCa = certificates;
}

QString DownloaderPrivate::cloudVersion() const
{
    return applicationFacts().version;
}

QString DownloaderPrivate::softwareDownloadUrl() const
{
    return applicationFacts().downloadUrl;
}

QString DownloaderPrivate::softwareNotifyText() const
{
    return applicationFacts().notifyText;
}

DownloaderPrivate::ApplicationFacts DownloaderPrivate::applicationFacts() const
{
    QMutexLocker lock(&m_factsLock);
    return {m_cloudVersion, m_softwareDownloadUrl, m_softwareNotifyText};
}

QString DownloaderPrivate::listKey(Library library)
{
    return QLatin1String(Facts[library].listKey);
}

int DownloaderPrivate::fileSourceField(const QString &listKey)
{
    using Library = LibraryPaths::Library;
    for (const Library library : {Library::Firmware, Library::Fixture, Library::PartsFinder})
        if (listKey == LibraryIndexFacts::of(library).listKey)
            return LibraryIndexFacts::of(library).sourceField;
    if (listKey == QLatin1String("gdtffiles"))
        return 1;
    return -1;
}

int DownloaderPrivate::fileSourceOf(const QString &listKey, const QString &entry)
{
    const int field = listKey == MappingKey ? 1 : fileSourceField(listKey);
    const QStringList fields = entry.split(QLatin1Char('|'));
    if (entry.isEmpty() || field < 0 || fields.size() <= field)
        return Enums::NONE;
    return fields.at(field).toInt();
}

int DownloaderPrivate::mappingFileSource(const QString &entry)
{
    return fileSourceOf(MappingKey, entry);
}

bool DownloaderPrivate::listWellFormed(const QJsonObject &document, const QString &listKey)
{
    const QJsonValue list = document.value(listKey);
    if (!list.isObject())
        return false;
    const QJsonObject entries = list.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (!it.value().isString())
            return false;
    if (listKey == QLatin1String("fixturefiles") && !mappingWellFormed(document.value(MappingKey)))
        return false;
    const QJsonValue lastModified = document.value(QStringLiteral("Last-Modified"));
    return lastModified.isUndefined() || lastModified.isNull() || lastModified.isString();
}

QString DownloaderPrivate::parseBytes(qlonglong bytes)
{
    static const QStringList units{QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"),
                                   QStringLiteral("GB")};
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + units.at(unit);
}

Enums::CloudSyncMode DownloaderPrivate::fwModeFromText(const QString &text)
{
    const qsizetype index = Enums::fwSyncModeTexts().indexOf(text);
    return Enums::CloudSyncMode(index < 0 ? 0 : int(index));
}

Enums::PfCloudSyncMode DownloaderPrivate::pfModeFromText(const QString &text)
{
    const qsizetype index = Enums::pfSyncModeTexts().indexOf(text);
    return Enums::PfCloudSyncMode(index < 0 ? 0 : int(index));
}

FwToken DownloaderPrivate::extractFirmwareInformation(const QString &key, const QString &tokens) const
{
    return FwFilehandler::tokenFromEntry(key, tokens);
}

FixToken DownloaderPrivate::extractFixtureInformation(const QString &key, const QString &tokens) const
{
    return TfFilehandler::tokenFromEntry(key, tokens);
}

FixToken DownloaderPrivate::extractMemoryMappingInformation(const QString &key, const QString &tokens) const
{
    Q_UNUSED(key); // the name stands in the text itself
    return TfFilehandler::mappingTokenFromEntry(tokens);
}

GDTFToken DownloaderPrivate::extractGDTFInformation(const QString &key, const QString &tokens) const
{
    return GDTFToken::fromEntry(key, tokens);
}

PfToken DownloaderPrivate::extractPartsFinderInformation(const QString &key, const QString &tokens) const
{
    return PfFileHandler::tokenFromEntry(key, tokens);
}

void DownloaderPrivate::setSyncModes(Enums::CloudSyncMode fw, Enums::PfCloudSyncMode pf)
{
    m_fwSyncMode = fw;
    m_pfSyncMode = pf;
}

void DownloaderPrivate::refreshSyncModes()
{
    QVSettings settings;
    m_fwSyncMode = fwModeFromText(settings.value(QStringLiteral("firmwarefiles_SyncMode")).toString());
    m_pfSyncMode = pfModeFromText(settings.value(QStringLiteral("partsfinderfiles_SyncMode")).toString());
    LOG_INFO("Sync modes", int(m_fwSyncMode), int(m_pfSyncMode));
}

// ---------------------------------------------------------------- thread and cycle

void DownloaderPrivate::onStarted()
{
    const QString cloud = LibraryPaths::indexFolder();
    if (!QDir().mkpath(cloud))
        LOG_INFO(" Failed to create path:", cloud);
    m_networkManager = new QNetworkAccessManager(this);
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    connect(m_syncTimer, &QTimer::timeout, this, &DownloaderPrivate::periodicSync, Qt::QueuedConnection);
    connect(m_watchdog, &QTimer::timeout, this, &DownloaderPrivate::onNetworkLost);
    connect(m_retryTimer, &QTimer::timeout, this, &DownloaderPrivate::sendRequest);
    connect(m_pace, &TransferRateWatch::tooSlow, this, &DownloaderPrivate::onTooSlow);
    if (m_network)
        connect(m_network, &NetworkChecker::nwReachabilityChanged, this,
                &DownloaderPrivate::onNetworkReachabilityChanged, Qt::QueuedConnection);
    connect(this, &DownloaderPrivate::entireCloudsync, this, &DownloaderPrivate::onEntireCloudsync, Qt::QueuedConnection);
    connect(this, &DownloaderPrivate::newCloudsync, this, &DownloaderPrivate::onNewCloudsync, Qt::QueuedConnection);
    connect(this, &DownloaderPrivate::stopCloudsync, this, &DownloaderPrivate::onStopCloudsync, Qt::QueuedConnection);
    connect(this, &DownloaderPrivate::manualDownload, this, &DownloaderPrivate::onManualDownload, Qt::QueuedConnection);
    connect(this, &DownloaderPrivate::customDownload, this, &DownloaderPrivate::onCustomDownload, Qt::QueuedConnection);
    if (!m_syncTimer->isActive())
        m_syncTimer->start(0);
    for (int i = 0; i < 4; ++i)
        loadLibrary(i);
    if (!m_network || m_network->reachability()) {
        refreshSyncModes();
        periodicSync();
    } else {
        emit error(QStringLiteral("Unable to connect"));
    }
    LOG_INFO("Cloud download worker started");
    emit started();
}

void DownloaderPrivate::loadLibrary(int library)
{
    switch (library) {
    case Firmware:
        if (!FwFilehandler::getInstance()->modelLoaded())
            FwFilehandler::getInstance()->updateCloudModel();
        break;
    case Fixture:
        if (!TfFilehandler::getInstance()->modelLoaded())
            TfFilehandler::getInstance()->updateCloudModel();
        break;
    case PartsFinder:
        if (!PfFileHandler::getInstance()->modelLoaded())
            PfFileHandler::getInstance()->updateCloudModel();
        break;
    case Gdtf:
        if (!m_gdtf->isLoaded())
            m_gdtf->unzipAndReparseGdtf(gdtfFolder(QStringLiteral("User")));
        break;
    }
}

void DownloaderPrivate::reloadModel(int library)
{
    switch (library) {
    case Firmware: FwFilehandler::getInstance()->updateCloudModel(); break;
    case Fixture: TfFilehandler::getInstance()->updateCloudModel(); break;
    case PartsFinder: PfFileHandler::getInstance()->updateCloudModel(); break;
    case Gdtf: m_gdtf->unzipAndReparseGdtf(gdtfFolder(QStringLiteral("User"))); break;
    }
}

void DownloaderPrivate::setHasSynced(int library, bool value)
{
    if (m_hasSynced[library].exchange(value) == value)
        return;
    emit hasSyncedValueChanged(library, value);
    switch (library) {
    case Firmware: emit hasFwSyncChanged(); break;
    case Fixture: emit hasFixSyncChanged(); break;
    case Gdtf: emit hasGdtfSyncChanged(); break;
    case PartsFinder: emit hasPfSyncChanged(); break;
    }
}

void DownloaderPrivate::periodicSync()
{
    LOG_INFO("Periodic sync, busy:", m_busy.load());
    m_syncTimer->stop();
    if (!m_busy.load()) {
        m_busy.store(true);
        m_runFailures.clear();
        m_outcome.clear();
        emit cloudSyncStatus(QStringLiteral("Checking for Updates..."), -1, -1);
        // A stop ends the run it met; this run is a new one.
        m_stopRequested = false;
        m_buffer.clear();
        m_runStartedAt = QDateTime::currentDateTimeUtc();
        m_serviceTimeSeen = QDateTime();
        for (int library : {int(Firmware), int(PartsFinder), int(Fixture), int(Gdtf)})
            setHasSynced(library, false);
        for (LibraryState &lib : m_lib)
            lib.listFetched = false;
        m_addCount = 0;
        m_busy.store(true);
        request(Phase::Manifest, -1, QString(), m_endpoint.containerDocument(QStringLiteral("Quarvo.xml")).toString());
    }
    m_syncTimer->start(m_timings.intervalMs);
}

void DownloaderPrivate::restartSyncTimer()
{
    m_syncTimer->stop();
    m_syncTimer->start(m_syncTimer->interval());
}

void DownloaderPrivate::resetRunFlags()
{
    // Whatever ends the run, the packages already in place are registered.
    for (int library = 0; library < 4; ++library)
        registerLanded(library);
    m_busy.store(false);
    m_unservedInRow = 0;
    for (LibraryState &lib : m_lib)
        lib.force = false;
    // Queued: the run's own end report goes out first.
    if (m_queued.asked)
        QMetaObject::invokeMethod(this, &DownloaderPrivate::startQueuedRun, Qt::QueuedConnection);
}

void DownloaderPrivate::restartRun(bool stopping)
{
    m_stopRequested = stopping;
    m_singleListRun = false;
    resetRunFlags();
    for (LibraryState &lib : m_lib)
        lib.downloadUrl.clear();
    releaseReply();
    dropListCopies();
    m_watchdog->stop();
    restartSyncTimer();
}

void DownloaderPrivate::onNewCloudsync()
{
    LOG_INFO("New cloud sync");
    askRun(AskedRun{true, false, false});
}

void DownloaderPrivate::onEntireCloudsync()
{
    LOG_INFO("Entire cloud sync");
    askRun(AskedRun{true, true, false});
}

void DownloaderPrivate::onCustomDownload(Enums::CloudSyncMode fwSync, Enums::PfCloudSyncMode pfSync,
                                         Enums::CloudSyncMode fixSync, Enums::CloudSyncMode gdtfSync)
{
    LOG_INFO("Custom cloud sync", int(fwSync), int(pfSync), int(fixSync), int(gdtfSync));
    askRun(AskedRun{true, false, true, fwSync, pfSync});
}

void DownloaderPrivate::askRun(const AskedRun &asked)
{
    if (!m_busy.load()) {
        beginRun(asked);
        return;
    }
    // The run under way goes on to its end and its own report; the one asked for
    // follows it. Runs asked for meanwhile make one: forced when any was, with the
    // sync modes of the last one.
    LOG_INFO("Cloud sync asked for during a run: it starts when the run has ended");
    const bool force = m_queued.force || asked.force;
    m_queued = asked;
    m_queued.force = force;
}

void DownloaderPrivate::beginRun(const AskedRun &run)
{
    restartRun(false);
    // periodicSync does not touch the force flags; they hold for this run.
    if (run.force)
        for (LibraryState &lib : m_lib)
            lib.force = true;
    if (run.custom) {
        m_fwSyncMode = run.fwSync;
        m_pfSyncMode = run.pfSync;
    } else {
        refreshSyncModes();
    }
    periodicSync();
}

void DownloaderPrivate::startQueuedRun()
{
    // A stop drops it; a run started meanwhile (the periodic one) is followed in turn.
    if (!m_queued.asked || m_stopRequested || m_busy.load() || !m_networkManager)
        return;
    LOG_INFO("Cloud sync asked for during the last run starts");
    beginRun(std::exchange(m_queued, AskedRun{}));
}

void DownloaderPrivate::onStopCloudsync()
{
    LOG_INFO("Stop cloud sync");
    if (m_queued.asked)
        LOG_INFO("The cloud sync asked for during the run is not started: stopped");
    m_queued = AskedRun{};
    // A request waiting to be sent again is in flight too.
    const bool cancelled = !m_reply.isNull() || m_retryTimer->isActive();
    if (cancelled)
        noteCut();
    restartRun(true);
    const QString text = cancelled ? endText(QStringLiteral("CANCELLED")) : QString();
    for (LibraryState &lib : m_lib) {
        lib.toDownload.clear();
        lib.toRemove.clear();
    }
    if (cancelled)
        emit error(text);
}

void DownloaderPrivate::onNetworkLost()
{
    LOG_INFO("No progress from the cloud in time");
    const bool reachable = !m_network || m_network->reachability();
    if (reachable && giveUpItem(noAnswerText()))
        return;
    // The request is given up with the run. Left open, a server that answers at last
    // would carry on a run already reported as ended, writing the library while the
    // worker counts as idle (when an import may be replacing that library).
    endRunWithError(reachable ? noAnswerText() : namingPackage(NoConnectionText));
}

QString DownloaderPrivate::waitedFor() const
{
    switch (m_phase) {
    case Phase::Manifest:
        return QStringLiteral("library manifest");
    case Phase::List:
        if (m_phaseLibrary >= 0 && m_phaseLibrary < 4)
            return QLatin1String(Facts[m_phaseLibrary].status) + QStringLiteral(" list");
        return QString();
    case Phase::Package:
        return m_phaseKey;
    case Phase::None:
        break;
    }
    return QString();
}

QString DownloaderPrivate::noAnswerText() const
{
    const QString text = NoAnswerText.arg((qint64(m_timings.watchdogMs) + 999) / 1000);
    const QString what = waitedFor();
    return what.isEmpty() ? text : text + QStringLiteral(": ") + what;
}

bool DownloaderPrivate::giveUpItem(const QString &failure)
{
    // One package or list whose answer never comes, or comes too slowly (a blob a proxy
    // on the way holds back), is that item's failure, as one whose answer breaks off is:
    // ending the run there would keep every package and library after it from being
    // reached, at every run. The same from several items in a row is the line or the
    // service, and ends the run.
    if ((m_phase != Phase::List && m_phase != Phase::Package) || m_phaseLibrary < 0 || m_phaseLibrary >= 4)
        return false;
    if (++m_unservedInRow >= UnservedInRow)
        return false;
    const Phase phase = m_phase;
    const int library = m_phaseLibrary;
    const QString key = m_phaseKey;
    m_watchdog->stop();
    releaseReply();
    if (phase == Phase::List)
        listUnavailable(library, failure);
    else
        skipPackage(library, key, failure);
    return true;
}

void DownloaderPrivate::onTooSlow()
{
    if (!m_reply || m_stopRequested)
        return;
    LOG_WARN("The cloud answer moves too slowly, given up:", AccessToken::hidden(m_requestUrl));
    if (m_phase == Phase::List || m_phase == Phase::Package) {
        const QString text = TooSlowText + QStringLiteral(": ") + waitedFor();
        if (!giveUpItem(text))
            endRunWithError(text);
        return;
    }
    endRunWithError(TooSlowText);
}

QString DownloaderPrivate::namingPackage(const QString &text) const
{
    // A run that ends during a package names it: the user learns what was not fetched.
    return m_phase == Phase::Package && !m_phaseKey.isEmpty() ? text + QStringLiteral(": ") + m_phaseKey : text;
}

void DownloaderPrivate::onNetworkReachabilityChanged(bool flag)
{
    LOG_INFO("Network reachable:", flag);
    if (flag) {
        m_syncTimer->stop();
        refreshSyncModes();
        m_syncTimer->start(m_timings.reconnectMs);
        return;
    }
    const bool busy = m_busy.load();
    QString text = busy ? namingPackage(NoConnectionText) : NoConnectionText;
    if (busy)
        noteCut();
    loadLocalLibrariesAfterFailure();
    resetRunFlags();
    if (busy)
        text = endText(text);
    m_singleListRun = false;
    m_syncTimer->stop();
    m_watchdog->stop();
    releaseReply();
    dropListCopies();
    // Told once the run has ended: whoever hears it finds the worker idle.
    emit error(text);
}

void DownloaderPrivate::loadLocalLibrariesAfterFailure()
{
    if (m_singleListRun)
        return;
    for (int library : {int(Firmware), int(Fixture), int(PartsFinder), int(Gdtf)})
        if (!m_hasSynced[library].load())
            loadLibrary(library);
}

void DownloaderPrivate::endRunWithError(const QString &text)
{
    m_watchdog->stop();
    noteCut();
    releaseReply();
    dropListCopies();
    loadLocalLibrariesAfterFailure();
    resetRunFlags();
    m_singleListRun = false;
    emit error(endText(text));
}

void DownloaderPrivate::noteCut()
{
    if (m_phase == Phase::Package && !m_phaseKey.isEmpty())
        m_outcome.failed(m_phaseLibrary, m_phaseKey);
}

std::array<QStringList, SyncRunOutcome::Libraries> DownloaderPrivate::waitingKeys() const
{
    std::array<QStringList, SyncRunOutcome::Libraries> waiting;
    for (int library = 0; library < SyncRunOutcome::Libraries; ++library)
        waiting[library] = m_lib[library].toDownload.keys();
    return waiting;
}

void DownloaderPrivate::logOutcome()
{
    if (!m_outcome.anyReached())
        return;
    for (const QString &line : m_outcome.lines(waitingKeys(), -1))
        LOG_INFO(QStringLiteral("Cloud sync outcome: ") + line);
}

QString DownloaderPrivate::endText(const QString &headline)
{
    if (!m_outcome.anyReached())
        return headline;
    logOutcome();
    return headline + QLatin1Char('\n') + m_outcome.lines(waitingKeys(), SyncRunOutcome::NamedAtMost).join(QLatin1Char('\n'));
}

bool DownloaderPrivate::manualMode(int library) const
{
    return (library == Firmware && m_fwSyncMode == Enums::CloudSyncMode::MANUAL)
        || (library == PartsFinder && m_pfSyncMode == Enums::PfCloudSyncMode::MANUAL);
}

void DownloaderPrivate::finishSync()
{
    resetRunFlags();
    m_singleListRun = false;
    m_watchdog->stop();
    m_buffer.clear();
    for (LibraryState &lib : m_lib)
        lib.downloadUrl.clear();
    releaseReply();
    if (!m_runFailures.isEmpty()) {
        // Not complete: the time of the last complete run stays as it was.
        QString text = IncompleteText + m_runFailures.first();
        if (m_runFailures.size() > 1)
            text += QStringLiteral(" and %1 more").arg(m_runFailures.size() - 1);
        m_runFailures.clear();
        emit error(endText(text));
        return;
    }
    logOutcome();
    QSettings(QString::fromLatin1(QVSettings::OrganisationName), QString::fromLatin1(QVSettings::ApplicationName))
        .setValue(QStringLiteral("Data/LastCloudSync"), QDateTime::currentDateTimeUtc().toString(Qt::TextDate));
    emit cloudSyncChanged();
    emit cloudSyncStatus(QStringLiteral("Synchronization Complete"), -1, -1);
}

void DownloaderPrivate::reportFailure(const QString &failure)
{
    // A failure names what it concerns, often a name from the cloud: shown on one line.
    const QString text = CloudText::escaped(failure);
    LOG_ERROR("Cloud sync:", text);
    m_runFailures.append(text);
    emit error(text);
}

void DownloaderPrivate::releaseReply()
{
    if (m_packageFile) {
        m_packageFile->cancelWriting();
        m_packageFile.reset();
    }
    m_phase = Phase::None;
    m_retryTimer->stop();
    m_pace->stop();
    AbandonedReply::abort(m_reply, this);
}

// ---------------------------------------------------------------- requests

bool DownloaderPrivate::urlAllowed(const QUrl &url) const
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Plain http only where an injected endpoint uses it, and only on this machine.
    return url.scheme() == QLatin1String("http") && m_endpoint.serviceUrl().scheme() == QLatin1String("http")
        && CloudEndpoint::isLoopbackHost(url.host());
}

void DownloaderPrivate::request(Phase phase, int library, const QString &key, const QString &url,
                                std::unique_ptr<QSaveFile> packageFile)
{
    if (m_stopRequested)
        return;
    LOG_INFO("Cloud request", AccessToken::hidden(url));
    m_watchdog->start(m_timings.watchdogMs);
    m_buffer.clear();
    releaseReply();
    if (!m_endpoint.isValid()) {
        // Every address of a run is built from it: not one request is sent (one with a
        // query or a fragment would otherwise go out as it stands).
        LOG_ERROR("Cloud request refused, the cloud address is not usable:", AccessToken::hidden(url));
        endRunWithError(EndpointUnusableText);
        return;
    }
    const QUrl target = QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode);
    if (!urlAllowed(target) || !m_networkManager) {
        LOG_ERROR("Cloud request refused:", AccessToken::hidden(url));
        if (phase == Phase::List && m_networkManager) {
            // The list addresses come from the manifest: one it gives no usable address
            // for is that library's failure, and the libraries after it are still reached.
            m_watchdog->stop();
            listUnavailable(library, ManifestMalformedText + QStringLiteral(": ") + QLatin1String(Facts[library].status));
            return;
        }
        endRunWithError(NoConnectionText);
        return;
    }
    if (phase == Phase::Package)
        m_packageFile = std::move(packageFile);
    m_phase = phase;
    m_phaseLibrary = library;
    m_phaseKey = key;
    m_requestUrl = target;
    m_attempts = 0;
    sendRequest();
}

void DownloaderPrivate::sendRequest()
{
    if (m_stopRequested || m_phase == Phase::None || !m_networkManager)
        return;
    ++m_attempts;
    m_watchdog->start(m_timings.watchdogMs);
    m_buffer.clear();
    m_packageHash.reset();
    m_packageBytes = 0;
    m_answerJudged = false;
    m_declaredBytes = -1;
    m_packageRoom = -1;
    m_droppedBytes = 0;
    QNetworkRequest request(m_requestUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A package is read as it stood when its list was read: the service answers 412 for
    // a blob replaced since, whose bytes the entry read does not describe.
    if (m_phase == Phase::Package && m_phaseLibrary >= 0 && m_phaseLibrary < 4
        && m_lib[m_phaseLibrary].listedAt.isValid())
        request.setRawHeader("If-Unmodified-Since", SharedKeySigner::httpDate(m_lib[m_phaseLibrary].listedAt));
    {
        QMutexLocker lock(&m_factsLock);
        if (!m_extraCa.isEmpty()) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificates(m_extraCa);
            request.setSslConfiguration(tls);
        }
    }
    QNetworkReply *reply = m_networkManager->get(request);
    // Bounded before the first byte can arrive: the network then reads no further than
    // the worker takes, so the progress reports (the no-progress wait and the pace watch)
    // follow the bytes as they are written rather than as they pile up.
    reply->setReadBufferSize(ReplyBufferBytes);
    m_reply = reply;
    m_pace->start();
    const QPointer<QNetworkReply> guarded(reply);
    // The headers are judged as soon as they are in, not only with the first body bytes.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, guarded] {
        if (guarded && guarded == m_reply && !m_stopRequested)
            admitAnswer(guarded);
    }, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::readyRead, this, [this, guarded] { onReadyRead(guarded); }, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, guarded](qint64 received, qint64 total) { onProgress(guarded, received, total); }, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::finished, this, [this, guarded] { onFinished(guarded); }, Qt::QueuedConnection);
    emit downloadFile(QString::fromUtf8(m_requestUrl.toEncoded()));
}

qint64 DownloaderPrivate::documentCap(Phase phase)
{
    return phase == Phase::Manifest ? MaxManifestBytes : FileLoader::MaxJsonBytes;
}

bool DownloaderPrivate::admitAnswer(QNetworkReply *reply)
{
    if (m_answerJudged)
        return true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 || !fromBlobService(reply))
        return true; // no content: judged whole when it ends
    m_answerJudged = true;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    m_declaredBytes = length.isValid() ? length.toLongLong() : -1;
    if (m_phase != Phase::Package) {
        if (m_declaredBytes > documentCap(m_phase)) {
            refuseDocument(reply);
            return false;
        }
        return true;
    }
    if (changedSinceListed(reply)) {
        LOG_WARN("Package answer newer than its list:", CloudText::escaped(m_phaseKey),
                 CloudText::escaped(QString::fromLatin1(reply->rawHeader("Last-Modified"))));
        refusePackage(PackageChangedText);
        return false;
    }
    FreeSpace::Query query;
    {
        QMutexLocker lock(&m_factsLock);
        query = m_freeSpace;
    }
    const qint64 free = query && m_packageFile ? query(QFileInfo(m_packageFile->fileName()).absolutePath()) : -1;
    m_packageRoom = FreeSpace::room(free);
    if (m_packageRoom >= 0 && m_declaredBytes > m_packageRoom) {
        LOG_CRITICAL("Package larger than the room on its disk:", m_phaseKey, m_declaredBytes, "bytes,", free, "free");
        refusePackage(StorageText);
        return false;
    }
    return true;
}

bool DownloaderPrivate::changedSinceListed(const QNetworkReply *reply) const
{
    if (m_phaseLibrary < 0 || m_phaseLibrary >= 4)
        return false;
    const QDateTime listedAt = m_lib[m_phaseLibrary].listedAt;
    const QDateTime modified = SharedKeySigner::fromHttpDate(reply->rawHeader("Last-Modified"));
    return listedAt.isValid() && modified.isValid() && modified > listedAt;
}

QDateTime DownloaderPrivate::listReadTime(const QNetworkReply *reply) const
{
    const QDateTime date = SharedKeySigner::fromHttpDate(reply->rawHeader("Date"));
    if (date.isValid())
        return date;
    // Without a time, a package replaced during the sync would be taken under the entry
    // read before it, and recorded as downloaded: no later sync would fetch it again.
    // The list's own last write is earlier than its read, so it never lets such a
    // package through; it only also refuses one written after its list, which an
    // administrator's upload never does (it writes the package before the list), and
    // that package is told, not taken, and asked for again by the next sync.
    const QDateTime written = SharedKeySigner::fromHttpDate(reply->rawHeader("Last-Modified"));
    if (written.isValid()) {
        LOG_WARN("Cloud list answer without a date; its packages are read against its last write");
        return written;
    }
    // Nothing dates the read: a bound before it is taken instead. A package written
    // after that bound is told as changed, not taken, and asked for again by the next
    // sync. The service's own time comes first; this computer's clock may run ahead of
    // it, which would let a package changed that much after the read through.
    if (m_serviceTimeSeen.isValid()) {
        LOG_WARN("Cloud list answer without a date or last write; its packages are read against the service's time "
                 "of an earlier answer of the run");
        return m_serviceTimeSeen;
    }
    LOG_WARN("Cloud list answer without a date or last write, and no answer of the run dated; its packages are read "
             "against the run's start on this computer's clock");
    return m_runStartedAt;
}

void DownloaderPrivate::refuseDocument(const QNetworkReply *reply)
{
    LOG_ERROR("Cloud answer too large:", AccessToken::hidden(reply->url()), m_declaredBytes);
    if (m_phase == Phase::Manifest) {
        endRunWithError(ManifestMalformedText);
        return;
    }
    const int library = m_phaseLibrary;
    m_watchdog->stop();
    releaseReply();
    m_buffer.clear(); // read as what it is: no list
    m_listReadAt = QDateTime();
    listArrived(library);
}

void DownloaderPrivate::refusePackage(const QString &prefix)
{
    const int library = m_phaseLibrary;
    const QString key = m_phaseKey;
    releaseReply();
    skipPackage(library, key, prefix + key);
}

void DownloaderPrivate::onReadyRead(const QPointer<QNetworkReply> &reply)
{
    // Only the current reply counts; a signal queued before it was released is stale.
    if (!reply || reply != m_reply || m_stopRequested)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 || !fromBlobService(reply)) {
        // An error page, or another server's page, is not content: it is read off and
        // dropped. Left unread, one larger than the reply's buffer would hold its answer
        // open until the no-progress wait gave the run up as stalled. One that goes on
        // past that much is judged by its status and headers without waiting for its end.
        m_droppedBytes += std::max<qint64>(0, reply->skip(reply->bytesAvailable()));
        if (m_droppedBytes > ReplyBufferBytes && reply->isRunning())
            judgeAnswer(reply);
        return;
    }
    if (!admitAnswer(reply))
        return;
    const QByteArray bytes = reply->readAll();
    if (m_phase == Phase::Package) {
        const qint64 total = m_packageBytes + bytes.size();
        if (m_declaredBytes >= 0 && total > m_declaredBytes) {
            // More than the answer said it holds: not the blob it stated.
            LOG_CRITICAL("Package answer longer than it declared:", m_phaseKey, m_declaredBytes);
            refusePackage(PackageDamagedText);
            return;
        }
        const qint64 cap = m_unstatedPackageCap.load();
        if (m_declaredBytes < 0 && total > cap) {
            // An answer that states no length (a proxy on the way streaming it on) ends
            // with its connection, which one that never ends keeps open.
            LOG_CRITICAL("Package answer without a stated length beyond what a package may be:", m_phaseKey, total,
                         "bytes so far");
            refusePackage(PackageTooLongText.arg(cap >> 20));
            return;
        }
        if (m_packageRoom >= 0 && total > m_packageRoom) {
            // An answer that states no length stops where its disk's room ends.
            LOG_CRITICAL("Package larger than the room on its disk:", m_phaseKey, total, "bytes so far");
            refusePackage(StorageText);
            return;
        }
        if (!m_packageFile || m_packageFile->write(bytes) != bytes.size()) {
            LOG_CRITICAL(" Failed to write downloaded", Facts[m_phaseLibrary].shortName, "data into file",
                         m_packageFile ? m_packageFile->errorString() : QString());
            refusePackage(StorageText);
            return;
        }
        m_packageHash.addData(bytes);
        m_packageBytes = total;
        // A write that took long (a slow disk) is progress, not a stalled line: the
        // no-progress wait counts from its end, not from the last network report.
        if (!bytes.isEmpty())
            m_watchdog->start(m_timings.watchdogMs);
        return;
    }
    m_buffer.append(bytes);
    if (m_buffer.size() > documentCap(m_phase))
        refuseDocument(reply);
}

void DownloaderPrivate::onProgress(const QPointer<QNetworkReply> &reply, qlonglong received, qlonglong total)
{
    if (!reply || reply != m_reply || m_stopRequested)
        return;
    m_watchdog->start(m_timings.watchdogMs);
    m_pace->moved(received);
    emit downloadProgress(parseBytes(received) + QLatin1Char('/') + parseBytes(total));
}

void DownloaderPrivate::onFinished(const QPointer<QNetworkReply> &reply)
{
    if (!reply || reply != m_reply) {
        LOG_CRITICAL("----->NULL RETURNED");
        return;
    }
    if (m_stopRequested)
        return;
    onReadyRead(reply);
    if (reply != m_reply)
        return; // the read ended the run or judged the answer
    judgeAnswer(reply);
}

void DownloaderPrivate::judgeAnswer(QNetworkReply *reply)
{
    m_watchdog->stop();
    m_pace->stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError code = reply->error();
    const Phase phase = m_phase;
    const int library = m_phaseLibrary;
    const QString key = m_phaseKey;
    if (code != QNetworkReply::NoError || status != 200 || !fromBlobService(reply)) {
        LOG_CRITICAL("***************** onError Happened ****************", int(code), status);
        LOG_CRITICAL("File download error : ", AccessToken::hidden(reply->url()));
        if (m_timings.retry.shouldRetry(status, m_attempts, true)) {
            // Nothing of an error answer was kept: the same request goes again, the
            // package file still open and empty.
            const int wait = m_timings.retry.waitMs(m_attempts, reply->rawHeader("Retry-After"),
                                                    QDateTime::currentDateTimeUtc());
            LOG_WARN("Cloud busy, asking again in", wait, "ms:", status);
            m_reply = nullptr;
            reply->disconnect(this);
            reply->deleteLater();
            m_retryTimer->start(wait);
            return;
        }
        if (phase == Phase::Package && status == 412) {
            // The read's condition failed: the blob was replaced after its list was read.
            LOG_WARN("Package changed in the cloud after its list was read:", CloudText::escaped(key));
            releaseReply();
            skipPackage(library, key, PackageChangedText + key);
            return;
        }
        if ((phase == Phase::Package || phase == Phase::List) && status == 200 && fromBlobService(reply)
            && code != QNetworkReply::OperationCanceledError) {
            // The service answered with the blob and the connection broke off before its
            // end: that package's or list's failure (nothing of it is kept or read).
            // Ending the run here would hold every package and library after it, at
            // every run.
            LOG_CRITICAL("Cloud answer cut short:", AccessToken::hidden(reply->url()));
            if (++m_unservedInRow >= UnservedInRow) {
                endRunWithError(namingPackage(BrokeOffText));
                return;
            }
            releaseReply();
            if (phase == Phase::List)
                listUnavailable(library, ListCutText + QLatin1String(Facts[library].status));
            else
                skipPackage(library, key, PackageCutText + key);
            return;
        }
        const QByteArray storageCode = reply->rawHeader("x-ms-error-code");
        const AnswerFault fault =
            answerFault(status, storageCode, code == QNetworkReply::NoError, BlobAnswer::refusalFromService(reply));
        if (fault == AnswerFault::Declined)
            LOG_CRITICAL("The cloud declined the blob:", status, CloudText::escaped(QString::fromLatin1(storageCode)));
        if (phase == Phase::Package
            && (fault == AnswerFault::Missing || fault == AnswerFault::Busy || fault == AnswerFault::Declined)) {
            // One missing blob is that package's error; it must not hold the packages
            // after it, nor every later run at the same package. So is a blob the
            // service keeps refusing once the attempts are spent (the service throttles
            // and fails by blob), and one it declines to hand out.
            if (fault == AnswerFault::Busy && ++m_unservedInRow >= UnservedInRow) {
                endRunWithError(namingPackage(BusyText));
                return;
            }
            releaseReply();
            const QString prefix = fault == AnswerFault::Missing ? PackageMissingText
                : fault == AnswerFault::Declined                 ? PackageDeclinedText
                                                                 : BusyText + QStringLiteral(": ");
            skipPackage(library, key, prefix + key);
            return;
        }
        if (phase == Phase::List && (fault == AnswerFault::Refused || fault == AnswerFault::BeyondReach)) {
            // A list address whose access token has run out: the manifest's address for
            // that one list is stale, not the user's access to the cloud; the libraries
            // after it are still reached.
            const QDateTime expiry = AccessToken::expiry(m_requestUrl);
            if (expiry.isValid() && expiry < QDateTime::currentDateTimeUtc()) {
                releaseReply();
                listUnavailable(library, ListExpiredText + QLatin1String(Facts[library].status)
                                             + QStringLiteral(" (its access token ran out on %1 UTC)")
                                                   .arg(expiry.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
                return;
            }
        }
        if ((phase == Phase::List || phase == Phase::Package) && fault == AnswerFault::BeyondReach) {
            // The service served the manifest and took this request's access as good; it
            // does not reach this one list or package (the manifest places it in a
            // container, or gives it an access token, not open to the sync's read). That
            // item's failure: ending the run here would keep every library and package
            // after it from being reached, at every run. A refusal of the access itself
            // (a wrong signature or key) still ends the run.
            LOG_CRITICAL("The cloud refused the sync's access to:", AccessToken::hidden(m_requestUrl),
                         CloudText::escaped(QString::fromLatin1(storageCode)));
            releaseReply();
            const QString why = BeyondReachText.arg(QString::fromLatin1(storageCode));
            if (phase == Phase::List)
                listUnavailable(library, AccessRefusedText + QStringLiteral(": ") + QLatin1String(Facts[library].status)
                                             + QStringLiteral(" list") + why);
            else
                skipPackage(library, key, AccessRefusedText + QStringLiteral(": ") + key + why);
            return;
        }
        if (phase == Phase::List && (fault == AnswerFault::Missing || fault == AnswerFault::Declined)) {
            // The same for one library's list: the libraries after it are still reached.
            releaseReply();
            listUnavailable(library, (fault == AnswerFault::Missing ? ListMissingText : ListDeclinedText)
                                         + QLatin1String(Facts[library].status));
            return;
        }
        const bool throughProxy = BlobAnswer::throughProxy(m_requestUrl);
        QString text = BlobAnswer::connectionFailure(code, throughProxy);
        // A connection the server closed, before its answer or inside one (the manifest's
        // answer cut short), as against one that could not be made. Through a proxy the
        // close may be the proxy's own refusal, which connectionFailure names.
        const bool brokeOff = !throughProxy
            && (code == QNetworkReply::RemoteHostClosedError || (status == 200 && fromBlobService(reply)));
        if (code == QNetworkReply::OperationCanceledError)
            text = QStringLiteral("CANCELLED");
        else if (fault == AnswerFault::Refused || fault == AnswerFault::BeyondReach || fault == AnswerFault::Declined)
            text = AccessRefusedText;
        else if (fault == AnswerFault::RefusedOnTheWay)
            text = BlobAnswer::refusedOnTheWayText();
        else if (fault == AnswerFault::Busy)
            text = BusyText;
        else if (fault == AnswerFault::Foreign)
            text = ForeignAnswerText;
        else if (fault == AnswerFault::Missing)
            text = phase == Phase::Manifest ? ManifestMissingText : ListMissingText + QLatin1String(Facts[library].status);
        else if (brokeOff)
            text = BrokeOffText;
        endRunWithError(code == QNetworkReply::OperationCanceledError ? text : namingPackage(text));
        return;
    }
    m_unservedInRow = 0; // an answer that came whole: the line carries
    const QDateTime answeredAt = SharedKeySigner::fromHttpDate(reply->rawHeader("Date"));
    if (answeredAt.isValid() && (!m_serviceTimeSeen.isValid() || answeredAt > m_serviceTimeSeen))
        m_serviceTimeSeen = answeredAt;
    if (phase == Phase::Package) {
        if (!answerIntact(reply, m_packageBytes, m_packageHash.result())) {
            // The blob itself is bad: that package's error. Ending the run here would
            // hold every package after it, in this run and in every later one.
            LOG_CRITICAL("Package arrived incomplete:", AccessToken::hidden(reply->url()));
            releaseReply();
            skipPackage(library, key, PackageDamagedText + key);
            return;
        }
        // Only an answer that ends with its connection is in doubt.
        if (!answerEndFramed(reply) && reply->rawHeader("Content-MD5").isEmpty()) {
            // Nothing tells this end from a cut: a package cut short is never stored as
            // whole. The next run asks for it again.
            LOG_CRITICAL("Package answer with neither length nor checksum, not taken:", AccessToken::hidden(reply->url()),
                         m_packageBytes, "bytes");
            releaseReply();
            skipPackage(library, key, PackageUnconfirmedText + key);
            return;
        }
        std::unique_ptr<QSaveFile> file = std::move(m_packageFile);
        const QString path = file->fileName();
        releaseReply();
        // A GDTF archive is checked only by unpacking it in place: the archive it
        // replaces is kept aside until then, so that a refused one does not cost it.
        // The copy is whole once it has its name (it is written under another and
        // renamed); the start-up sweep settles one that an end of the program left.
        // An archive that cannot be kept aside is not replaced.
        const QString kept = LibraryLeftovers::keptArchive(path);
        if (library == Gdtf) {
            QFile::remove(kept);
            if (QFileInfo(path).isFile() && !SafeFileCopy::copy(path, kept)) {
                LOG_WARN("The present GDTF archive could not be kept aside:", path);
                file->cancelWriting();
                skipPackage(library, key, StorageText + key);
                return;
            }
        }
        QString why;
        if (!SaveFileCommit::commit(*file, &why)) {
            if (library == Gdtf)
                QFile::remove(kept);
            LOG_CRITICAL(" Failed to write downloaded", Facts[library].shortName, "data into file : ", path, why);
            skipPackage(library, key, StorageText + key);
            return;
        }
        packageArrived(library, key);
        return;
    }
    // A manifest or list that is not whole is refused as malformed: a list cut short
    // must never read as the cloud's whole library.
    const bool intact = answerIntact(reply, m_buffer.size(), QCryptographicHash::hash(m_buffer, QCryptographicHash::Md5));
    // An answer that states no length ended with its connection before the document's
    // end (its checksum does not match, or its text stops inside the document): the
    // transfer was cut short on the way, which is told as such, as a cut the network
    // reports is, not as a document the cloud holds broken. Nothing of it is read.
    if (phase == Phase::Manifest && !answerEndFramed(reply) && (!intact || CloudManifest::endsEarly(m_buffer))) {
        LOG_CRITICAL("Cloud manifest answer ended before the manifest:", AccessToken::hidden(reply->url()),
                     m_buffer.size(), "bytes");
        endRunWithError(BrokeOffText);
        return;
    }
    if (phase == Phase::List && !answerEndFramed(reply) && (!intact || jsonRunsOut(m_buffer))) {
        // That list's failure: the libraries after it are still reached.
        LOG_CRITICAL("Cloud list answer ended before the list:", AccessToken::hidden(reply->url()), m_buffer.size(),
                     "bytes");
        releaseReply();
        listUnavailable(library, ListCutText + QLatin1String(Facts[library].status));
        return;
    }
    if (!intact) {
        LOG_CRITICAL("Cloud document arrived incomplete:", AccessToken::hidden(reply->url()));
        m_buffer.clear();
    }
    if (phase == Phase::List)
        m_listReadAt = listReadTime(reply);
    releaseReply();
    if (phase == Phase::Manifest) {
        if (!CloudManifest::wellFormed(m_buffer)) {
            LOG_ERROR("Cloud manifest refused");
            endRunWithError(ManifestMalformedText);
            return;
        }
        // The administrators write the lists this run reads: as blobs of this endpoint's
        // container, a list in a folder of it with its folder.
        m_manifest = CloudManifest::listsInContainer(CloudManifest::parse(m_buffer, CloudManifest::current()), m_endpoint);
        CloudManifest::store(m_manifest);
        FixtureBasePath::set(m_manifest.fixtureBasePath);
        {
            QMutexLocker lock(&m_factsLock);
            m_cloudVersion = m_manifest.cloudVersion;
            m_softwareDownloadUrl = m_manifest.softwareDownloadUrl;
            m_softwareNotifyText = m_manifest.softwareNotifyText;
        }
        m_manifestParsed.store(true);
        LOG_INFO("Manifest", CloudText::escaped(m_manifest.cloudVersion), AccessToken::hidden(m_manifest.firmwareEntriesUrl),
                 AccessToken::hidden(m_manifest.fixtureEntriesUrl), AccessToken::hidden(m_manifest.gdtfEntriesUrl),
                 AccessToken::hidden(m_manifest.partsFinderEntriesUrl));
        request(Phase::List, Firmware, QString(), m_manifest.firmwareEntriesUrl);
        return;
    }
    if (phase == Phase::List) {
        listArrived(library);
        return;
    }
    endRunWithError(QStringLiteral("Synchronization Error"));
}

// ---------------------------------------------------------------- arrivals and chain

void DownloaderPrivate::listArrived(int library)
{
    LibraryState &lib = m_lib[library];
    const QString key = QLatin1String(Facts[library].listKey);
    lib.toDownload.clear();
    lib.toRemove.clear();
    lib.listFetched = true;
    m_failedInList = 0;
    if (library == Gdtf)
        m_importedGdtf = importedGdtfFolders();
    // A list whose members have the wrong types is refused whole: read as empty, it
    // would mark every downloaded package as gone and remove it.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(m_buffer, &parseError);
    const bool wellFormed = parseError.error == QJsonParseError::NoError && document.isObject()
        && listWellFormed(document.object(), key);
    if (!wellFormed) {
        LOG_CRITICAL("Cloud list refused:", key, parseError.errorString());
        QFile::remove(lib.copyPath);
        reportFailure(ListMalformedText + QLatin1String(Facts[library].status));
        m_outcome.listFailed(library);
        m_addCount = 0;
    } else if (!FileLoader::writeBufToFile(lib.copyPath, m_buffer)) {
        LOG_CRITICAL(" Failed to write", Facts[library].shortName, "tmp file : ", lib.copyPath);
        reportFailure(StorageText + QFileInfo(lib.copyPath).fileName());
        m_outcome.listFailed(library);
        m_addCount = 0;
    } else if (!mergeCloudAndLocalFiles(lib.copyPath, lib.indexPath, key)) {
        LOG_CRITICAL("Merge failed for", key);
        reportFailure(m_mergeFailure);
        m_outcome.listFailed(library);
        m_addCount = 0;
    } else if (
        // From here the library's entries are this list's: its packages are read as
        // they stood when it was read (a manual download later too).
        lib.listedAt = m_listReadAt; !compareMap(lib.copyPath, lib.indexPath, key, lib.force)) {
        LOG_CRITICAL("Comparison failed for", key);
        // A library in manual mode fetches nothing by design; that is no failure.
        if (manualMode(library))
            m_outcome.fetching(library, {});
        else
            m_outcome.listFailed(library);
        m_addCount = 0;
    } else {
        deleteOldEntries(key);
        m_outcome.fetching(library, lib.toDownload.keys());
        m_addCount = int(lib.toDownload.size());
        // A package the list asks for that cannot be taken in is that package's failure:
        // passed over quietly, the run would end complete with the library not whole.
        const bool latestOnly = library == Firmware && m_fwSyncMode == Enums::CloudSyncMode::AUTO_DOWNLOAD_LATEST;
        const QMap<QString, QString> refused = refusedToFetch(library, document.object(), latestOnly);
        for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
            if (lib.toDownload.contains(it.key()))
                continue;
            m_outcome.added(library, it.key());
            m_outcome.failed(library, it.key());
            ++m_addCount;
            ++m_failedInList;
            reportFailure(EntryRefusedText + it.key());
        }
        // Mapping files that cannot be taken as the current one are told, each counted
        // as not brought in: the run does not end as complete with the library not in
        // step with its list.
        const QStringList several =
            library == Fixture ? severalMappingNames(document.object().value(MappingKey)) : QStringList();
        for (const QString &name : several) {
            m_outcome.added(library, name);
            m_outcome.failed(library, name);
            ++m_addCount;
            ++m_failedInList;
        }
        if (!several.isEmpty())
            reportFailure(SeveralMappingsText + several.join(QStringLiteral(", ")));
        LOG_INFO(" add count : ", key, m_addCount);
    }
    m_buffer.clear();
    processNext(library);
}

QString DownloaderPrivate::landingPath(int library, const QString &key, const QString &entry) const
{
    if (library == Gdtf) {
        const QString share = gdtfFolder(QStringLiteral("Share"));
        QDir().mkpath(share);
        return LibraryPaths::resolve(share, QString(), 0, key);
    }
    const QString root = LibraryPaths::downloadedRoot(pathLibrary(library));
    QDir().mkpath(root);
    if (isMappingKey(library, key))
        return LibraryPaths::resolve(root, QString(), 0, key);
    return LibraryPaths::resolve(root, entry.section(QLatin1Char('|'), 0, 0), Facts[library].pathNames, key);
}

QString DownloaderPrivate::packageUrl(int library, const QString &key, const QString &entry) const
{
    const QString base = library == Firmware ? m_manifest.firmwareBasePath
        : library == Fixture                 ? m_manifest.fixtureBasePath
        : library == Gdtf                    ? m_manifest.gdtfBasePath
                                             : m_manifest.partsFinderBasePath;
    // GDTF and mapping files lie directly below their base path; the others below their
    // entry path, whose names the merge has checked.
    const bool inFolder = library != Gdtf && !isMappingKey(library, key);
    const QString blob = CloudManifest::packageBlob(base, inFolder ? entry.section(QLatin1Char('|'), 0, 0) : QString(), key);
    // Every segment is encoded: a key holding "#", "?" or "%" must not name another blob.
    QByteArrayList encoded;
    for (const QString &part : blob.split(QLatin1Char('/')))
        encoded.append(QUrl::toPercentEncoding(part));
    return QString::fromLatin1(m_endpoint.containerUrl().toEncoded() + '/' + encoded.join('/'));
}

void DownloaderPrivate::processNext(int library)
{
    if (m_stopRequested)
        return;
    LibraryState &lib = m_lib[library];
    const QString status = QLatin1String(Facts[library].status);
    // A package that cannot be stored is that package's error; the others follow.
    std::unique_ptr<QSaveFile> file;
    while (!lib.toDownload.isEmpty()) {
        const QString key = lib.toDownload.firstKey();
        const QString path = landingPath(library, key, lib.toDownload.first());
        file = std::make_unique<QSaveFile>(path);
        if (!path.isEmpty() && QDir().mkpath(QFileInfo(path).path()) && file->open(QIODevice::WriteOnly))
            break;
        LOG_CRITICAL(" Failed to write downloaded", Facts[library].shortName, "data into file : ", path,
                     file->errorString());
        file.reset();
        lib.toDownload.remove(key);
        ++m_failedInList;
        m_outcome.failed(library, key);
        reportFailure(StorageText + key);
    }
    if (lib.toDownload.isEmpty()) {
        // A package that landed but could not be recorded is not counted as fetched.
        m_failedInList += registerLanded(library);
        // A run that did not fetch this list (a manual download) keeps what it knew.
        if (lib.listFetched)
            setHasSynced(library, compareKeys(lib.copyPath, lib.indexPath, QLatin1String(Facts[library].listKey)));
        if (lib.listFetched)
            deleteFile(lib.copyPath);
        LOG_INFO(" No entries available to download", Facts[library].shortName);
        if (library != PartsFinder)
            emit cloudSyncStatus(status, std::max(0, m_addCount - m_failedInList), m_addCount);
        if (library == PartsFinder || m_singleListRun) {
            finishSync();
            return;
        }
        const QString next = library == Firmware ? m_manifest.fixtureEntriesUrl
            : library == Fixture                 ? m_manifest.gdtfEntriesUrl
                                                 : m_manifest.partsFinderEntriesUrl;
        request(Phase::List, library + 1, QString(), next);
        return;
    }
    const QString key = lib.toDownload.firstKey();
    lib.downloadUrl = packageUrl(library, key, lib.toDownload.first());
    LOG_INFO(" Downloading", Facts[library].shortName, AccessToken::hidden(lib.downloadUrl));
    request(Phase::Package, library, key, lib.downloadUrl, std::move(file));
    emit cloudSyncStatus(status, std::max(0, m_addCount - int(lib.toDownload.size()) - m_failedInList), m_addCount);
}

void DownloaderPrivate::skipPackage(int library, const QString &key, const QString &failure)
{
    LOG_WARN("Package skipped:", CloudText::escaped(key));
    m_lib[library].toDownload.remove(key);
    ++m_failedInList;
    m_outcome.failed(library, key);
    reportFailure(failure);
    processNext(library);
}

void DownloaderPrivate::listUnavailable(int library, const QString &failure)
{
    LibraryState &lib = m_lib[library];
    // Nothing of an earlier list is fetched or removed in its place.
    lib.toDownload.clear();
    lib.toRemove.clear();
    m_buffer.clear();
    m_failedInList = 0;
    m_addCount = 0;
    reportFailure(failure);
    m_outcome.listFailed(library);
    processNext(library);
}

void DownloaderPrivate::packageArrived(int library, const QString &key)
{
    LibraryState &lib = m_lib[library];
    // The key recorded when the package was asked for, not whichever key sorts first now.
    if (!lib.toDownload.contains(key)) {
        LOG_CRITICAL(" Failed to process downloaded", Facts[library].shortName, "file : ", CloudText::escaped(key), " details not available ",
                     lib.toDownload.size());
        processNext(library);
        return;
    }
    const QString entry = lib.toDownload.value(key);
    if (library == Gdtf) {
        // Recorded only once unpacked: a refused archive is fetched again by the next
        // run, so a corrected one under the same key arrives without a forced sync.
        const QString share = gdtfFolder(QStringLiteral("Share"));
        const QString archive = LibraryPaths::resolve(share, QString(), 0, key);
        const QString kept = LibraryLeftovers::keptArchive(archive);
        const QString stem = GdtfArchive::folderName(key);
        if (userGdtfFolder(m_importedGdtf, stem)) {
            // The user imported a file of this name: that folder is the user's and is
            // never unpacked over. The cloud's archive is stored and recorded (it is not
            // fetched again every run, and it is shown once the user's import is gone),
            // and the run says that it is not shown.
            if (!archive.isEmpty())
                QFile::remove(kept);
            LOG_WARN("GDTF file of the cloud not unpacked, the user imported one of that name:", CloudText::escaped(key));
            m_gdtfKeptAsImported.insert(key);
            m_landed[library].insert(key, entry);
            lib.toDownload.remove(key);
            reportFailure(GdtfImportKeptText + key);
            processNext(library);
            return;
        }
        const bool unpacked = m_gdtf->unzipGDTF(key, share);
        // A file whose description cannot be read is no fixture the library can show:
        // counted as brought in, a corrected file under the same key would never come.
        const QString fault = unpacked ? m_gdtf->descriptionFault(gdtfFolder(QStringLiteral("Converted/")) + stem) : QString();
        if (!fault.isEmpty())
            LOG_WARN("GDTF description refused:", CloudText::escaped(key), fault);
        if (!unpacked || !fault.isEmpty()) {
            // The archive it replaced, if any, comes back: the library keeps what it had.
            bool restored = false;
            if (!archive.isEmpty()) {
                QFile::remove(archive);
                if (QFileInfo(kept).isFile()) {
                    restored = QFile::rename(kept, archive);
                    if (!restored)
                        LOG_ERROR("The replaced GDTF archive could not be put back:", kept);
                }
            }
            if (unpacked) {
                // The unreadable file was unpacked over the folder of the one it replaced:
                // that folder comes back from its archive. The page shows what the folder
                // holds now (a file it cannot read, named as refused).
                if (restored && !m_gdtf->unzipGDTF(key, share))
                    LOG_ERROR("The replaced GDTF archive could not be unpacked again:", archive);
                m_gdtf->handleGDTFView(stem);
            }
            skipPackage(library, key, GdtfRefusedText + key);
            return;
        }
        if (!archive.isEmpty())
            QFile::remove(kept);
        m_gdtf->readGDTFLinkBuffer(gdtfFolder(QStringLiteral("Converted/")) + stem + QStringLiteral("/description.xml"));
        m_gdtf->handleGDTFView(stem);
    }
    // Registered with the library's other packages in one index write (registerLanded).
    m_landed[library].insert(key, entry);
    lib.toDownload.remove(key);
    processNext(library);
}

int DownloaderPrivate::registerLanded(int library)
{
    const QMap<QString, QString> landed = std::exchange(m_landed[library], {});
    if (landed.isEmpty())
        return 0;
    LOG_INFO("Registering", landed.size(), Facts[library].shortName, "packages");
    const QMap<QString, QString> replaced = replacedCopies(library, landed);
    // GDTF files kept out of sight by the user's import are in the library but not
    // shown: not brought in.
    QSet<QString> notShown;
    if (library == Gdtf)
        for (auto it = landed.cbegin(); it != landed.cend(); ++it)
            if (m_gdtfKeptAsImported.remove(it.key()))
                notShown.insert(it.key());
    QStringList refused;
    bool written = true;
    switch (library) {
    case Firmware: {
        QMap<QString, FwToken> tokens;
        for (auto it = landed.begin(); it != landed.end(); ++it) {
            FwToken token = extractFirmwareInformation(it.key(), it.value());
            token.fileSource = Enums::DOWNLOADED;
            if (token.hasK7FWFile == 100)
                token.hasK7FWFile = 0;
            tokens.insert(it.key(), token);
        }
        written = FwFilehandler::getInstance()->addAllToEntries(tokens, &refused) != FwFilehandler::Failed;
        break;
    }
    case Fixture: {
        QMap<QString, FixToken> tokens;
        for (auto it = landed.begin(); it != landed.end(); ++it) {
            FixToken token = isMappingKey(library, it.key()) ? extractMemoryMappingInformation(it.key(), it.value())
                                                             : extractFixtureInformation(it.key(), it.value());
            token.fileSource = Enums::DOWNLOADED;
            tokens.insert(token.key, token);
        }
        written = TfFilehandler::getInstance()->addAllToEntries(tokens, &refused) != TfFilehandler::Failed;
        break;
    }
    case PartsFinder: {
        QMap<QString, PfToken> tokens;
        for (auto it = landed.begin(); it != landed.end(); ++it) {
            PfToken token = extractPartsFinderInformation(it.key(), it.value());
            token.fileSource = Enums::DOWNLOADED;
            tokens.insert(it.key(), token);
        }
        written = PfFileHandler::getInstance()->addAllToEntries(tokens, &refused) != PfFileHandler::Failed;
        break;
    }
    case Gdtf: {
        QMap<QString, QString> entries;
        for (auto it = landed.begin(); it != landed.end(); ++it)
            entries.insert(it.key(), it.value().section(QLatin1Char('|'), 0, 0) + QStringLiteral("|2"));
        written = addEntries(m_lib[Gdtf].indexPath, entries, QStringLiteral("gdtffiles"));
        break;
    }
    }
    if (!written) {
        for (auto it = landed.cbegin(); it != landed.cend(); ++it)
            m_outcome.failed(library, it.key());
        reportFailure(indexFailure(m_lib[library].indexPath));
        return int(landed.size());
    }
    const QSet<QString> refusedKeys(refused.cbegin(), refused.cend());
    for (auto it = landed.cbegin(); it != landed.cend(); ++it) {
        if (refusedKeys.contains(it.key()) || notShown.contains(it.key()))
            m_outcome.failed(library, it.key());
        else
            m_outcome.broughtIn(library, it.key());
    }
    for (const QString &key : std::as_const(refused))
        reportFailure(StorageText + key);
    // Only now that the cloud copy is in place and recorded does the user's copy go.
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it)
        if (!refused.contains(it.key()))
            removeReplacedCopy(library, it.key(), it.value());
    return int(refused.size());
}

QMap<QString, QString> DownloaderPrivate::replacedCopies(int library, const QMap<QString, QString> &landed) const
{
    QMap<QString, QString> replaced;
    if (library == Gdtf)
        return replaced;
    const QString listKey = QLatin1String(Facts[library].listKey);
    QJsonObject root;
    {
        QMutexLocker lock(&FileLoader::indexLock(m_lib[library].indexPath));
        if (!QFile::exists(m_lib[library].indexPath) || !FileLoader::loadJsonObject(m_lib[library].indexPath, root))
            return replaced;
    }
    const QJsonObject list = root.value(listKey).toObject();
    QHash<QString, QString> mappings; // file name -> "name|source"
    if (library == Fixture)
        for (const QString &text : mappingTexts(root.value(MappingKey)))
            mappings.insert(TfFilehandler::mappingTokenFromEntry(text).key, text);
    for (auto it = landed.cbegin(); it != landed.cend(); ++it) {
        const bool mapping = isMappingKey(library, it.key());
        const QString entry = mapping ? mappings.value(it.key()) : list.value(it.key()).toString();
        const int source = mapping ? mappingFileSource(entry) : fileSourceOf(listKey, entry);
        if (entry.isEmpty() || (source != Enums::LOCAL && source != Enums::NONE))
            continue;
        // A copy at the landed copy's own place was replaced by the landing itself.
        const QString folder = LibraryPaths::rootFor(pathLibrary(library), Enums::FileSource(source));
        const QString path = mapping ? QString() : entry.section(QLatin1Char('|'), 0, 0);
        const int names = path.isEmpty() ? 0 : int(path.count(QLatin1Char('/')));
        const QString file = LibraryPaths::resolve(folder, path, names, it.key());
        if (!file.isEmpty() && file != landingPath(library, it.key(), it.value()))
            replaced.insert(it.key(), entry);
    }
    return replaced;
}

void DownloaderPrivate::removeReplacedCopy(int library, const QString &key, const QString &entry)
{
    LOG_INFO("The cloud copy is in place; removing the local copy of", CloudText::escaped(key));
    if (!isMappingKey(library, key)) {
        deleteContentRecursively(key, entry.section(QLatin1Char('|'), 0, 0), QLatin1String(Facts[library].pattern),
                                 Enums::FileSource(fileSourceOf(QLatin1String(Facts[library].listKey), entry)));
        return;
    }
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Fixture, Enums::FileSource(mappingFileSource(entry)));
    const QString path = QDir(root).exists() ? LibraryPaths::resolve(root, QString(), 0, key) : QString();
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
        LOG_WARN("The replaced local copy could not be removed:", path);
}

std::optional<QMap<QString, QString>> DownloaderPrivate::knownEntries(int library) const
{
    // The keys the local index knows, with their entry texts.
    QJsonObject root;
    if (!LibraryIndexFile(LibraryPaths::indexFile(pathLibrary(library))).readSound(root))
        return std::nullopt;
    QMap<QString, QString> entries;
    const QJsonObject list = root.value(QLatin1String(Facts[library].listKey)).toObject();
    for (auto it = list.begin(); it != list.end(); ++it)
        entries.insert(it.key(), it.value().toString());
    return entries;
}

void DownloaderPrivate::onManualDownload(const QString &key)
{
    int library = -1;
    if (key.contains(QLatin1String(".TovrekFirmware")))
        library = Firmware;
    else if (key.contains(QLatin1String("TovrekPartsFinder")))
        library = PartsFinder;
    LOG_INFO("Manual download", CloudText::escaped(key), "idle:", !m_busy.load());
    // A download the user asked for that does not start is said, with why: it never
    // just vanishes. It is not a run's error, so a run under way is not ended by it.
    const auto refuse = [this, &key](const QString &why) {
        LOG_WARN("Manual download refused:", CloudText::escaped(key), why);
        emit downloadRefused(ManualRefusedText + QStringLiteral("%1 (%2)").arg(CloudText::escaped(key), why));
    };
    if (library < 0) {
        refuse(QStringLiteral("not a firmware or parts-finder package"));
        return;
    }
    LibraryState &lib = m_lib[library];
    const std::optional<QMap<QString, QString>> knownOrNot = knownEntries(library);
    if (!knownOrNot) {
        refuse(QStringLiteral("the local library index %1 cannot be read")
                   .arg(QFileInfo(LibraryPaths::indexFile(pathLibrary(library))).fileName()));
        return;
    }
    const QMap<QString, QString> &known = *knownOrNot;
    if (!known.contains(key)) {
        // A library whose folder went while the program runs lists nothing: the page
        // still shows the package, and the folder that went is what the user can act on.
        const QString absence = LibraryIndexFile(LibraryPaths::indexFile(pathLibrary(library))).absence();
        refuse(absence.isEmpty() ? QStringLiteral("the library does not list it") : absence);
        return;
    }
    if (lib.toDownload.contains(key)) {
        refuse(QStringLiteral("it is already being downloaded"));
        return;
    }
    if (!cloudEntrySafe(library, key, known.value(key))) {
        refuse(QStringLiteral("its library entry is not usable"));
        return;
    }
    if (m_busy.load()) {
        // Only a run fetching this library's packages takes it in turn: any other
        // run replaces the queue with the list it fetches, or is past this library.
        if (m_phase != Phase::Package || m_phaseLibrary != library) {
            refuse(QStringLiteral("another cloud synchronization is running; ask again when it has ended"));
            return;
        }
        lib.toDownload.insert(key, known.value(key));
        m_outcome.added(library, key);
        ++m_addCount;
        return;
    }
    if (m_network && !m_network->reachability()) {
        refuse(NoConnectionText);
        return;
    }
    if (m_manifest.firmwareEntriesUrl.isEmpty())
        m_manifest = CloudManifest::current();
    // The package's address starts with the base path the manifest gives: without one
    // it would name no blob, and the user would hear of a package missing in the cloud.
    if (m_manifest.firmwareEntriesUrl.isEmpty()) {
        refuse(QStringLiteral("the cloud's library manifest has not been read yet; ask again once a "
                              "synchronization has reached the cloud"));
        return;
    }
    lib.toDownload.insert(key, known.value(key));
    m_addCount = int(lib.toDownload.size());
    m_stopRequested = false;
    m_busy.store(true);
    m_runFailures.clear();
    m_outcome.clear(false);
    m_outcome.fetching(library, {key});
    m_failedInList = 0;
    m_singleListRun = true;
    for (LibraryState &each : m_lib)
        each.listFetched = false;
    refreshSyncModes();
    processNext(library);
}

// ---------------------------------------------------------------- merge

bool DownloaderPrivate::mergeCloudAndLocalFiles(const QString &cloudFilePath, const QString &localFilePath,
                                                const QString &fileType)
{
    const int library = libraryOf(fileType);
    // The list copy was written just before: when it cannot be read back, the fault is
    // the storage's.
    m_mergeFailure = StorageText + QFileInfo(cloudFilePath).fileName();
    if (!QFile::exists(cloudFilePath)) {
        LOG_ERROR(cloudFilePath, " File not exists");
        return false;
    }
    QJsonObject cloud;
    if (!FileLoader::loadJsonObject(cloudFilePath, cloud)) {
        LOG_ERROR("Failed to load browse cloud file", cloudFilePath);
        return false;
    }
    const int field = fileSourceField(fileType);
    if (library < 0 || field < 0) {
        LOG_ERROR("Index not correct. Skipping downloads for", fileType, -1);
        m_mergeFailure = QStringLiteral("Synchronization Error");
        return false;
    }
    if (!listWellFormed(cloud, fileType)) {
        LOG_ERROR("Cloud list malformed, nothing merged:", fileType);
        m_mergeFailure = ListMalformedText + QLatin1String(Facts[library].status);
        return false;
    }
    m_cloudLastModified = cloud.value(QStringLiteral("Last-Modified")).toString();
    m_replacing[library].clear();
    // Cloud entries that could not be stored safely, or that lack the file source, are
    // not taken in: they would fail every later run, or land outside the library.
    const QJsonObject cloudListRaw = cloud.value(fileType).toObject();
    QJsonObject cloudList;
    for (auto it = cloudListRaw.begin(); it != cloudListRaw.end(); ++it) {
        if (cloudEntrySafe(library, it.key(), it.value().toString()))
            cloudList.insert(it.key(), it.value());
        else
            LOG_WARN("Cloud entry refused:", fileType, CloudText::escaped(it.key()));
    }

    // A package the user has under a key the cloud lists keeps its entry and file until
    // the cloud copy has landed and been recorded (registerLanded): removed here, it
    // would be lost whenever that copy does not come (manual mode, a failed or damaged
    // download, a full disk).
    QMap<QString, QString> replacing;
    bool written = false;
    {
        QMutexLocker lock(&FileLoader::indexLock(localFilePath));
        QJsonObject local;
        const bool localExists = QFile::exists(localFilePath);
        if (localExists && !FileLoader::loadJsonObject(localFilePath, local)) {
            // Kept as it is: written over, every entry the user has would be lost.
            LOG_ERROR("Failed to load browse cloud file", localFilePath);
            m_mergeFailure = IndexUnreadableText + QFileInfo(localFilePath).fileName();
            return false;
        }
        // A mapping value no reader takes would keep the cloud's mapping file from ever
        // being fetched while the run reads as complete: the index cannot be read as one.
        if (library == Fixture && !mappingWellFormed(local.value(MappingKey))) {
            LOG_ERROR("Local mapping member unreadable, nothing merged:", localFilePath);
            m_mergeFailure = IndexUnreadableText + QFileInfo(localFilePath).fileName();
            return false;
        }
        if (!localExists) {
            // First run: the cleaned cloud list becomes the local index.
            local = cloud;
            local.insert(fileType, cloudList);
            if (!severalMappingNames(local.value(MappingKey)).isEmpty())
                local.remove(MappingKey); // none of them is taken
            if (local.contains(MappingKey)) {
                const QJsonValue mapping = safeMapping(local.value(MappingKey));
                if (mapping.isUndefined())
                    local.remove(MappingKey);
                else
                    local.insert(MappingKey, mapping);
            }
            written = FileLoader::writeJsonObject(localFilePath, local);
        } else {
            const QJsonObject present = local.value(fileType).toObject();
            // The merged entries are gathered in a map and the object built from it in
            // key order: a key put into the middle of a JSON object moves every key after
            // it, which made the merge of a long list quadratic in its new keys.
            QMap<QString, QJsonValue> merged;
            // An entry of the index without its file source (written by hand or by
            // another program) is the user's and stays as it stands; refusing the whole
            // merge over it would keep the library from every later run. A cloud entry
            // under the same key takes its place: it names no package the library can use.
            for (auto it = present.begin(); it != present.end(); ++it) {
                const qsizetype fieldCount = it.value().toString().split(QLatin1Char('|')).size();
                if (fieldCount <= field) {
                    LOG_WARN("Entry Index not correct. Kept as it stands, not skipping downloads for",
                             CloudText::escaped(it.key()), field, fieldCount);
                    if (cloudList.contains(it.key()))
                        continue;
                }
                merged.insert(merged.cend(), it.key(), it.value());
            }
            for (auto it = cloudList.begin(); it != cloudList.end(); ++it) {
                const QString &key = it.key();
                const QString cloudEntry = it.value().toString();
                const auto known = merged.constFind(key);
                if (known == merged.cend()) {
                    merged.insert(key, cloudEntry);
                    continue;
                }
                const int source = fileSourceOf(fileType, known.value().toString());
                if ((source == Enums::LOCAL || source == Enums::NONE) && library != Gdtf) {
                    LOG_INFO("Cloud contains same file; the local file stays until the cloud copy is in place ",
                             CloudText::escaped(key));
                    replacing.insert(key, cloudEntry);
                }
            }
            QJsonObject entries;
            for (auto it = merged.begin(); it != merged.end(); ++it) {
                QStringList fields = it.value().toString().split(QLatin1Char('|'));
                const int source = fields.size() > field ? fields.at(field).toInt() : int(Enums::NONE);
                // A key the cloud still lists stays as stored, also when the merge refused
                // the cloud's entry for it (a name stored before such names were refused):
                // marked as gone, the package would be removed with its files.
                if (!cloudListRaw.contains(it.key()) && source != Enums::LOCAL && source != Enums::NONE) {
                    fields[field] = QStringLiteral("4");
                    entries.insert(it.key(), fields.join(QLatin1Char('|')));
                } else {
                    entries.insert(it.key(), it.value());
                }
            }
            const QJsonValue lastModified = local.value(QStringLiteral("Last-Modified"));
            local.insert(QStringLiteral("Last-Modified"),
                         lastModified.isUndefined() ? QJsonValue(QJsonValue::Null) : lastModified);
            local.insert(fileType, entries);
            // A list without the member says nothing of mapping files (every writer puts
            // it in, null when the cloud has none): the index's mapping files stay as
            // they are. null, [] and "" name none. A list that names several does not say
            // which one is current: it changes none of them either.
            if (library == Fixture && cloud.contains(MappingKey)
                && severalMappingNames(cloud.value(MappingKey)).isEmpty()) {
                const QJsonValue cloudValue = cloud.value(MappingKey);
                // The cloud's current file is its one text; an array counts as none.
                const QString cloudText = cloudValue.isString() ? cloudValue.toString() : QString();
                const FixToken cloudToken = TfFilehandler::mappingTokenFromEntry(cloudText);
                const QString cloudItem = cloudToken.key + QLatin1Char('|') + QString::number(cloudToken.fileSource);
                const bool cloudSafe = cloudToken.key.isEmpty() || plainCloudName(cloudToken.key);
                // Every name the cloud lists, in whatever form.
                QSet<QString> cloudNames;
                for (const QString &text : mappingTexts(cloudValue))
                    cloudNames.insert(TfFilehandler::mappingTokenFromEntry(text).key);
                cloudNames.remove(QString());
                // As for a package: a mapping file that came from the cloud and that the
                // cloud no longer names is marked as gone, and the comparison removes
                // it. A file made or imported here (LOCAL) is the user's, never marked:
                // the cloud never listed it. One marked already (NONE) stays as it is.
                const auto leftTheCloud = [&cloudNames](const FixToken &token) {
                    return !token.key.isEmpty() && !cloudNames.contains(token.key) && token.fileSource != Enums::LOCAL
                        && token.fileSource != Enums::NONE;
                };
                const QJsonValue localValue = local.value(MappingKey);
                // The index names no mapping file: no member, null (as the library writes
                // it when a fixture file comes first), or a text without a name.
                const bool localNamesNone = localValue.isUndefined() || localValue.isNull()
                    || (localValue.isString() && TfFilehandler::mappingTokenFromEntry(localValue.toString()).key.isEmpty());
                if (!cloudSafe) {
                    LOG_WARN("Cloud mapping file refused:", CloudText::escaped(cloudToken.key));
                } else if (localNamesNone) {
                    // It takes the cloud's file; when the cloud names none either, the
                    // member reads "none" as the library writes it.
                    if (!cloudToken.key.isEmpty())
                        local.insert(MappingKey, cloudText);
                    else if (!local.contains(MappingKey))
                        local.insert(MappingKey, QJsonValue(QJsonValue::Null));
                } else if (localValue.isString()) {
                    const FixToken localToken = TfFilehandler::mappingTokenFromEntry(localValue.toString());
                    if (!cloudToken.key.isEmpty() && localToken.key == cloudToken.key) {
                        if (localToken.fileSource == Enums::LOCAL || localToken.fileSource == Enums::NONE)
                            replacing.insert(localToken.key, cloudItem);
                    } else {
                        const QJsonValue kept = leftTheCloud(localToken)
                            ? QJsonValue(localToken.key + QStringLiteral("|4"))
                            : localValue;
                        // A cloud that names no mapping file adds none: an entry without
                        // a name would name no file.
                        local.insert(MappingKey, cloudToken.key.isEmpty() ? kept : QJsonValue(QJsonArray{kept, cloudItem}));
                    }
                } else if (localValue.isArray()) {
                    // Each file name stands once. The files that left the cloud are marked
                    // as gone; the cloud's file is added once, when the index does not
                    // name it yet: one entry per file it replaced grew the index, and an
                    // entry "listed in the cloud" beside the downloaded one fetched that
                    // file again. Added only in place of a file the cloud had listed, a
                    // new one the cloud names over files downloaded or kept here never
                    // came, with the run told as complete. A name the index holds twice
                    // (written so before) keeps its first entry.
                    const QJsonArray stored = localValue.toArray();
                    QJsonArray array;
                    QSet<QString> names;
                    for (const QJsonValue &element : stored) {
                        const FixToken localToken = TfFilehandler::mappingTokenFromEntry(element.toString());
                        if (names.contains(localToken.key)) {
                            LOG_WARN("Mapping file listed twice in the index, kept once:", CloudText::escaped(localToken.key));
                            continue;
                        }
                        names.insert(localToken.key);
                        if (leftTheCloud(localToken)) {
                            array.append(localToken.key + QStringLiteral("|4"));
                            continue;
                        }
                        if (!cloudToken.key.isEmpty() && localToken.key == cloudToken.key
                            && (localToken.fileSource == Enums::LOCAL || localToken.fileSource == Enums::NONE))
                            replacing.insert(localToken.key, cloudItem);
                        array.append(element);
                    }
                    // A cloud that names no mapping file adds none.
                    if (!cloudToken.key.isEmpty() && !names.contains(cloudToken.key))
                        array.append(cloudItem);
                    local.insert(MappingKey, array);
                }
            }
            written = FileLoader::writeJsonObject(localFilePath, local);
        }
    }
    if (!written) {
        m_mergeFailure = StorageText + QFileInfo(localFilePath).fileName();
        return false;
    }
    m_mergeFailure.clear();
    m_replacing[library] = replacing;
    reloadModel(library);
    return true;
}

// ---------------------------------------------------------------- comparison

QMap<QString, QString> DownloaderPrivate::diffEntries(const QJsonObject &a, const QJsonObject &b,
                                                      const QString &listKey, Enums::FileSource direction,
                                                      Enums::CloudSyncMode mode)
{
    QMap<QString, QString> result;
    if (a.isEmpty() || b.isEmpty())
        return result;
    auto passes = [direction](int counterpart, int candidate) {
        return (direction == Enums::CLOUD && counterpart == Enums::CLOUD)
            || (direction == Enums::NONE && candidate == Enums::NONE);
    };
    if (listKey == MappingKey) {
        const QStringList bTexts = mappingTexts(b.value(MappingKey));
        if (direction == Enums::NONE) {
            // Back: the texts of b marked as gone, whatever a holds: a cloud that names
            // no mapping file (null, [] or "") is what left them gone. A text without a
            // name names no file to remove.
            for (const QString &bText : bTexts) {
                const FixToken candidate = TfFilehandler::mappingTokenFromEntry(bText);
                if (candidate.fileSource == Enums::NONE && !candidate.key.isEmpty())
                    result.insert(candidate.key, bText);
            }
            return result;
        }
        const QStringList aTexts = mappingTexts(a.value(MappingKey));
        // Whether a text of a passes depends on its file source alone, and a CLOUD
        // source passes whenever any other does: a is read once, not once per text of b
        // (two lists of a hundred thousand mapping texts would take minutes).
        std::optional<int> counterpart;
        for (const QString &aText : aTexts) {
            counterpart = mappingFileSource(aText);
            if (*counterpart == Enums::CLOUD)
                break;
        }
        if (!counterpart)
            return result;
        for (const QString &bText : bTexts) {
            const FixToken candidate = TfFilehandler::mappingTokenFromEntry(bText);
            if (passes(*counterpart, candidate.fileSource))
                result.insert(candidate.key, bText);
        }
        return result;
    }
    const QJsonObject aList = a.value(listKey).toObject();
    const QJsonObject bList = b.value(listKey).toObject();
    if (direction == Enums::CLOUD && listKey == QLatin1String("firmwarefiles")
        && mode == Enums::CloudSyncMode::AUTO_DOWNLOAD_LATEST) {
        latestVersionResolver resolver;
        QStringList keys = resolver.resolveLatest(bList);
        keys.sort();
        for (const QString &key : std::as_const(keys))
            if (fileSourceOf(listKey, aList.value(key).toString()) == Enums::CLOUD)
                result.insert(key, bList.value(key).toString());
        return result;
    }
    const int field = fileSourceField(listKey);
    for (auto it = bList.begin(); it != bList.end(); ++it) {
        const QString entry = it.value().toString();
        // An entry that does not state its file source reads as NONE, yet nothing marked
        // it as gone from the cloud: it is the user's, never removed (with its files) here.
        if (direction == Enums::NONE && entry.split(QLatin1Char('|')).size() <= field)
            continue;
        if (passes(fileSourceOf(listKey, aList.value(it.key()).toString()), fileSourceOf(listKey, entry)))
            result.insert(it.key(), entry);
    }
    return result;
}

bool DownloaderPrivate::compareMap(const QString &cloudFilePath, const QString &localFilePath,
                                   const QString &fileType, bool forceSync)
{
    const int library = libraryOf(fileType);
    if (library < 0) {
        LOG_INFO(" Invalid fileType ", fileType);
    } else {
        m_lib[library].toDownload.clear();
        m_lib[library].toRemove.clear();
    }
    const bool cloudExists = QFile::exists(cloudFilePath);
    const bool localExists = QFile::exists(localFilePath);
    // The list copy was written and merged just before: when it is gone or cannot be
    // read back, the fault is the storage's.
    if (!cloudExists && !localExists) {
        LOG_INFO(" Both file not exist", cloudFilePath, localFilePath);
        reportFailure(StorageText + QFileInfo(cloudFilePath).fileName());
        return false;
    }
    QJsonObject cloud;
    if (!FileLoader::loadJsonObject(cloudFilePath, cloud)) {
        LOG_INFO("Current content is not proper to get difference");
        reportFailure(StorageText + QFileInfo(cloudFilePath).fileName());
        return false;
    }
    if (library >= 0 && !listWellFormed(cloud, fileType)) {
        LOG_ERROR("Cloud list malformed, nothing compared:", fileType);
        return false;
    }
    if (manualMode(library)) {
        LOG_ERROR("Manual Cloud Sync selected. Skipping downloads for", fileType);
        return false;
    }
    const bool useDiff = localExists && !forceSync;
    LOG_INFO(" shouldUseDiff ", useDiff);
    if (!useDiff) {
        updateAllCloudFiles(cloud, fileType);
        return true;
    }
    QJsonObject local;
    {
        QMutexLocker lock(&FileLoader::indexLock(localFilePath));
        if (!FileLoader::loadJsonObject(localFilePath, local)) {
            // Read whole by the merge, then changed by someone else: kept as it is, and
            // named as what it is.
            LOG_INFO("Current content is not proper to get difference");
            reportFailure(IndexUnreadableText + QFileInfo(localFilePath).fileName());
            return false;
        }
    }
    updateDiffList(local, cloud, fileType);
    return true;
}

void DownloaderPrivate::updateDiffList(const QJsonObject &local, const QJsonObject &cloud, const QString &fileType)
{
    const int library = libraryOf(fileType);
    if (library < 0) {
        LOG_INFO(" Invalid fileType ", fileType);
        return;
    }
    const Enums::CloudSyncMode mode =
        library == Firmware ? m_fwSyncMode : Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL;
    LibraryState &lib = m_lib[library];
    if (library == Fixture) {
        // Of a list that names several mapping files none is fetched.
        lib.toDownload = severalMappingNames(cloud.value(MappingKey)).isEmpty()
            ? diffEntries(local, cloud, MappingKey, Enums::CLOUD, mode)
            : QMap<QString, QString>();
        for (const QString &name : lib.toDownload.keys()) {
            if (!plainCloudName(name)) {
                LOG_WARN("Cloud mapping file refused:", CloudText::escaped(name));
                lib.toDownload.remove(name);
            }
        }
        lib.toDownload.insert(diffEntries(local, cloud, fileType, Enums::CLOUD, mode));
        lib.toRemove = diffEntries(cloud, local, MappingKey, Enums::NONE, mode);
        lib.toRemove.insert(diffEntries(cloud, local, fileType, Enums::NONE, mode));
    } else {
        lib.toDownload = diffEntries(local, cloud, fileType, Enums::CLOUD, mode);
        lib.toRemove = diffEntries(cloud, local, fileType, Enums::NONE, mode);
    }
    // A key the cloud lists over the user's own package is fetched as the mode says for
    // a new one; the user's package is never removed before its replacement is in.
    // A set: looked up once per replaced key, and the cloud may list any number of models.
    QSet<QString> latest;
    if (library == Firmware && mode == Enums::CloudSyncMode::AUTO_DOWNLOAD_LATEST) {
        const QStringList keys = latestVersionResolver().resolveLatest(cloud.value(fileType).toObject());
        latest = QSet<QString>(keys.cbegin(), keys.cend());
    }
    for (auto it = m_replacing[library].cbegin(); it != m_replacing[library].cend(); ++it) {
        lib.toRemove.remove(it.key());
        const int source = isMappingKey(library, it.key()) ? mappingFileSource(it.value()) : fileSourceOf(fileType, it.value());
        if (source == Enums::DELETED || (mode == Enums::CloudSyncMode::AUTO_DOWNLOAD_LATEST && !latest.contains(it.key())))
            continue;
        lib.toDownload.insert(it.key(), it.value());
    }
}

void DownloaderPrivate::updateAllCloudFiles(const QJsonObject &cloud, const QString &fileType)
{
    const int library = libraryOf(fileType);
    const QJsonObject list = cloud.value(fileType).toObject();
    if (library < 0) {
        for (auto it = list.begin(); it != list.end(); ++it)
            LOG_INFO(" Invalid fileType ", fileType);
        return;
    }
    LibraryState &lib = m_lib[library];
    if (library == Firmware && m_fwSyncMode == Enums::CloudSyncMode::AUTO_DOWNLOAD_LATEST) {
        latestVersionResolver resolver;
        QStringList keys = resolver.resolveLatest(list);
        keys.sort();
        for (const QString &key : std::as_const(keys))
            if (fileSourceOf(fileType, list.value(key).toString()) != Enums::DELETED
                && cloudEntrySafe(library, key, list.value(key).toString()))
                lib.toDownload.insert(key, list.value(key).toString());
        return;
    }
    if (library == Fixture && severalMappingNames(cloud.value(MappingKey)).isEmpty()) {
        for (const QString &text : mappingTexts(cloud.value(MappingKey))) {
            const FixToken token = TfFilehandler::mappingTokenFromEntry(text);
            if ((token.fileSource == Enums::CLOUD || token.fileSource == Enums::DOWNLOADED)
                && plainCloudName(token.key))
                lib.toDownload.insert(token.key, text);
        }
    }
    for (auto it = list.begin(); it != list.end(); ++it) {
        const QString entry = it.value().toString();
        if (fileSourceOf(fileType, entry) != Enums::DELETED && cloudEntrySafe(library, it.key(), entry))
            lib.toDownload.insert(it.key(), entry);
    }
}

bool DownloaderPrivate::compareKeys(const QString &cloudFilePath, const QString &localFilePath,
                                    const QString &fileType)
{
    const bool localExists = QFile::exists(localFilePath);
    const bool cloudExists = QFile::exists(cloudFilePath);
    if (!localExists || !cloudExists) {
        LOG_INFO(" File not exist (local/cloud) ", localExists, "/", cloudExists);
        return false;
    }
    QJsonObject cloud;
    QJsonObject local;
    if (!FileLoader::loadJsonObject(cloudFilePath, cloud)) {
        LOG_INFO("Current content is not proper to get difference");
        return false;
    }
    {
        QMutexLocker lock(&FileLoader::indexLock(localFilePath));
        if (!FileLoader::loadJsonObject(localFilePath, local)) {
            LOG_INFO("Current content is not proper to get difference");
            return false;
        }
    }
    const int library = libraryOf(fileType);
    const QJsonObject cloudList = cloud.value(fileType).toObject();
    const QJsonObject localList = local.value(fileType).toObject();
    for (auto it = cloudList.begin(); it != cloudList.end(); ++it) {
        if (!localList.contains(it.key()))
            return false;
        if (library >= 0 && fileSourceOf(fileType, localList.value(it.key()).toString()) != Enums::DOWNLOADED) {
            LOG_INFO("Not downloaded:", CloudText::escaped(it.key()));
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- removal

bool DownloaderPrivate::deleteOldEntries(const QString &fileType)
{
    const int library = libraryOf(fileType);
    if (library < 0) {
        LOG_INFO(" Invalid fileType ", fileType);
        return false;
    }
    LibraryState &lib = m_lib[library];
    LOG_INFO(" delete count : ", fileType, lib.toRemove.size());
    // A removal the library could not write is reported: the run is then not complete.
    int result = LibraryHandler::Written;
    QStringList kept;
    QSet<QString> unpacking;  // of kept, the packages a page is unpacking
    switch (library) {
    // A package whose file stays after the removal keeps its entry as it was (the
    // library still lists what is on disk, and the next sync tries again) and is
    // named: the run does not end as complete.
    case Firmware: {
        const auto tokens = tokensOfListed<FwToken>(
            lib.toRemove, std::bind_front(&DownloaderPrivate::extractFirmwareInformation, this));
        result = FwFilehandler::getInstance()->removeAll(
            tokens, packageStillOnDisk<FwToken>(pathLibrary(library)), &kept);
        unpacking = beingUnpacked(pathLibrary(library), tokens, kept);
        break;
    }
    case Fixture: {
        const auto tokens = tokensOfListed<FixToken>(lib.toRemove, [&](const QString &key, const QString &text) {
            return isMappingKey(library, key) ? extractMemoryMappingInformation(key, text)
                                              : extractFixtureInformation(key, text);
        });
        result = TfFilehandler::getInstance()->removeAll(
            tokens, packageStillOnDisk<FixToken>(pathLibrary(library)), &kept);
        unpacking = beingUnpacked(pathLibrary(library), tokens, kept);
        break;
    }
    case PartsFinder: {
        const auto tokens = tokensOfListed<PfToken>(
            lib.toRemove, std::bind_front(&DownloaderPrivate::extractPartsFinderInformation, this));
        result = PfFileHandler::getInstance()->removeAll(
            tokens, packageStillOnDisk<PfToken>(pathLibrary(library)), &kept);
        unpacking = beingUnpacked(pathLibrary(library), tokens, kept);
        break;
    }
    case Gdtf: {
        const QSet<QString> imported = importedGdtfFolders();
        const QStringList keys = lib.toRemove.keys();
        // All of them in one write of the index: a list that drops thousands of files
        // must not rewrite the whole index once for each.
        QSet<QString> stillListed;
        if (!keys.isEmpty() && !deleteEntries(lib.indexPath, keys, fileType)) {
            QJsonObject index;
            const bool readable = LibraryIndexFile(lib.indexPath).readSound(index);
            const QJsonObject listed = index.value(fileType).toObject();
            for (const QString &key : keys)
                if (!readable || listed.contains(key))
                    stillListed.insert(key);
        }
        for (const QString &key : keys) {
            // An entry the index still holds (or an index that cannot be read) keeps its
            // archive and folder: the library must not list a package whose files went.
            if (stillListed.contains(key)) {
                LOG_ERROR("GDTF entry could not be taken out of its index, its files are kept:", CloudText::escaped(key));
                result = LibraryHandler::Failed;
                continue;
            }
            // One stem rule for unpack, view, removal and unload; an empty stem would
            // name the whole "Converted" folder and is refused.
            const QString stem = GdtfArchive::folderName(key);
            // A folder of the user's own import is not the cloud file's to take along:
            // it stays, shown, and only the cloud's archive and entry go.
            const bool usersFolder = !stem.isEmpty() && userGdtfFolder(imported, stem);
            if (usersFolder)
                LOG_INFO("GDTF folder kept, the user imported a file of that name:", CloudText::escaped(stem));
            if (!stem.isEmpty()) {
                const QString converted = gdtfFolder(QStringLiteral("Converted"));
                const QString folder = QDir(converted).exists() ? LibraryPaths::resolve(converted, QString(), 0, stem)
                                                                : QString();
                if (!usersFolder && !folder.isEmpty() && QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink()
                    && !QDir(folder).removeRecursively()) {
                    LOG_INFO(" GDTF deletion failed, clearing permissions and retrying:", folder);
                    if (!FileLoader::clearPermissionsRecursively(folder) || !QDir(folder).removeRecursively()) {
                        LOG_ERROR("Still unable to delete after clearing permissions:", folder);
                        // The library would show the file again at the next start: the
                        // user is told, and the run does not end as complete.
                        reportFailure(GdtfFolderKeptText + stem);
                    }
                }
                const QString share = gdtfFolder(QStringLiteral("Share"));
                const QString archive = QDir(share).exists() ? LibraryPaths::resolve(share, QString(), 0, key) : QString();
                // An archive left behind would still be exported with the library: the
                // user is told, and the run does not end as complete.
                if (!archive.isEmpty() && QFileInfo::exists(archive) && !QFile::remove(archive)) {
                    LOG_ERROR("GDTF archive could not be removed:", archive);
                    reportFailure(GdtfFileKeptText + key);
                }
                if (!usersFolder)
                    m_gdtf->unloadFile(stem);
            } else {
                LOG_WARN("GDTF key refused for removal:", CloudText::escaped(key));
            }
        }
        break;
    }
    }
    for (const QString &key : std::as_const(kept)) {
        LOG_ERROR("Package file stays, its entry is kept:", CloudText::escaped(key));
        reportFailure((unpacking.contains(key) ? PackageBeingReadText : PackageFileKeptText) + key);
    }
    lib.toRemove.clear();
    if (result == LibraryHandler::Failed) {
        reportFailure(indexFailure(library == Gdtf ? lib.indexPath : LibraryPaths::indexFile(pathLibrary(library))));
        return false;
    }
    return true;
}

bool DownloaderPrivate::deleteContentRecursively(const QString &key, const QString &path, const QString &pattern,
                                                 Enums::FileSource fileSource)
{
    int library = -1;
    for (int i : {int(Firmware), int(Fixture), int(PartsFinder)})
        if (pattern == QLatin1String(Facts[i].pattern))
            library = i;
    if (library < 0)
        return false;
    const QString root = LibraryPaths::rootFor(pathLibrary(library), fileSource);
    if (!QDir(root).exists())
        return true;
    const int names = path.isEmpty() ? 0 : int(path.count(QLatin1Char('/')));
    const QString file = LibraryPaths::resolve(root, path, names, key);
    if (file.isEmpty())
        return true; // refused (logged): nothing outside the library is touched
    PackageFiles::deletePackage(root, path, names, key, false);
    if (path.isEmpty())
        return true;
    // The folder goes only when no package of this kind is left anywhere below it.
    const QString folder = QFileInfo(file).path();
    QDirIterator it(folder, {pattern}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    if (it.hasNext())
        return true;
    PackageFiles::deletePackage(root, path, names, key, true);
    return true;
}

void DownloaderPrivate::dropListCopies()
{
    for (const LibraryState &lib : m_lib)
        if (QFile::exists(lib.copyPath))
            deleteFile(lib.copyPath);
}

bool DownloaderPrivate::deleteFile(const QString &path)
{
    if (!QFile::exists(path)) {
        LOG_WARN(path, " file not available");
        return false;
    }
    if (!QFile::remove(path)) {
        LOG_WARN(path, " failed to delete file");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- GDTF index

bool DownloaderPrivate::addEntry(const QString &indexPath, const QString &mappingName, const QString &key,
                                 const QString &entry, const QString &fileType)
{
    Q_UNUSED(mappingName);
    LOG_INFO("addEntry", indexPath, CloudText::escaped(key), CloudText::escaped(entry), fileType);
    QMutexLocker lock(&FileLoader::indexLock(indexPath));
    QJsonObject root;
    if (QFile::exists(indexPath)) {
        if (!FileLoader::loadJsonObject(indexPath, root)) {
            LOG_ERROR("Failed to load existing entries file");
            return false;
        }
    } else {
        LOG_INFO("Creating new entries file");
        root.insert(fileType, QJsonObject());
    }
    QJsonObject list = root.value(fileType).toObject();
    if (!key.isEmpty())
        list.insert(key, entry);
    root.insert(QStringLiteral("Last-Modified"), QDateTime::currentDateTimeUtc().toString());
    root.insert(fileType, list);
    if (!FileLoader::writeJsonObject(indexPath, root)) {
        LOG_ERROR("Failed to write entries file");
        return false;
    }
    LOG_INFO("Entry added successfully");
    return true;
}

bool DownloaderPrivate::addEntries(const QString &indexPath, const QMap<QString, QString> &entries,
                                   const QString &fileType)
{
    LOG_INFO("addEntries", indexPath, entries.size(), fileType);
    QMutexLocker lock(&FileLoader::indexLock(indexPath));
    QJsonObject root;
    if (QFile::exists(indexPath) && !FileLoader::loadJsonObject(indexPath, root)) {
        LOG_ERROR("Failed to load existing entries file");
        return false;
    }
    // Merged into the list in one pass (as the other libraries' batches are): inserting
    // the thousands of files of a run one by one moved the list's members after each.
    QMap<QString, QJsonValue> members;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (!it.key().isEmpty())
            members.insert(it.key(), it.value());
    root.insert(QStringLiteral("Last-Modified"), QDateTime::currentDateTimeUtc().toString());
    root.insert(fileType, LibraryIndexEngineBase::withMembers(root.value(fileType).toObject(), members));
    if (!FileLoader::writeJsonObject(indexPath, root)) {
        LOG_ERROR("Failed to write entries file");
        return false;
    }
    return true;
}

bool DownloaderPrivate::deleteEntry(const QString &indexPath, const QString &key, const QString &fileType)
{
    LOG_INFO("deleteEntry", indexPath, CloudText::escaped(key), fileType);
    qsizetype taken = 0;
    return deleteEntries(indexPath, {key}, fileType, &taken) && taken == 1;
}

bool DownloaderPrivate::deleteEntries(const QString &indexPath, const QStringList &keys, const QString &fileType,
                                      qsizetype *taken)
{
    LOG_INFO("deleteEntries", indexPath, keys.size(), fileType);
    if (taken)
        *taken = 0;
    QMutexLocker lock(&FileLoader::indexLock(indexPath));
    QJsonObject root;
    if (!FileLoader::loadJsonObject(indexPath, root)) {
        LOG_ERROR("Failed to load firmware entries file");
        return false;
    }
    if (!root.contains(fileType)) {
        LOG_WARN("Missing key:", fileType);
        return true;
    }
    const QJsonObject list = root.value(fileType).toObject();
    for (const QString &key : keys)
        if (!list.contains(key))
            LOG_WARN("Entry not found:", CloudText::escaped(key));
    // Built anew in the list's own (sorted) order, each entry appended: taking the keys
    // out one by one would move the rest of the list for each.
    const QSet<QString> going(keys.cbegin(), keys.cend());
    QJsonObject kept;
    qsizetype removed = 0;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (going.contains(it.key()))
            ++removed;
        else
            kept.insert(it.key(), it.value());
    }
    if (taken)
        *taken = removed;
    if (removed == 0)
        return true;
    root.insert(QStringLiteral("Last-Modified"), root.value(QStringLiteral("Last-Modified")).toString());
    root.insert(fileType, kept);
    return FileLoader::writeJsonObject(indexPath, root);
}
