#include "main/LibrarySnapshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

#include "LogMacros.h"
#include "library/IndexEntryFields.h"
#include "library/LibraryIndexEngineBase.h"
#include "library/LibraryIndexFacts.h"
#include "platform/DiskSync.h"
#include "utility/FileLoader.h"
#include "utility/FolderCompressor.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "utility/StoppableFileCopy.h"

namespace LibrarySnapshotDetail {

const QLatin1String incomingSuffix(".snapshot-incoming");
const QLatin1String retiredSuffix(".snapshot-retired");

QString live(const LibrarySnapshot::Step &step)
{
    return LibraryPaths::dataFolder() + QLatin1Char('/') + QLatin1String(step.subTree);
}

// A fresh staging folder below the data folder's work folder; invalid when it cannot
// be made.
std::unique_ptr<QTemporaryDir> makeStaging()
{
    const QString work = LibraryPaths::dataFolder() + QStringLiteral("/Uncompress");
    QDir().mkpath(work);
    auto staging = std::make_unique<QTemporaryDir>(work + QStringLiteral("/snapshot-XXXXXX"));
    return staging;
}

bool matchesAny(const QString &name, const QList<QRegularExpression> &patterns)
{
    for (const QRegularExpression &pattern : patterns) {
        if (pattern.match(name).hasMatch())
            return true;
    }
    return false;
}

quint32 readBigEndian32(QFile &file, bool &ok)
{
    uchar b[4];
    ok = file.read(reinterpret_cast<char *>(b), 4) == 4;
    return ok ? (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]) : 0;
}

bool pathAllowed(const QString &path)
{
    bool below = false;
    for (const LibrarySnapshot::Step &step : LibrarySnapshot::steps()) {
        if (path.startsWith(QLatin1Char('/') + QLatin1String(step.subTree) + QLatin1Char('/')))
            below = true;
    }
    if (!below)
        return false;
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (!LibraryPaths::isPlainName(part))
            return false;
    }
    return true;
}

// The first library index file ("...Entries.json") in the unpacked "cloud" folder that
// the libraries could not read, or an empty text. After the swap such a file would
// leave every package of its library unlisted, and the old index would be gone.
QString unreadableIndex(const QString &cloudFolder)
{
    const QStringList names = QDir(cloudFolder).entryList({QStringLiteral("*Entries.json")}, QDir::Files | QDir::Hidden,
                                                          QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        QJsonObject index;
        if (!FileLoader::loadJsonObject(cloudFolder + QLatin1Char('/') + name, index))
            return name;
    }
    return QString();
}

// Whether any package file (name ending in keySuffix) lies below root; links are not
// followed.
bool holdsPackages(const QString &root, const QString &keySuffix)
{
    QDirIterator it(root, {QLatin1Char('*') + keySuffix}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    return it.hasNext();
}

// Packages made or imported here lie in "Package", which a snapshot neither carries nor
// replaces; their entries (file source LOCAL) lie in the index files it does replace.
// The incoming index of a library takes the live index's entries of such packages, in
// place of whatever it lists under their keys (a download or a cloud listing there must
// not turn the user's own copy into a download the next sync may remove), and leaves
// out the local entries it brings whose packages are not here (made on the machine that
// wrote the snapshot): a local entry is listed exactly as long as its package is here.
// Called with the index locks held, so an import's entry written before the swap is
// carried and one written after it lands in the new index. The error for the user when
// the entries cannot be carried (nothing was changed), else an empty text.
QString keepLocalEntries(LibraryPaths::Library library, const QString &incomingFolder)
{
    const LibraryIndexFacts &facts = LibraryIndexFacts::of(library);
    const QString liveIndex = LibraryPaths::indexFile(library);
    const QString incomingIndex = incomingFolder + QLatin1Char('/') + QFileInfo(liveIndex).fileName();
    const QString localRoot = LibraryPaths::localRoot(library);
    const auto local = [&facts](const QJsonValue &entry) {
        return entry.isString()
            && IndexEntryFields(entry.toString()).signedAt(facts.sourceField, Enums::NONE) == Enums::LOCAL;
    };
    const auto packageHere = [&](const QString &key, const QJsonValue &entry) {
        if (!QFileInfo(localRoot).isDir())
            return false;
        const QString path =
            LibraryPaths::resolve(localRoot, IndexEntryFields(entry.toString()).text(0), facts.pathNames, key);
        return !path.isEmpty() && QFileInfo(path).isFile();
    };
    const QString notKept = QStringLiteral(
        "Snapshot import failed: the entries of the packages imported here could not be kept; nothing was changed");
    QJsonObject live;
    if (QFileInfo::exists(liveIndex) && !FileLoader::loadJsonObject(liveIndex, live)) {
        // Its local entries cannot be carried over: with packages of the user's in the
        // library they would lie there unlisted after the swap, and the index that
        // listed them would be gone. Without any, nothing is lost.
        if (holdsPackages(localRoot, facts.keySuffix)) {
            LOG_ERROR("Snapshot refused, the library index here cannot be read and packages imported here would "
                      "no longer be listed:",
                      liveIndex);
            return QStringLiteral("Snapshot import refused: the library index %1 here cannot be read, and the "
                                  "packages imported here would no longer be listed; nothing was changed")
                .arg(QFileInfo(liveIndex).fileName());
        }
        LOG_WARN("The library index cannot be read; no package imported here is in that library:", liveIndex);
        live = QJsonObject();
    }
    QJsonObject incoming;
    if (QFileInfo::exists(incomingIndex) && !FileLoader::loadJsonObject(incomingIndex, incoming))
        return notKept;
    // The list is copied, its entries kept in their order, and the live entries merged
    // in at once: a JSON object keeps its members in one sorted array, so taking out or
    // putting in members one by one moved the rest each time, and a snapshot of many
    // thousand entries made elsewhere took their number squared.
    const QJsonObject brought = incoming.value(facts.listKey).toObject();
    QJsonObject list;
    bool changed = false;
    for (auto it = brought.constBegin(); it != brought.constEnd(); ++it) {
        if (local(it.value()) && !packageHere(it.key(), it.value())) {
            LOG_INFO("Snapshot entry left out, its package was made elsewhere:", it.key());
            changed = true;
        } else {
            list.insert(it.key(), it.value());
        }
    }
    const QJsonObject liveList = live.value(facts.listKey).toObject();
    QMap<QString, QJsonValue> carried;
    for (auto it = liveList.constBegin(); it != liveList.constEnd(); ++it) {
        if (local(it.value()) && packageHere(it.key(), it.value()) && list.value(it.key()) != it.value())
            carried.insert(it.key(), it.value());
    }
    if (!changed && carried.isEmpty())
        return QString();
    incoming.insert(facts.listKey, LibraryIndexEngineBase::withMembers(list, carried));
    return FileLoader::writeJsonObject(incomingIndex, incoming) ? QString() : notKept;
}

// An outcome or survey that ends its operation with an error for the user.
template <typename Result>
Result withError(const QString &error)
{
    Result result;
    result.error = error;
    return result;
}

} // namespace LibrarySnapshotDetail

using namespace LibrarySnapshotDetail;

QStringList LibrarySnapshot::Step::filterList() const
{
    return QString::fromLatin1(filters).split(QLatin1Char(';'));
}

const std::array<LibrarySnapshot::Step, 5> &LibrarySnapshot::steps()
{
    static const std::array<Step, 5> table = {{
        {"cloud", "*.json", "Packing Entries", "UnPacking Entries"},
        {"Tovrek_Firmwares", "*.TovrekFirmware;*.json", "Packing Firmwares", "UnPacking Firmwares"},
        {"Tovrek_Fixtures", "*.TovrekFixture;*.xml", "Packing Fixtures", "UnPacking Fixtures"},
        {"Tovrek_PartsFinders", "*.TovrekPartsFinder", "Packing PFs", "UnPacking PFs"},
        {"Tovrek_GDTFs/Share", "*.gdtf", "Packing GDTFs", "UnPacking GDTFs"},
    }};
    return table;
}

QString LibrarySnapshot::extension()
{
    return QStringLiteral(".TovrekCloudSnapshot");
}

LibrarySnapshot::LibrarySnapshot(Progress progress)
    : freeBytes([] { return quint64(qMax<qint64>(0, QStorageInfo(LibraryPaths::dataFolder()).bytesAvailable())); })
    , m_progress(std::move(progress))
{
}

bool LibrarySnapshot::copyFilteredFiles(const QString &sourceRoot, const QString &destFolder,
                                        const QStringList &filters, const QString &text, Transfer transfer)
{
    // Everything below destFolder is removed first: only ever inside the data folder.
    if (!LibraryPaths::isStrictlyInside(LibraryPaths::dataFolder(), destFolder)) {
        LOG_ERROR("Refused destination outside the data folder:", destFolder);
        m_progress(text, 0, 0);
        return false;
    }
    QDir dest(destFolder);
    if (dest.exists())
        dest.removeRecursively();

    QList<QRegularExpression> patterns;
    for (const QString &filter : filters)
        patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(filter),
                                           QRegularExpression::CaseInsensitiveOption));
    const QDir source(sourceRoot);
    QMap<QString, QString> pairs;
    if (source.exists()) {
        QDirIterator it(sourceRoot, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (!matchesAny(info.fileName(), patterns))
                continue;
            const QString relative = source.relativeFilePath(info.absolutePath());
            const QString targetFolder =
                relative == QLatin1String(".") ? destFolder : destFolder + QLatin1Char('/') + relative;
            if (!QDir().mkpath(targetFolder)) {
                LOG_ERROR("Failed to create destination folder:", destFolder);
                m_progress(text, 0, 0);
                return false;
            }
            const QString target = targetFolder + QLatin1Char('/') + info.fileName();
            if (!QFileInfo::exists(target))
                pairs.insert(info.absoluteFilePath(), target);
        }
    }
    const int n = int(pairs.size());
    int i = 0;
    bool result = true;
    for (auto pair = pairs.cbegin(); pair != pairs.cend(); ++pair, ++i) {
        m_progress(text, i, n);
        bool placed = false;
        if (transfer == Transfer::Link)
            placed = ::link(QFile::encodeName(pair.key()).constData(), QFile::encodeName(pair.value()).constData()) == 0;
        else if (transfer == Transfer::Move)
            placed = QFile::rename(pair.key(), pair.value());
        if (!placed && !QFile::copy(pair.key(), pair.value())) {
            LOG_ERROR("Copy failed:", pair.key(), "->", pair.value());
            result = false;
        }
    }
    m_progress(text, n, n);
    return result;
}

LibrarySnapshot::Outcome LibrarySnapshot::exportTo(const QString &snapshotPath, StoppableFileCopy *copy)
{
    const QString target =
        snapshotPath.endsWith(extension()) ? snapshotPath : snapshotPath + extension();
    std::unique_ptr<QTemporaryDir> staging = makeStaging();
    if (!staging->isValid())
        return withError<Outcome>(QStringLiteral("Snapshot export failed: no work folder"));
    for (const Step &step : steps()) {
        if (!copyFilteredFiles(live(step), staging->path() + QLatin1Char('/') + QLatin1String(step.subTree),
                               step.filterList(), QLatin1String(step.exportText), Transfer::Link)) {
            return withError<Outcome>(QStringLiteral("Snapshot export failed: files could not be copied"));
        }
    }
    LOG_INFO("Source: ", staging->path());
    LOG_INFO("Dest: ", target);
    const QString packing = QStringLiteral("Packing Cloud Snapshot");
    m_progress(packing, 0, 1);
    // Packed in the work folder, then copied beside the target and renamed over it
    // when whole: a close that cuts the export off can remove that copy itself, where
    // a save file cut off with the process would stay beside the target.
    std::unique_ptr<QTemporaryDir> packed = makeStaging();
    const QString container = packed->path() + QStringLiteral("/snapshot") + extension();
    FolderCompressor compressor;
    bool written = packed->isValid() && compressor.packFolderToFile(staging->path(), container);
    staging.reset();
    QString why;
    StoppableFileCopy own;
    written = written && (copy ? copy : &own)->copy(container, target, &why);
    // Success means the snapshot is on the stick, not only in the page cache.
    const bool synced = written && DiskSync::syncFilesystem(target);
    m_progress(packing, 1, 1);
    if (!written) {
        LOG_ERROR("Snapshot could not be written:", target, why);
        return withError<Outcome>(QStringLiteral("Snapshot export failed: the file could not be written"));
    }
    if (!synced) {
        LOG_ERROR("Snapshot could not be written to its device:", target);
        return withError<Outcome>(
            QStringLiteral("Snapshot export failed: the file could not be written to its device for certain"));
    }
    return Outcome{.ok = true, .error = QString()};
}

LibrarySnapshot::Survey LibrarySnapshot::survey(const QString &snapshotPath)
{
    Survey result;
    QFile file(snapshotPath);
    if (!file.open(QIODevice::ReadOnly))
        return withError<Survey>(QStringLiteral("the file cannot be read"));
    const qint64 size = file.size();
    while (file.pos() < size) {
        bool ok = false;
        const quint32 pathBytes = readBigEndian32(file, ok);
        if (!ok || pathBytes % 2 != 0 || pathBytes == 0 || pathBytes > 2 * FolderCompressor::MaxPathLength ||
            size - file.pos() < qint64(pathBytes)) {
            return withError<Survey>(QStringLiteral("the file is damaged or not a library snapshot"));
        }
        const QByteArray raw = file.read(pathBytes);
        QString path(qsizetype(pathBytes / 2), Qt::Uninitialized);
        for (qsizetype i = 0; i < path.size(); ++i)
            path[i] = QChar(char16_t((uchar(raw[2 * i]) << 8) | uchar(raw[2 * i + 1])));
        if (!pathAllowed(path))
            return withError<Survey>(QStringLiteral("the file is not a library snapshot"));
        const quint32 bodyBytes = readBigEndian32(file, ok);
        if (!ok || bodyBytes == 0xFFFFFFFFu || size - file.pos() < qint64(bodyBytes))
            return withError<Survey>(QStringLiteral("the file is damaged or truncated"));
        const qint64 bodyStart = file.pos();
        if (bodyBytes >= 4)
            result.declaredBytes += readBigEndian32(file, ok);
        file.seek(bodyStart + qint64(bodyBytes));
        ++result.records;
    }
    if (result.records == 0)
        return withError<Survey>(QStringLiteral("the file holds no library"));
    result.ok = true;
    return result;
}

LibrarySnapshot::Outcome LibrarySnapshot::importFrom(const QString &snapshotPath)
{
    // What an earlier import left half done is settled first: its old trees may be all
    // the library has, and its staging folder is dropped before this one is made.
    settleInterruptedImport();
    const Survey checked = survey(snapshotPath);
    if (!checked.ok) {
        LOG_ERROR("Snapshot refused:", snapshotPath, checked.error);
        return withError<Outcome>(QStringLiteral("Snapshot import refused: ") + checked.error);
    }
    // Staging and the new sub-trees each hold the unpacked library once.
    const quint64 free = freeBytes ? freeBytes() : 0;
    if (checked.declaredBytes > free / 2) {
        LOG_ERROR("Snapshot refused, not enough free space:", checked.declaredBytes, free);
        return withError<Outcome>(QStringLiteral("Snapshot import refused: not enough free disk space"));
    }
    std::unique_ptr<QTemporaryDir> staging = makeStaging();
    if (!staging->isValid())
        return withError<Outcome>(QStringLiteral("Snapshot import failed: no work folder"));
    const QString unpacking = QStringLiteral("UnPacking Cloud Snapshot");
    m_progress(unpacking, 0, 1);
    FolderCompressor compressor;
    const bool unpacked = compressor.unpackFileToFolder(snapshotPath, staging->path());
    m_progress(unpacking, 1, 1);
    if (!unpacked) {
        LOG_ERROR("Snapshot could not be unpacked:", snapshotPath);
        return withError<Outcome>(QStringLiteral("Snapshot import failed: the file is damaged"));
    }
    const QString unreadable = unreadableIndex(staging->path() + QStringLiteral("/cloud"));
    if (!unreadable.isEmpty()) {
        LOG_ERROR("Snapshot refused, a library index in it cannot be read:", snapshotPath, unreadable);
        return withError<Outcome>(QStringLiteral("Snapshot import refused: its library index %1 cannot be read; nothing was changed")
                                      .arg(unreadable));
    }

    // Every new sub-tree is built beside the live one first.
    auto dropIncoming = [] {
        for (const Step &step : steps())
            QDir(live(step) + incomingSuffix).removeRecursively();
    };
    dropIncoming();
    for (const Step &step : steps()) {
        const QString incoming = live(step) + incomingSuffix;
        QDir().mkpath(QFileInfo(incoming).absolutePath());
        const bool copied =
            copyFilteredFiles(staging->path() + QLatin1Char('/') + QLatin1String(step.subTree), incoming,
                              step.filterList(), QLatin1String(step.importText), Transfer::Move);
        if (!copied || !QDir().mkpath(incoming)) {
            dropIncoming();
            return withError<Outcome>(QStringLiteral("Snapshot import failed: files could not be copied; nothing was changed"));
        }
    }
    staging.reset();
    DiskSync::syncFilesystem(LibraryPaths::dataFolder());

    // The swap, with the index files held still.
    {
        QMutexLocker firmware(&FileLoader::indexLock(LibraryPaths::indexFile(LibraryPaths::Library::Firmware)));
        QMutexLocker fixtures(&FileLoader::indexLock(LibraryPaths::indexFile(LibraryPaths::Library::Fixture)));
        QMutexLocker parts(&FileLoader::indexLock(LibraryPaths::indexFile(LibraryPaths::Library::PartsFinder)));
        for (const LibraryPaths::Library library : {LibraryPaths::Library::Firmware, LibraryPaths::Library::PartsFinder}) {
            const QString notKept = keepLocalEntries(library, LibraryPaths::indexFolder() + incomingSuffix);
            if (!notKept.isEmpty()) {
                dropIncoming();
                LOG_ERROR("Snapshot import failed: the entries of the local packages cannot be kept");
                return withError<Outcome>(notKept);
            }
        }
        struct Done
        {
            QString live;
            bool hadOld;
        };
        QList<Done> done;
        bool failed = false;
        // The old folders that could not be put back in their places: each waits
        // beside its place under the retired name.
        QStringList keptAside;
        const auto putBack = [&keptAside](const QString &current) {
            if (QDir().rename(current + retiredSuffix, current))
                return;
            LOG_ERROR("Cannot put the previous library part back, it waits beside its place:", current + retiredSuffix);
            keptAside.prepend(current + retiredSuffix);
        };
        for (const Step &step : steps()) {
            const QString current = live(step);
            const bool hadOld = QFileInfo(current).isDir();
            if (hadOld && !QDir().rename(current, current + retiredSuffix)) {
                failed = true;
                break;
            }
            if (!QDir().rename(current + incomingSuffix, current)) {
                if (hadOld)
                    putBack(current);
                failed = true;
                break;
            }
            done.append({current, hadOld});
            if (partSwapped)
                partSwapped(QLatin1String(step.subTree));
        }
        if (failed) {
            for (auto it = done.crbegin(); it != done.crend(); ++it) {
                QDir().rename(it->live, it->live + incomingSuffix);
                if (it->hadOld)
                    putBack(it->live);
            }
            if (!keptAside.isEmpty()) {
                // The new parts stay beside their places too: the next start (or import)
                // then finds the swap unfinished and puts the old folders back. Dropped
                // now, it would take the swap as done and remove the old folders.
                LOG_ERROR("Snapshot sub-trees could not be swapped in, and the previous library could not all be "
                          "put back");
                QStringList places;
                for (const QString &folder : std::as_const(keptAside))
                    places << LineText::escaped(QDir::toNativeSeparators(folder));
                return withError<Outcome>(
                    QStringLiteral("Snapshot import failed: the library could not be replaced, and its previous "
                                   "folders could not all be put back, so the library may be incomplete. Nothing was "
                                   "deleted: the previous folders are kept as %1; the program tries again to put "
                                   "them back when it next starts")
                        .arg(places.join(QStringLiteral(", "))));
            }
            dropIncoming();
            LOG_ERROR("Snapshot sub-trees could not be swapped in; the library is unchanged");
            return withError<Outcome>(QStringLiteral("Snapshot import failed: the library could not be replaced; nothing was changed"));
        }
    }
    // Retired trees left by a crash here are removed at the next start.
    for (const Step &step : steps())
        QDir(live(step) + retiredSuffix).removeRecursively();
    return Outcome{.ok = true, .error = QString()};
}

void LibrarySnapshot::settleInterruptedImport()
{
    using namespace LibrarySnapshotDetail;
    // Staging folders of an import or export that ended (one snapshot task runs at a
    // time, and none runs while this does).
    const QDir work(LibraryPaths::dataFolder() + QStringLiteral("/Uncompress"));
    for (const QString &name : work.entryList({QStringLiteral("snapshot-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QDir(work.filePath(name)).removeRecursively();
    bool swapUnfinished = false;
    bool retiredLeft = false;
    for (const Step &step : steps()) {
        swapUnfinished = swapUnfinished || QFileInfo(live(step) + incomingSuffix).isDir();
        retiredLeft = retiredLeft || QFileInfo(live(step) + retiredSuffix).isDir();
    }
    if (!retiredLeft) {
        // Nothing was swapped: new trees being built are dropped, the library is whole.
        if (swapUnfinished) {
            LOG_WARN("Snapshot import interrupted before its swap; the library is unchanged");
            for (const Step &step : steps())
                QDir(live(step) + incomingSuffix).removeRecursively();
        }
        return;
    }
    if (!swapUnfinished) {
        LOG_INFO("Snapshot import interrupted after its swap; removing the replaced library");
        for (const Step &step : steps())
            QDir(live(step) + retiredSuffix).removeRecursively();
        return;
    }
    LOG_WARN("Snapshot import interrupted during its swap; putting the previous library back");
    bool allBack = true;
    for (const Step &step : steps()) {
        const QString current = live(step);
        const QString retired = current + retiredSuffix;
        const QString incoming = current + incomingSuffix;
        if (!QFileInfo(retired).isDir())
            continue;
        // The new tree in its place goes where new trees wait; a live folder made empty
        // while the old one was aside (the next start makes missing folders) goes.
        if (QFileInfo(current).isDir()) {
            const bool movedAway = QFileInfo(incoming).exists() ? QDir().rmdir(current) : QDir().rename(current, incoming);
            if (!movedAway) {
                LOG_ERROR("Cannot put the previous library part back, it waits beside its place:", retired);
                allBack = false;
                continue;
            }
        }
        if (!QDir().rename(retired, current)) {
            LOG_ERROR("Cannot put the previous library part back, it waits beside its place:", retired);
            allBack = false;
        }
    }
    // While a part is still aside, the new trees stay too: the next start then sees the
    // swap unfinished again and tries once more, rather than taking it as done.
    if (allBack) {
        for (const Step &step : steps())
            QDir(live(step) + incomingSuffix).removeRecursively();
    }
}
