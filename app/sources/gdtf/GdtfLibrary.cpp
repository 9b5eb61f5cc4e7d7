#include "gdtf/GdtfLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <optional>
#include <utility>

#include "gdtf/GDTF_TableModel.h"
#include "LogMacros.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "utility/FileUrl.h"
#include "gdtf/GdtfArchive.h"
#include "gdtf/GdtfFolderOrder.h"
#include "gdtf/GdtfModeCache.h"
#include "library/GdtfArchiveStamp.h"
#include "utility/GuiThread.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "utility/StoreIfChanged.h"

namespace GdtfLibraryDetail {
const QString kExtracting = QStringLiteral("Extracting GDTFs");
const QString kExportSuccess = QStringLiteral("GDTF File Export Success");
const QString kExportFailed = QStringLiteral("GDTF File Export Failed");
const QString kDescription = QStringLiteral("/description.xml");
// Why an archive whose name cannot name its folder (or its work files) is not taken in.
const QString kUnusableName = QStringLiteral("not a usable file name");
// Why an entry of an archive's name that is a folder, a link or a device is not taken in.
const QString kNotAFile = QStringLiteral("not a file");

void sortVersions(QStringList &versions)
{
    std::sort(versions.begin(), versions.end(), GdtfFolderOrder::olderVersion);
}

// Adds a name to a sorted list in its place, unless it is there already. A library
// of thousands of fixtures under one range adds them one by one: a sort per name
// would cost the square of their number times its logarithm.
void insertName(QStringList &names, const QString &name)
{
    const auto at = std::lower_bound(names.begin(), names.end(), name);
    if (at == names.end() || *at != name)
        names.insert(at, name);
}

// The same for versions, in their order. The order tells every two texts apart, so a
// version listed already is where it would go: one fixture in thousands of versions
// is listed without a scan of them per version.
void insertVersion(QStringList &versions, const QString &version)
{
    const auto at = std::lower_bound(versions.begin(), versions.end(), version, GdtfFolderOrder::olderVersion);
    if (at == versions.end() || *at != version)
        versions.insert(at, version);
}

// Takes a version out of a list sorted by insertVersion; found as it was put there.
void removeVersion(QStringList &versions, const QString &version)
{
    const auto at = std::lower_bound(versions.begin(), versions.end(), version, GdtfFolderOrder::olderVersion);
    if (at != versions.end() && *at == version)
        versions.erase(at);
}

// The archive in folder whose converted folder is name, empty when there is none.
QString archiveFor(const QString &folder, const QString &name)
{
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.gdtf")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &file : files) {
        if (GdtfArchive::folderName(file.fileName()) == name)
            return file.absoluteFilePath();
    }
    return {};
}

// Takes a converted folder out of the listing at once (a hidden name), then deletes it.
bool removeConverted(const QString &converted, const QString &name)
{
    const QString aside = converted + QStringLiteral("/.") + name + QStringLiteral(".removed");
    QDir(aside).removeRecursively();
    if (!QDir().rename(converted + QLatin1Char('/') + name, aside))
        return false;
    if (!QDir(aside).removeRecursively())
        LOG_INFO("GDTF folder left behind: ", LineText::escaped(aside));
    return true;
}
} // namespace GdtfLibraryDetail

using namespace GdtfLibraryDetail;

GdtfLibrary::GdtfLibrary(QObject *parent, const GdtfLimits &limits, StoppableFileCopy::ChunkWritten exportChunkWritten)
    : GdtfLibraryLink(parent)
    , m_limits(limits)
    , m_exportChunkWritten(std::move(exportChunkWritten))
    , m_worker(new QThreadPool(this))
    , m_table(new GDTF_TableModel(this))
{
    // One file job at a time, in the order asked: an import, a link reading and a
    // view reading of the same archive must land in that order.
    m_worker->setMaxThreadCount(1);
    m_worker->setObjectName(QStringLiteral("GdtfLibrary"));
    connect(this, &GdtfLibrary::refreshTable, m_table, &GDTF_TableModel::addModes);
}

GdtfLibrary::~GdtfLibrary()
{
    m_worker->clear();
    m_worker->waitForDone();
}

GdtfLibrary *GdtfLibrary::instance()
{
    static GdtfLibrary library;
    // Whichever thread asks first, the library lives on the GUI thread.
    static const bool adopted = (GuiThread::adopt(&library), true);
    Q_UNUSED(adopted)
    return &library;
}

QString GdtfLibrary::gdtfFolder()
{
    return LibraryPaths::dataFolder() + QStringLiteral("/Tovrek_GDTFs");
}

QString GdtfLibrary::userFolder()
{
    return gdtfFolder() + QStringLiteral("/User");
}

QString GdtfLibrary::shareFolder()
{
    return gdtfFolder() + QStringLiteral("/Share");
}

QString GdtfLibrary::convertedFolder()
{
    return gdtfFolder() + QStringLiteral("/Converted");
}

namespace {
// The fixture name and range a fixture key gives: "Beam_Wash-2" is the fixture
// "Beam Wash-2" of the range "Beam".
GdtfLibrary::FolderNames namesOfFixture(const QString &fixtureKey, const QString &version)
{
    GdtfLibrary::FolderNames names;
    names.fixtureKey = fixtureKey;
    names.version = version;
    names.fixtureName = QString(fixtureKey).replace(QLatin1Char('_'), QLatin1Char(' '));
    names.range = fixtureKey.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    return names;
}
} // namespace

GdtfLibrary::FolderNames GdtfLibrary::namesOf(const QString &folderName)
{
    const QStringList parts = folderName.split(QLatin1Char('@'));
    return namesOfFixture(parts.value(1), parts.value(2));
}

GdtfLibrary::FolderNames GdtfLibrary::listedNames(const QString &folderName, const QString &typeName,
                                                  const QString &longName)
{
    const QStringList parts = folderName.split(QLatin1Char('@'));
    if (parts.size() >= 3 && !parts.at(1).isEmpty())
        return namesOf(folderName);
    QString fixture = typeName.simplified();
    if (fixture.isEmpty())
        fixture = longName.simplified();
    if (fixture.isEmpty())
        fixture = folderName;
    return namesOfFixture(fixture.replace(QLatin1Char(' '), QLatin1Char('_')), folderName);
}

QString GdtfLibrary::normalizeHex(const QString &hex)
{
    bool ok = false;
    const qulonglong value = hex.trimmed().toULongLong(&ok, 0);
    if (!ok || value == 0)
        return {};
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

template<typename Work, typename Apply>
void GdtfLibrary::runInOrder(Work work, Apply apply)
{
    m_pending.ref();
    m_worker->start([this, work = std::move(work), apply = std::move(apply)]() mutable {
        auto result = work();
        // Dropped with the library when it is gone before the GUI thread gets to it.
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result), apply = std::move(apply)]() mutable {
                apply(result);
                m_pending.deref();
            },
            Qt::QueuedConnection);
    });
}

bool GdtfLibrary::unzipGDTF(const QString &fileName, const QString &sourceDir)
{
    bool ok = false;
    QString reason;
    const QString converted = convertedFolder();
    if (!LibraryPaths::isPlainName(fileName)) {
        LOG_INFO("unzipping refused, not a plain file name: ", LineText::escaped(fileName));
        reason = kUnusableName;
    } else if (!QDir().mkpath(converted)) {
        LOG_INFO("Failed to create path: ", LineText::escaped(converted));
        reason = QStringLiteral("the folder to unpack into cannot be made");
    } else {
        QMutexLocker lock(&m_unpackLock);
        const GdtfArchiveStamp stamp = GdtfArchiveStamp::of(sourceDir, fileName);
        const GdtfArchive::Result result =
            GdtfArchive::unpack(sourceDir + QLatin1Char('/') + fileName, converted, m_limits, &stamp);
        if (!result.ok)
            LOG_WARN("GDTF unpack refused:", LineText::escaped(fileName), LineText::escaped(result.error));
        ok = result.ok;
        // What fixtures read from the folder before is not what it holds now.
        if (ok)
            GdtfModeCache::instance().forget(converted + QLatin1Char('/') + GdtfArchive::folderName(fileName));
        reason = result.ok ? QString() : result.error.isEmpty() ? QStringLiteral("not unpacked") : result.error;
    }
    // An empty name has nothing to be named by: it is only logged.
    if (!fileName.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, fileName, reason] { setUnpackRefused(fileName, reason); }, Qt::QueuedConnection);
    return ok;
}

QString GdtfLibrary::descriptionFault(const QString &folder) const
{
    return GdtfDescriptionReader::readView(folder, QFileInfo(folder).fileName(), m_limits).error;
}

void GdtfLibrary::setRefused(QMap<QString, QString> &map, const QString &name, const QString &reason)
{
    const bool changed = reason.isEmpty() ? map.remove(name) > 0 : map.value(name) != reason;
    if (!reason.isEmpty())
        map.insert(name, reason);
    if (changed)
        announceOnce(m_refusedAnnounceQueued, &GdtfLibrary::refusedFilesChanged);
}

void GdtfLibrary::announceOnce(bool &queued, void (GdtfLibrary::*changed)())
{
    if (queued)
        return;
    // A folder or a sync can bring thousands of archives that cannot be unpacked or be
    // read whole, each arriving on its own: the page reads the whole sorted list whenever
    // it is told, so it is told once, on the next turn of the event loop, for all of them.
    queued = true;
    m_pending.ref();
    QMetaObject::invokeMethod(
        this,
        [this, &queued, changed] {
            queued = false;
            emit(this->*changed)();
            m_pending.deref();
        },
        Qt::QueuedConnection);
}

void GdtfLibrary::setUnpackRefused(const QString &archive, const QString &reason)
{
    setRefused(m_unpackRefused, archive, reason);
    const QString folder = GdtfArchive::folderName(archive);
    if (!reason.isEmpty()) {
        m_unpackRefusedOf[folder].insert(archive);
        return;
    }
    const auto named = m_unpackRefusedOf.find(folder);
    if (named == m_unpackRefusedOf.end())
        return;
    named->remove(archive);
    if (named->isEmpty())
        m_unpackRefusedOf.erase(named);
}

void GdtfLibrary::setPartlyRead(const QString &name, const QString &leftOut)
{
    const bool changed = leftOut.isEmpty() ? m_partlyRead.remove(name) > 0 : m_partlyRead.value(name) != leftOut;
    if (!leftOut.isEmpty())
        m_partlyRead.insert(name, leftOut);
    if (changed)
        announceOnce(m_partlyReadAnnounceQueued, &GdtfLibrary::partlyReadFilesChanged);
}

QStringList GdtfLibrary::partlyReadFiles() const
{
    QStringList files;
    for (auto it = m_partlyRead.cbegin(); it != m_partlyRead.cend(); ++it)
        files.append(LineText::escaped(it.key()) + QStringLiteral(": ") + LineText::escaped(it.value()));
    files.sort();
    return files;
}

QStringList GdtfLibrary::refusedFiles() const
{
    // Each file is named on a line of its own on the page: a break or escape in its name,
    // or in a reason quoting a path or an entry from the archive, is shown escaped. The
    // maps keep the names as they are, which is how the files are found again.
    QStringList files;
    for (const auto *map : {&m_unpackRefused, &m_readRefused}) {
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            files.append(LineText::escaped(it.key()) + QStringLiteral(": ") + LineText::escaped(it.value()));
    }
    files.sort();
    return files;
}

QStringList GdtfLibrary::convertedFolders()
{
    return QDir(convertedFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
}

QList<GdtfLibrary::FolderReading> GdtfLibrary::readConverted(const GdtfLimits &limits)
{
    QList<FolderReading> readings;
    for (const QString &name : convertedFolders())
        readings.append({name, GdtfDescriptionReader::readView(convertedFolder() + QLatin1Char('/') + name, name, limits)});
    return readings;
}

GdtfLibrary::ImportReading GdtfLibrary::importArchives(const QString &path)
{
    ImportReading reading;
    if (!QFileInfo(path).isDir()) {
        LOG_INFO("GDTF User Folder Not created ", LineText::escaped(path));
        return reading;
    }
    const QStringList archives =
        QDir(path).entryList({QStringLiteral("*.gdtf")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    // What else bears an archive's name (a folder unpacked by hand, a link) is not
    // taken in, but named: the user put it there as a GDTF file.
    const QStringList named = QDir(path).entryList({QStringLiteral("*.gdtf")},
                                                   QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Looked up, not scanned: a folder of thousands of archives costs their number.
    const QSet<QString> present(archives.cbegin(), archives.cend());
    for (const QString &entry : named) {
        if (!present.contains(entry))
            reading.notFiles.append(entry);
    }
    const QString converted = convertedFolder();
    if (!QDir().mkpath(converted)) {
        LOG_INFO("Failed to create destination folder:", LineText::escaped(converted));
        return reading;
    }
    const QStringList folders = convertedFolders();
    QSet<QString> existing(folders.cbegin(), folders.cend());
    const QString source = QDir(path).absolutePath();
    reading.source = source;
    reading.archives = archives;
    // A folder is unpacked again only when its stamp says it came from this very
    // archive and the archive changed since; a folder stamped with an archive of this
    // folder that is gone is removed, unless the cloud holds an archive of that name:
    // then the folder is unpacked anew from the cloud's archive, so that it no longer
    // shows the removed one.
    QHash<QString, QString> cloudFolders;  // folder name -> the cloud's archive
    const QStringList cloudArchives =
        QDir(shareFolder()).entryList({QStringLiteral("*.gdtf")}, QDir::Files | QDir::NoSymLinks);
    for (const QString &file : cloudArchives)
        cloudFolders.insert(GdtfArchive::folderName(file), file);
    QHash<QString, GdtfArchiveStamp> stamps;
    QStringList fromCloud;
    // Folders unpacked from a cloud archive: a file the user imports under that name is
    // the user's own and is shown in its place (the cloud sync never unpacks over it).
    const QString cloudSource = QDir(shareFolder()).absolutePath();
    QSet<QString> cloudUnpacked;
    for (const QString &name : folders) {
        const std::optional<GdtfArchiveStamp> stamp = GdtfArchiveStamp::read(converted + QLatin1Char('/') + name);
        if (stamp && source != cloudSource && stamp->sourceFolder == cloudSource)
            cloudUnpacked.insert(name);
        if (!stamp || stamp->sourceFolder != source || GdtfArchive::folderName(stamp->fileName) != name)
            continue;
        if (present.contains(stamp->fileName)) {
            stamps.insert(name, *stamp);
        } else if (cloudFolders.contains(name)) {
            fromCloud.append(cloudFolders.value(name));
        } else if (removeConverted(converted, name)) {
            LOG_INFO("GDTF archive gone, its folder removed: ", LineText::escaped(name));
            existing.remove(name);  // another archive of this folder's name is unpacked anew
            reading.dropped.append(converted + QLatin1Char('/') + name);
        }
    }
    QStringList kept;
    for (const QString &file : archives) {
        const QString folder = GdtfArchive::folderName(file);
        if (folder.isEmpty()) {
            LOG_INFO(" File Type error ", LineText::escaped(file));
            reading.unusable.append(file);
            continue;
        }
        const auto stamp = stamps.constFind(folder);
        const bool changed = stamp != stamps.cend() && stamp->fileName == file
                             && !stamp->sameContent(GdtfArchiveStamp::of(path, file));
        if (!existing.contains(folder) || changed || cloudUnpacked.contains(folder))
            kept.append(file);
    }
    const int total = int(kept.size());
    const auto status = [this, total](int count) {
        QMetaObject::invokeMethod(this, [this, count, total] { emit syncStatus(kExtracting, count, total); },
                                  Qt::QueuedConnection);
    };
    for (int i = 0; i < total; ++i) {
        status(i);
        if (unzipGDTF(kept.at(i), path)) {
            reading.dropped.append(converted + QLatin1Char('/') + GdtfArchive::folderName(kept.at(i)));
        } else {
            LOG_INFO("unzipping failed : ", LineText::escaped(kept.at(i)));
            reading.refused.append(kept.at(i));
        }
    }
    status(total);
    for (const QString &file : std::as_const(fromCloud)) {
        if (unzipGDTF(file, shareFolder()))
            reading.dropped.append(converted + QLatin1Char('/') + GdtfArchive::folderName(file));
        else
            LOG_INFO("unzipping failed : ", LineText::escaped(file));
    }

    reading.folders = readConverted(m_limits);
    // A folder without a stamp was unpacked by an earlier version, straight into its
    // place: one that ended half-way left a description cut short or none at all. Such
    // a folder cannot be read, and nothing else would ever unpack it again (its archive
    // does not change), so while this folder holds its archive it is unpacked anew,
    // once: then it is stamped. A folder that can be read stays as it is.
    QHash<QString, QString> archiveOf;  // folder name -> this folder's archive
    const QSet<QString> unpackedNow(kept.cbegin(), kept.cend());
    for (const QString &file : archives)
        archiveOf.insert(GdtfArchive::folderName(file), file);
    for (FolderReading &folder : reading.folders) {
        const QString file = archiveOf.value(folder.name);
        if (folder.view.error.isEmpty() || file.isEmpty() || unpackedNow.contains(file)
            || GdtfArchiveStamp::read(converted + QLatin1Char('/') + folder.name))
            continue;
        LOG_INFO("GDTF folder of an earlier version cannot be read, unpacked anew: ", LineText::escaped(folder.name));
        if (!unzipGDTF(file, path))
            continue;
        reading.dropped.append(converted + QLatin1Char('/') + folder.name);
        folder.view = GdtfDescriptionReader::readView(converted + QLatin1Char('/') + folder.name, folder.name, m_limits);
    }
    for (const FolderReading &folder : std::as_const(reading.folders)) {
        const QString description = converted + QLatin1Char('/') + folder.name + kDescription;
        reading.links.append({converted + QLatin1Char('/') + folder.name,
                              GdtfDescriptionReader::readRdmLinks(description, m_limits)});
    }
    reading.listed = true;
    return reading;
}

void GdtfLibrary::doUnzipAndReparseGdtf(const QString &userFolder)
{
    runInOrder([this, userFolder] { return importArchives(userFolder); },
               [this, userFolder](const ImportReading &reading) {
                   applyImport(reading);
                   emit reparseFinished(userFolder);
               });
}

void GdtfLibrary::applyImport(const ImportReading &reading)
{
    if (!reading.listed)
        return;
    // What an import could not take in is named until the next import of its folder
    // takes it in or no longer finds it there. Every archive named before is tried
    // again, as it has no folder of its own or is newer than the one it has.
    QSet<QString> named(reading.refused.cbegin(), reading.refused.cend());
    for (const QString &file : reading.unusable) {
        setUnpackRefused(file, kUnusableName);
        named.insert(file);
    }
    for (const QString &entry : reading.notFiles) {
        setUnpackRefused(entry, kNotAFile);
        named.insert(entry);
    }
    QSet<QString> &before = m_importRefused[reading.source];
    for (const QString &file : std::as_const(before))
        if (!named.contains(file))
            setUnpackRefused(file, QString());
    before = named;
    // A folder unpacked anew or removed no longer names what it linked, nor holds the
    // modes fixtures read from it.
    unlinkFolders(QSet<QString>(reading.dropped.cbegin(), reading.dropped.cend()));
    for (const QString &folder : reading.dropped)
        GdtfModeCache::instance().forget(folder);
    // A fixture is never linked to a description that cannot be read.
    QSet<QString> unreadable;
    for (const FolderReading &folder : reading.folders) {
        if (!folder.view.error.isEmpty())
            unreadable.insert(convertedFolder() + QLatin1Char('/') + folder.name);
    }
    for (const auto &[folder, links] : reading.links) {
        if (!unreadable.contains(folder))
            applyLinks(folder, links);
    }
    applyLibrary(reading.folders);
    emit relinkRequested();
}

void GdtfLibrary::doReadGDTFLinkBuffer(const QString &descriptionPath)
{
    if (!descriptionPath.endsWith(kDescription)) {
        LOG_INFO(" Path error, It not contains description file:", LineText::escaped(descriptionPath));
        return;
    }
    const QString folder = descriptionPath.chopped(kDescription.size());
    const GdtfLimits limits = m_limits;
    runInOrder([descriptionPath, limits] { return GdtfDescriptionReader::readRdmLinks(descriptionPath, limits); },
               [this, folder](const QList<GdtfDescriptionReader::RdmLink> &links) { applyLinks(folder, links); });
}

void GdtfLibrary::doHandleGDTFView(const QString &stem)
{
    const GdtfLimits limits = m_limits;
    if (stem.isEmpty()) {
        runInOrder([limits] { return readConverted(limits); },
                   [this](const QList<FolderReading> &readings) {
                       applyLibrary(readings);
                       emit relinkRequested();
                   });
        return;
    }
    if (!LibraryPaths::isPlainName(stem)) {
        LOG_INFO("GDTF view refused, not a plain folder name: ", LineText::escaped(stem));
        return;
    }
    ++m_viewsAsked;
    runInOrder(
        [stem, limits] {
            return FolderReading{stem, GdtfDescriptionReader::readView(convertedFolder() + QLatin1Char('/') + stem,
                                                                       stem, limits)};
        },
        [this](const FolderReading &reading) {
            --m_viewsAsked;
            takeReading(reading, false);
        });
}

void GdtfLibrary::takeReading(const FolderReading &reading, bool isSelected)
{
    applyReading(reading, isSelected);
    countFiles();
    refreshLater(true, true);
}

void GdtfLibrary::doUnloadFile(const QString &stem)
{
    setRefused(m_readRefused, stem, QString());
    setPartlyRead(stem, QString());
    // A copy: taking each refusal back changes the index.
    const QSet<QString> archives = m_unpackRefusedOf.value(stem);
    for (const QString &archive : archives)
        setUnpackRefused(archive, QString());
    // A name that gives no fixture is gone with nothing, unless the library lists it
    // by its description.
    if (stem.split(QLatin1Char('@')).size() < 3 && !m_listedAs.contains(stem))
        return;
    // The folder is gone: fixtures must not stay linked to it, nor the fixture table
    // show its pictures and modes, whether or not the library lists it.
    m_viewMaps.drop(stem);
    GdtfModeCache::instance().forget(convertedFolder() + QLatin1Char('/') + stem);
    const bool unlinked = unlinkFolders({convertedFolder() + QLatin1Char('/') + stem});
    // The search's own copy goes along at once: the viewer never shows a file that is gone.
    bool listed = dropListing(stem);
    if (!listed) {
        const FolderNames names = namesOf(stem);
        listed = dropFile(m_library, names);
        if (m_filterActive)
            dropFile(m_filtered, names);
    }
    countFiles();
    refreshLater(listed, unlinked);
}

bool GdtfLibrary::dropFile(Library &library, const FolderNames &names)
{
    auto range = library.find(names.range);
    if (range == library.end())
        return false;
    RangeEntry &entry = range.value();
    entry.files.remove(names.fixtureName + QLatin1Char('_') + names.version);
    auto versions = entry.versions.find(names.fixtureName);
    if (versions != entry.versions.end()) {
        removeVersion(*versions, names.version);
        if (versions->isEmpty()) {
            entry.versions.erase(versions);
            // Sorted: found without a scan from the start.
            const auto at = std::lower_bound(entry.fixtureNames.begin(), entry.fixtureNames.end(), names.fixtureName);
            if (at != entry.fixtureNames.end() && *at == names.fixtureName)
                entry.fixtureNames.erase(at);
        }
    }
    if (entry.versions.isEmpty() && entry.files.isEmpty())
        library.erase(range);
    return true;
}

bool GdtfLibrary::dropListing(const QString &name)
{
    const auto listed = m_listedAs.constFind(name);
    if (listed == m_listedAs.constEnd())
        return false;
    const FolderNames names = *listed;
    m_listedAs.erase(listed);
    dropFile(m_library, names);
    if (m_filterActive)
        dropFile(m_filtered, names);
    return true;
}

void GdtfLibrary::refreshLater(bool view, bool relink)
{
    m_refreshView = m_refreshView || view;
    m_refreshRelink = m_refreshRelink || relink;
    if (m_refreshQueued || (!m_refreshView && !m_refreshRelink))
        return;
    // A sync that brings or drops thousands of files asks for a view or an unload of
    // each: rebuilding the viewer's lists (the search run again over the library), its
    // mode table and every fixture row's link after each one would hold the window for
    // as long as the library's size times their number.
    m_refreshQueued = true;
    m_pending.ref();
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            // The last view still to come refreshes for this one too.
            if (m_viewsAsked > 0) {
                m_pending.deref();
                return;
            }
            const bool view = std::exchange(m_refreshView, false);
            const bool relink = std::exchange(m_refreshRelink, false);
            if (view)
                keepSelection();
            if (relink)
                emit relinkRequested();
            m_pending.deref();
        },
        Qt::QueuedConnection);
}

void GdtfLibrary::applyLinks(const QString &folder, const QList<GdtfDescriptionReader::RdmLink> &links)
{
    for (const GdtfDescriptionReader::RdmLink &link : links)
        linkModel(link.deviceModel, folder);
}

void GdtfLibrary::linkModel(quint16 deviceModel, const QString &folder)
{
    // The folders a model holds are those that hold the model: filed once.
    QSet<quint16> &models = m_linkedModels[folder];
    if (models.contains(deviceModel))
        return;
    models.insert(deviceModel);
    m_links[deviceModel].insert(folder);
}

bool GdtfLibrary::unlinkFolders(const QSet<QString> &folders)
{
    bool changed = false;
    for (const QString &folder : folders) {
        const QSet<quint16> models = m_linkedModels.take(folder);
        for (const quint16 model : models) {
            const auto it = m_links.find(model);
            if (it == m_links.end())
                continue;
            const QString linked = *it->rbegin();
            // Among the folders the order holds equal, the one of this very path.
            auto [at, end] = it->equal_range(folder);
            while (at != end && *at != folder)
                ++at;
            if (at != end)
                it->erase(at);
            changed = changed || it->empty() || *it->rbegin() != linked;
            if (it->empty())
                m_links.erase(it);
        }
    }
    return changed;
}

QString GdtfLibrary::linkedFolder(quint16 deviceModel) const
{
    const auto it = m_links.constFind(deviceModel);
    return it == m_links.cend() ? QString() : *it->rbegin();
}

QMap<quint16, QString> GdtfLibrary::linkMap() const
{
    QMap<quint16, QString> links;
    for (auto it = m_links.cbegin(); it != m_links.cend(); ++it)
        links.insert(it.key(), *it->rbegin());
    return links;
}

void GdtfLibrary::linkRecord(RDM_ConfigParameters &record, bool isRecopy) const
{
    QString &folder = record.gdtfLink.value.gdtfFolder;
    if (isRecopy)
        folder.clear();
    if (folder.isEmpty())
        folder = linkedFolder(record.deviceModelId.value);
}

void GdtfLibrary::applyReading(const FolderReading &reading, bool isSelected)
{
    const GdtfDescriptionReader::ViewReading &view = reading.view;
    // A description that could not be read whole is no fixture: listing it would show
    // a fixture without modes. The page names it and says why.
    if (!view.error.isEmpty()) {
        LOG_WARN("GDTF file refused:", LineText::escaped(reading.name), LineText::escaped(view.error));
        setRefused(m_readRefused, reading.name, view.error);
        setPartlyRead(reading.name, QString());
        unlinkFolders({convertedFolder() + QLatin1Char('/') + reading.name});
        m_viewMaps.drop(reading.name);
        // The folder no longer holds what an earlier reading listed (a sync unpacked a
        // new archive over it): the library stops listing it, as reading all the
        // folders afresh would.
        dropListing(reading.name);
        return;
    }
    setRefused(m_readRefused, reading.name, QString());
    // Listed, but the page says what the reading left out of it.
    if (!view.leftOut.isEmpty())
        LOG_WARN("GDTF file partly read:", LineText::escaped(reading.name), LineText::escaped(view.leftOut));
    setPartlyRead(reading.name, view.leftOut);
    const FolderNames names = listedNames(reading.name, view.fixtureTypeName, view.fixtureTypeLongName);
    // Read again, its description may name it otherwise: it leaves its earlier place.
    if (m_listedAs.value(reading.name, names) != names)
        dropListing(reading.name);
    m_listedAs.insert(reading.name, names);
    RangeEntry &entry = m_library[names.range];
    insertName(entry.fixtureNames, names.fixtureName);
    insertVersion(entry.versions[names.fixtureName], names.version);
    gdtfModelViewStruct file = view.view;
    file.name = reading.name;
    entry.files.insert(names.fixtureName + QLatin1Char('_') + names.version, file);

    if (isSelected)
        setSelectedImages(file.topImage, file.bottomImage);
    fileViewMaps(reading.name, view);
}

void GdtfLibrary::fileViewMaps(const QString &name, const GdtfDescriptionReader::ViewReading &view)
{
    // A description read again without its RDM identity no longer gives anything.
    if (!view.hasRdm) {
        m_viewMaps.drop(name);
        return;
    }
    const QString deviceModel = view.view.deviceModel;
    GdtfViewMaps::Entry entry;
    if (const auto number = GdtfDescriptionReader::deviceModelNumber(deviceModel)) {
        entry.hasDescriptions = true;
        entry.deviceModel = *number;
        entry.modeDescriptions = view.modeDescriptions;
    }
    entry.imageKey = normalizeHex(deviceModel);
    entry.topImage = view.view.topImage;
    entry.labelKey = deviceModel.toUpper();
    entry.modeLabel = {view.fixtureTypeName, view.modeLabels};
    m_viewMaps.file(name, entry);
    emit selectedDevModChanged();
}

void GdtfLibrary::extractView(gdtfModelViewStruct *buf, bool isSelected, bool isPreparing)
{
    if (!buf)
        return;
    const QString name = buf->name;
    if (!LibraryPaths::isPlainName(name)) {
        LOG_INFO("ExtractGDTF_View refused, not a plain folder name: ", LineText::escaped(name));
        return;
    }
    const QString folder = convertedFolder() + QLatin1Char('/') + name;
    const GdtfDescriptionReader::ViewReading view = GdtfDescriptionReader::readView(folder, name, m_limits);
    *buf = view.view;
    buf->name = name;
    if (isSelected)
        setSelectedImages(buf->topImage, buf->bottomImage);
    if (view.error.isEmpty())
        fileViewMaps(name, view);
    else
        m_viewMaps.drop(name);
    // A description that cannot be read whole is never linked (as in the library).
    if (!isPreparing || !view.hasRdm || !view.error.isEmpty())
        return;
    constexpr quint16 makerId = 0x7FF4;
    const auto model = GdtfDescriptionReader::deviceModelNumber(buf->deviceModel);
    if (model && GdtfDescriptionReader::deviceModelNumber(view.manufacturerId) == makerId)
        linkModel(*model, folder);
}

void GdtfLibrary::loadFile(QString file)
{
    if (!LibraryPaths::isPlainName(file)) {
        LOG_INFO("GDTF view refused, not a plain folder name: ", LineText::escaped(file));
        return;
    }
    takeReading({file, GdtfDescriptionReader::readView(convertedFolder() + QLatin1Char('/') + file, file, m_limits)},
                true);
}

void GdtfLibrary::applyLibrary(const QList<FolderReading> &readings)
{
    m_library.clear();
    m_listedAs.clear();
    m_filtered.clear();
    // What the folders read now give is all the maps hold.
    m_viewMaps.clear();
    if (!m_readRefused.isEmpty()) {
        m_readRefused.clear();
        announceOnce(m_refusedAnnounceQueued, &GdtfLibrary::refusedFilesChanged);
    }
    if (!m_partlyRead.isEmpty()) {
        m_partlyRead.clear();
        announceOnce(m_partlyReadAnnounceQueued, &GdtfLibrary::partlyReadFilesChanged);
    }
    for (const FolderReading &reading : readings)
        applyReading(reading, false);
    if (m_filterActive)
        performSearchFilterOperation(m_searchText);
    else
        setCurrentIndex(0, 0, 0);
    countFiles();
    setLoaded(true);
}

void GdtfLibrary::loadGDTFView()
{
    applyLibrary(readConverted(m_limits));
}

void GdtfLibrary::countFiles()
{
    setGdtfFilesCount(int(m_library.size()));
}

void GdtfLibrary::setGdtfFilesCount(int count)
{
    storeIfChanged(this, m_filesCount, count, &GdtfLibrary::gdtfFilesCountChanged);
}

bool GdtfLibrary::indexesInside() const
{
    return m_fixtureIndex >= 0 && m_fixtureIndex < m_fixtureList.size() && m_seriesIndex >= 0
           && m_seriesIndex < m_seriesList.size() && m_versionIndex >= 0 && m_versionIndex < m_versionList.size();
}

const gdtfModelViewStruct *GdtfLibrary::selectedFile() const
{
    if (!indexesInside())
        return nullptr;
    const auto range = source().constFind(m_fixtureList.at(m_fixtureIndex));
    if (range == source().constEnd())
        return nullptr;
    const auto file =
        range->files.constFind(m_seriesList.at(m_seriesIndex) + QLatin1Char('_') + m_versionList.at(m_versionIndex));
    return file == range->files.constEnd() ? nullptr : &file.value();
}

void GdtfLibrary::setSelectedImages(const QString &top, const QString &bottom)
{
    storeIfChanged(this, m_selectedTopImage, top, &GdtfLibrary::selectedTopImageChanged);
    storeIfChanged(this, m_selectedBotImage, bottom, &GdtfLibrary::selectedBotImageChanged);
}

void GdtfLibrary::setCurrentIndex(int r_index, int s_index, int m_index)
{
    m_fixtureIndex = r_index;
    m_seriesIndex = s_index;
    m_versionIndex = m_index;
    const Library &lib = source();
    m_fixtureList = lib.keys();
    m_seriesList.clear();
    m_versionList.clear();
    m_selectedRange.clear();
    m_selectedFixture.clear();
    m_selectedFileVersion.clear();
    if (r_index >= 0 && r_index < m_fixtureList.size()) {
        m_selectedRange = m_fixtureList.at(r_index);
        const RangeEntry &range = lib[m_selectedRange];
        m_seriesList = range.fixtureNames;
        if (s_index >= 0 && s_index < m_seriesList.size()) {
            m_selectedFixture = m_seriesList.at(s_index);
            m_versionList = range.versions.value(m_selectedFixture);
            if (m_index >= 0 && m_index < m_versionList.size())
                m_selectedFileVersion = m_versionList.at(m_index);
        }
    }
    // The table and the images always show the selected file, or nothing.
    if (const gdtfModelViewStruct *file = selectedFile()) {
        setSelectedImages(file->topImage, file->bottomImage);
        emit refreshTable(*file);
    } else {
        setSelectedImages({}, {});
        emit refreshTable(gdtfModelViewStruct());
    }
    emit selectedDevModChanged();
    emit gdtfReadComplete();
    emit selectedFileVersionChanged();
    emit selectedRangeChanged();
    emit selectedFixtureChanged();
    emit fixtureIndexChanged();
    emit seriesIndexChanged();
    emit versionIndexChanged();
    emit fixtureListChanged();
    emit seriesListChanged();
    emit versionListChanged();
    emit selectedWheelsChanged();
}

QString GdtfLibrary::selectedDevModel() const
{
    const gdtfModelViewStruct *file = selectedFile();
    return file ? normalizeHex(file->deviceModel) : QString();
}

QStringList GdtfLibrary::wheelsName() const
{
    const gdtfModelViewStruct *file = selectedFile();
    return file ? file->wheelNames : QStringList();
}

QStringList GdtfLibrary::wheelSlotsName(int index) const
{
    const gdtfModelViewStruct *file = selectedFile();
    return file && index >= 0 && index < file->wheelNames.size() ? file->wheelSlotNames.value(index) : QStringList();
}

QStringList GdtfLibrary::wheelSlotsImage(int index) const
{
    const gdtfModelViewStruct *file = selectedFile();
    return file && index >= 0 && index < file->wheelNames.size() ? file->wheelSlotImages.value(index) : QStringList();
}

QStringList GdtfLibrary::wheelSlotsColor(int index) const
{
    const gdtfModelViewStruct *file = selectedFile();
    return file && index >= 0 && index < file->wheelNames.size() ? file->wheelSlotColours.value(index) : QStringList();
}

void GdtfLibrary::setFwImage(QString devid)
{
    m_fwTopImage.clear();
    const QStringList parts = devid.split(QLatin1Char(','));
    for (const QString &part : parts)
        m_fwTopImage.append(m_viewMaps.images(normalizeHex(part)));
    emit fwTopImageChanged();
}

void GdtfLibrary::performSearchFilterOperation(QString searchString)
{
    m_searchText = searchString;
    if (searchString.isEmpty()) {
        m_filterActive = false;
        m_filtered.clear();
        setCurrentIndex(0, 0, 0);
        return;
    }
    m_filterActive = true;
    filterLibrary();
    setCurrentIndex(0, 0, 0);
}

void GdtfLibrary::keepSelection()
{
    if (m_filterActive)
        filterLibrary();
    setCurrentIndex(m_fixtureIndex, m_seriesIndex, m_versionIndex);
}

void GdtfLibrary::filterLibrary()
{
    m_filtered.clear();
    for (auto range = m_library.cbegin(); range != m_library.cend(); ++range) {
        for (const QString &name : range->fixtureNames) {
            if (!name.contains(m_searchText, Qt::CaseInsensitive))
                continue;
            RangeEntry &found = m_filtered[range.key()];
            insertName(found.fixtureNames, name);
            const QStringList versions = range->versions.value(name);
            QStringList &kept = found.versions[name];
            kept.append(versions);
            sortVersions(kept);
            for (const QString &version : versions) {
                const QString key = name + QLatin1Char('_') + version;
                found.files.insert(key, range->files.value(key));
            }
        }
    }
}

void GdtfLibrary::exportGDTF(QString destinationPath)
{
    const gdtfModelViewStruct *file = selectedFile();
    if (!file) {
        LOG_INFO(" index out of bound : ", m_fixtureList.size(), " : ", m_seriesList.size(), " : ",
                 m_versionList.size(), " : ", m_fixtureIndex, " : ", m_seriesIndex, " : ", m_versionIndex);
        // The page waits for an answer behind a busy dialog.
        emit gdtfDownloadSts(kExportFailed);
        return;
    }
    const QString destination = FileUrl::toLocalPath(destinationPath);
    const QString name = file->name;
    const auto copy = std::make_shared<StoppableFileCopy>(m_exportChunkWritten);
    m_exports.append(copy);
    runInOrder(
        [destination, name, copy] {
            // A relative name would land wherever the program happens to run.
            if (destination.isEmpty() || QDir::isRelativePath(destination) || !QFileInfo(destination).isDir()) {
                LOG_INFO("GDTF export folder missing: ", LineText::escaped(destination));
                return false;
            }
            QString archive = archiveFor(userFolder(), name);
            if (archive.isEmpty())
                archive = archiveFor(shareFolder(), name);
            if (archive.isEmpty()) {
                LOG_INFO("GDTF export: no archive for ", LineText::escaped(name));
                return false;
            }
            QString error;
            const QString target = destination + QLatin1Char('/') + QFileInfo(archive).fileName();
            if (!copy->copy(archive, target, &error)) {
                LOG_INFO("GDTF export failed: ", LineText::escaped(target), LineText::escaped(error));
                return false;
            }
            return true;
        },
        [this, copy](bool ok) {
            m_exports.removeOne(copy);
            emit gdtfDownloadSts(ok ? kExportSuccess : kExportFailed);
        });
}

int GdtfLibrary::stopExports()
{
    for (const auto &copy : std::as_const(m_exports)) {
        if (!copy->stop())
            LOG_WARN("GDTF export: a copy could not be stopped; a temporary file may be left beside its target");
    }
    return int(m_exports.size());
}
