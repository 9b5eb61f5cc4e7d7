#include "library/FwFilehandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>

#include <algorithm>
#include <optional>

#include "utility/FileLoader.h"
#include "utility/GuiThread.h"
#include "utility/LibraryPaths.h"
#include "LogMacros.h"
#include "library/PackageFiles.h"
#include "utility/SortedNames.h"
#include "utility/VersionOrder.h"

namespace FwFilehandlerDetail {
const QString ListKey = QStringLiteral("firmwarefiles");
const QString LastModifiedKey = QStringLiteral("Last-Modified");
const QString KeySuffix = QStringLiteral(".TovrekFirmware");
constexpr int PathNames = 3;

int versionFind(const QList<FixtureVersion> &versions, const QString &name)
{
    return SortedNames::find(versions, name, [](const FixtureVersion &v) -> const QString & { return v.versionName; },
                             true);
}

int versionInsertAt(const QList<FixtureVersion> &versions, const QString &name)
{
    return SortedNames::insertAt(versions, name,
                                 [](const FixtureVersion &v) -> const QString & { return v.versionName; }, true);
}

const auto seriesName = [](const Series &s) -> const QString & { return s.name; };
const auto fixtureName = [](const SeriesFixture &f) -> const QString & { return f.name; };
} // namespace FwFilehandlerDetail


// What an operation announces once every lock is released.
struct FwFilehandler::Announcement
{
    std::optional<QList<Series>> tree;
    std::optional<FwToken> fileSource;
    std::optional<Position> located;
    bool newPackageIndex = false;
};

FwFilehandler *FwFilehandler::getInstance()
{
    static FwFilehandler instance;
    // Whichever thread asks first, the handler lives on the GUI thread.
    static const bool adopted = (GuiThread::adopt(&instance), true);
    Q_UNUSED(adopted)
    return &instance;
}

FwFilehandler::FwFilehandler(QObject *parent)
    : QObject(parent), m_entriesFilePath(LibraryPaths::indexFile(LibraryPaths::Library::Firmware))
{
}

FwFilehandler::~FwFilehandler() = default;

void FwFilehandler::announce(const Announcement &announcement)
{
    if (announcement.tree)
        emit cloudUpdateDone(*announcement.tree);
    if (announcement.fileSource)
        emit fwFileSourceUpdated(*announcement.fileSource);
    if (announcement.located)
        emit packageLocated(announcement.located->series, announcement.located->fixture,
                            announcement.located->version);
    if (announcement.newPackageIndex)
        emit newPackageIndexChanged();
}

// ---- latest-version map ---------------------------------------------------------

LatestVersion FwFilehandler::getLatestVersion(ushort modelId) const
{
    QReadLocker locker(&m_latestVersionsLock);
    return m_latestVersions.value(modelId, LatestVersion());
}

void FwFilehandler::setLatestVersion(const LatestVersion &latest)
{
    LOG_DEBUG(Q_FUNC_INFO, latest.deviceModelID, latest.version);
    QWriteLocker locker(&m_latestVersionsLock);
    m_latestVersions.insert(latest.deviceModelID, latest);
}

void FwFilehandler::removeLatestVersion(ushort modelId)
{
    QWriteLocker locker(&m_latestVersionsLock);
    m_latestVersions.remove(modelId);
}

void FwFilehandler::clearLatestVersions()
{
    QWriteLocker locker(&m_latestVersionsLock);
    m_latestVersions.clear();
}

void FwFilehandler::updateLatestVersions(const std::function<void(QMap<ushort, LatestVersion> &)> &change)
{
    QWriteLocker locker(&m_latestVersionsLock);
    change(m_latestVersions);
}

// The map is derived from the tree as a whole: per model ID the newest version by the
// version order; of equal versions the package with the smaller key, as a reload in
// key order keeps the first one stored.
void FwFilehandler::rebuildLatestVersionsLocked()
{
    QMap<ushort, LatestVersion> map;
    QHash<ushort, QString> keys;
    for (int s = 0; s < m_seriesList.size(); ++s) {
        const Series &series = m_seriesList.at(s);
        for (int f = 0; f < series.fixtures.size(); ++f) {
            const SeriesFixture &fixture = series.fixtures.at(f);
            for (int v = 0; v < fixture.versions.size(); ++v) {
                const FixtureVersion &version = fixture.versions.at(v);
                for (const quint16 id : FwToken::parseDeviceModelIds(version.deviceModelIDs)) {
                    auto it = map.find(id);
                    if (it != map.end()) {
                        const int order = VersionOrder::compare(version.versionName, it->version);
                        if (order < 0 || (order == 0 && !(version.key < keys.value(id))))
                            continue;
                    }
                    LatestVersion latest;
                    latest.version = version.versionName;
                    latest.deviceModelID = id;
                    latest.seriesIndex = s;
                    latest.fixtureIndex = f;
                    latest.versionIndex = v;
                    map.insert(id, latest);
                    keys.insert(id, version.key);
                }
            }
        }
    }
    QWriteLocker locker(&m_latestVersionsLock);
    m_latestVersions = std::move(map);
}

// ---- entries ----------------------------------------------------------------------

FwToken FwFilehandler::tokenFromEntry(const QString &key, const QString &entry)
{
    return FwToken::fromEntry(key, entry);
}

FwToken FwFilehandler::getFwToken(const QString &key) const
{
    QJsonObject index;
    {
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        if (!FileLoader::loadJsonObject(m_entriesFilePath, index))
            index = QJsonObject();
    }
    if (!key.contains(FwFilehandlerDetail::KeySuffix))
        return FwToken();
    const QJsonObject list = index.value(FwFilehandlerDetail::ListKey).toObject();
    if (!index.contains(FwFilehandlerDetail::ListKey) || !list.contains(key))
        return FwToken();
    return tokenFromEntry(key, list.value(key).toString());
}

QString FwFilehandler::parseEntryManufacturer(const QString &key) const
{
    QJsonObject index;
    {
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        if (!QFile::exists(m_entriesFilePath) || !FileLoader::loadJsonObject(m_entriesFilePath, index))
            return QString();
    }
    const QStringList parts = index.value(FwFilehandlerDetail::ListKey).toObject().value(key).toString().split(QLatin1Char('|'));
    return parts.size() > 3 ? parts.at(3) : QString();
}

namespace FwFilehandlerDetail {
bool entryAcceptable(const QString &key, const FwToken &token)
{
    if (key.isEmpty())
        return false;
    if (!LibraryPaths::isPlainName(key) || LibraryPaths::entryNames(token.path, PathNames).isEmpty()) {
        LOG_WARN("Refused firmware entry:", key, token.path);
        return false;
    }
    if (!token.fieldsFitEntry()) {
        LOG_WARN("Refused firmware entry with a field holding \"|\" or a line break:", key);
        return false;
    }
    return true;
}
} // namespace FwFilehandlerDetail

int FwFilehandler::addAllToEntries(const QMap<QString, FwToken> &tokens, QStringList *refused)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    QMap<QString, QString> entries;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
        if (FwFilehandlerDetail::entryAcceptable(it.key(), it.value()))
            entries.insert(it.key(), it.value().toEntry());
        else if (refused)
            refused->append(it.key());
    }
    if (entries.isEmpty())
        return Written;
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject index;
        if (!QFile::exists(m_entriesFilePath)) {
            index.insert(FwFilehandlerDetail::ListKey, QJsonObject());
        } else if (!FileLoader::loadJsonObject(m_entriesFilePath, index)) {
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        QJsonObject list = index.value(FwFilehandlerDetail::ListKey).toObject();
        QList<std::pair<QString, FwToken>> replaced;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (list.contains(it.key()))
                replaced.append({it.key(), tokenFromEntry(it.key(), list.value(it.key()).toString())});
            list.insert(it.key(), it.value());
        }
        index.insert(FwFilehandlerDetail::LastModifiedKey, QDateTime::currentDateTimeUtc().toString(Qt::TextDate));
        index.insert(FwFilehandlerDetail::ListKey, list);
        if (!FileLoader::writeJsonObject(m_entriesFilePath, index))
            return Failed;
        // The tree follows the entries as written and read back.
        if (m_seriesList.isEmpty()) {
            parseJsonLocked(index);
        } else {
            for (const auto &[key, stored] : std::as_const(replaced))
                if (stored.path != tokenFromEntry(key, entries.value(key)).path)
                    removeFromTreeLocked(stored);
            for (auto it = entries.cbegin(); it != entries.cend(); ++it)
                appendModelLocked(it.key(), tokenFromEntry(it.key(), it.value()));
            rebuildLatestVersionsLocked();
        }
        announcement.tree = m_seriesList;
    }
    announce(announcement);
    return Written;
}

int FwFilehandler::addToEntry(const QString &key, const FwToken &token)
{
    LOG_INFO(Q_FUNC_INFO, key, token.fileSource);
    if (!FwFilehandlerDetail::entryAcceptable(key, token))
        return Failed;

    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject index;
        if (!QFile::exists(m_entriesFilePath)) {
            index.insert(FwFilehandlerDetail::ListKey, QJsonObject());
        } else if (!FileLoader::loadJsonObject(m_entriesFilePath, index)) {
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        const QString entry = token.toEntry();
        QJsonObject list = index.value(FwFilehandlerDetail::ListKey).toObject();
        const bool isNew = !list.contains(key);
        const FwToken stored = isNew ? FwToken() : tokenFromEntry(key, list.value(key).toString());
        if (!isNew && token.fileSource == stored.fileSource)
            return Unchanged;

        list.insert(key, entry);
        index.insert(FwFilehandlerDetail::LastModifiedKey, QDateTime::currentDateTimeUtc().toString(Qt::TextDate));
        index.insert(FwFilehandlerDetail::ListKey, list);
        if (!FileLoader::writeJsonObject(m_entriesFilePath, index))
            return Failed;

        // The tree follows the entry as written and read back, not the caller's name
        // fields, so it always matches what a reload gives.
        const FwToken written = tokenFromEntry(key, entry);
        bool structureChanged = isNew;
        if (m_seriesList.isEmpty()) {
            LOG_INFO("First file added after download/import, reparse all entries");
            parseJsonLocked(index);
        } else {
            if (!isNew && stored.path != written.path) {
                removeFromTreeLocked(stored);
                structureChanged = true;
            }
            appendModelLocked(key, written);
            rebuildLatestVersionsLocked();
        }
        LOG_INFO("Entry added successfully ", isNew);
        if (structureChanged)
            announcement.tree = m_seriesList;
        else
            announcement.fileSource = written;
    }
    announce(announcement);
    return Written;
}

int FwFilehandler::removeFromEntry(const QString &key, const FwToken &token)
{
    LOG_INFO(Q_FUNC_INFO, key, token.fileSource);
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject index;
        if (!FileLoader::loadJsonObject(m_entriesFilePath, index)) {
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        if (!index.contains(FwFilehandlerDetail::ListKey)) {
            LOG_WARN("Missing key:", FwFilehandlerDetail::ListKey);
            return NothingToRemove;
        }
        QJsonObject list = index.value(FwFilehandlerDetail::ListKey).toObject();
        if (!list.contains(key)) {
            LOG_WARN("Entry not found:", key);
            return NothingToRemove;
        }
        const FwToken stored = tokenFromEntry(key, list.value(key).toString());
        const bool removeOutright = token.fileSource == Enums::LOCAL || token.fileSource == Enums::NONE;
        FwToken marked = stored;
        marked.fileSource = Enums::DELETED;
        if (removeOutright)
            list.remove(key);
        else
            list.insert(key, marked.toEntry());
        const QJsonValue lastModified = index.value(FwFilehandlerDetail::LastModifiedKey);
        index.insert(FwFilehandlerDetail::LastModifiedKey, lastModified.isString() ? lastModified.toString() : QString());
        index.insert(FwFilehandlerDetail::ListKey, list);
        LOG_INFO("Entry deleted successfully ", removeOutright);
        // The index is written first: when that fails, tree and files stay as they are.
        if (!FileLoader::writeJsonObject(m_entriesFilePath, index))
            return Failed;

        if (removeOutright) {
            FwToken target = stored;
            target.fileSource = token.fileSource;
            removeFromTreeLocked(target);
            rebuildLatestVersionsLocked();
            deletePackage(LibraryPaths::rootFor(LibraryPaths::Library::Firmware, token.fileSource), stored.path,
                          key);
            announcement.tree = m_seriesList;
        } else {
            // The stored package is marked, whatever names the caller's token carries.
            deletePackage(LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware), stored.path, key);
            const Position at = findLocked(stored.series, stored.fixture, stored.version);
            if (at.found()) {
                m_seriesList[at.series].fixtures[at.fixture].versions[at.version].fileSource = Enums::DELETED;
                announcement.fileSource = marked;
            }
        }
    }
    announce(announcement);
    return Written;
}

int FwFilehandler::removeAll(const QMap<QString, FwToken> &tokens)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    if (tokens.isEmpty())
        return Written;
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject index;
        if (!FileLoader::loadJsonObject(m_entriesFilePath, index)) {
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        if (!index.contains(FwFilehandlerDetail::ListKey)) {
            LOG_WARN("Missing key:", FwFilehandlerDetail::ListKey);
            return NothingToRemove;
        }
        QJsonObject list = index.value(FwFilehandlerDetail::ListKey).toObject();
        QList<std::pair<QString, FwToken>> removed;
        for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
            if (!list.contains(it.key()))
                continue;
            FwToken stored = tokenFromEntry(it.key(), list.value(it.key()).toString());
            stored.fileSource = it.value().fileSource;
            removed.append({it.key(), stored});
            list.remove(it.key());
        }
        const QJsonValue lastModified = index.value(FwFilehandlerDetail::LastModifiedKey);
        index.insert(FwFilehandlerDetail::LastModifiedKey, lastModified.isString() ? lastModified.toString() : QString());
        index.insert(FwFilehandlerDetail::ListKey, list);
        if (!FileLoader::writeJsonObject(m_entriesFilePath, index))
            return Failed;
        for (const auto &[key, stored] : std::as_const(removed)) {
            removeFromTreeLocked(stored);
            deletePackage(LibraryPaths::rootFor(LibraryPaths::Library::Firmware, stored.fileSource), stored.path,
                          key);
        }
        rebuildLatestVersionsLocked();
        announcement.tree = m_seriesList;
    }
    announce(announcement);
    return Written;
}

// ---- tree -------------------------------------------------------------------------

FwFilehandler::Position FwFilehandler::findLocked(const QString &series, const QString &fixture,
                                                  const QString &version) const
{
    Position at;
    at.series = SortedNames::find(m_seriesList, series, FwFilehandlerDetail::seriesName);
    if (at.series < 0)
        return at;
    const QList<SeriesFixture> &fixtures = m_seriesList.at(at.series).fixtures;
    at.fixture = SortedNames::find(fixtures, fixture, FwFilehandlerDetail::fixtureName);
    if (at.fixture < 0)
        return at;
    at.version = FwFilehandlerDetail::versionFind(fixtures.at(at.fixture).versions, version);
    return at;
}

void FwFilehandler::appendModelLocked(const QString &key, const FwToken &token)
{
    int s = SortedNames::find(m_seriesList, token.series, FwFilehandlerDetail::seriesName);
    if (s < 0) {
        s = SortedNames::insertAt(m_seriesList, token.series, FwFilehandlerDetail::seriesName);
        Series series;
        series.name = token.series;
        m_seriesList.insert(s, series);
    }
    QList<SeriesFixture> &fixtures = m_seriesList[s].fixtures;
    int f = SortedNames::find(fixtures, token.fixture, FwFilehandlerDetail::fixtureName);
    if (f < 0) {
        f = SortedNames::insertAt(fixtures, token.fixture, FwFilehandlerDetail::fixtureName);
        SeriesFixture fixture;
        fixture.name = token.fixture;
        fixtures.insert(f, fixture);
    }
    SeriesFixture &fixture = fixtures[f];
    // The last token processed sets the fixture's values.
    fixture.bootMode = token.bootMode != 0;
    fixture.manufacturer = token.manufacturer;

    FixtureVersion version;
    version.versionName = token.version;
    version.filePath = token.path + QLatin1Char('/') + key;
    version.key = token.key;
    // Package creation stores author + " : " + comments in the entry's comment field.
    const qsizetype colon = token.comment.indexOf(QLatin1Char(':'));
    version.author = (colon < 0 ? token.comment : token.comment.left(colon)).trimmed();
    version.comment = colon < 0 ? QString() : token.comment.mid(colon + 1).trimmed();
    version.deviceModelIDs = token.deviceModelID;
    version.fileSource = token.fileSource;
    version.hasBankFile = token.hasBankFile != 0;
    version.viaDMX = token.viaDMX;
    version.viaNetwork = token.viaNetwork;
    version.hasK7FWFile = token.hasK7FWFile != 0;
    const int v = FwFilehandlerDetail::versionFind(fixture.versions, token.version);
    if (v >= 0)
        fixture.versions[v] = version;
    else
        fixture.versions.insert(FwFilehandlerDetail::versionInsertAt(fixture.versions, token.version), version);

    if (FwToken::parseDeviceModelIds(token.deviceModelID).isEmpty())
        LOG_WARN("Invalid devModel", token.deviceModelID, " series: ", token.series, " fixture: ", token.fixture,
                 " version: ", token.version);
}

bool FwFilehandler::removeFromTreeLocked(const FwToken &token)
{
    const Position at = findLocked(token.series, token.fixture, token.version);
    if (!at.found())
        return false;
    QList<SeriesFixture> &fixtures = m_seriesList[at.series].fixtures;
    QList<FixtureVersion> &versions = fixtures[at.fixture].versions;
    versions.removeAt(at.version);
    if (versions.isEmpty()) {
        fixtures.removeAt(at.fixture);
        if (fixtures.isEmpty())
            m_seriesList.removeAt(at.series);
    }
    return true;
}

void FwFilehandler::parseJsonLocked(const QJsonObject &index)
{
    m_seriesList.clear();
    const QJsonObject list = index.value(FwFilehandlerDetail::ListKey).toObject();
    QStringList keys = list.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString &key : std::as_const(keys)) {
        const QJsonValue value = list.value(key);
        if (!value.isString()) {
            LOG_WARN("fwEntry value is not a string", key);
            continue;
        }
        const FwToken token = tokenFromEntry(key, value.toString());
        if (LibraryPaths::entryNames(token.path, FwFilehandlerDetail::PathNames).isEmpty()) {
            LOG_WARN("Refused library path:", token.path, key);
            continue;
        }
        appendModelLocked(key, token);
    }
    rebuildLatestVersionsLocked();
}

void FwFilehandler::appendModel(const QString &key, const FwToken &token)
{
    QMutexLocker locker(&m_mutex);
    appendModelLocked(key, token);
    rebuildLatestVersionsLocked();
}

void FwFilehandler::removeModel(const FwToken &token)
{
    QMutexLocker locker(&m_mutex);
    if (!removeFromTreeLocked(token))
        return;
    rebuildLatestVersionsLocked();
    deletePackage(LibraryPaths::rootFor(LibraryPaths::Library::Firmware, token.fileSource), token.path, token.key);
}

void FwFilehandler::parseJson(const QJsonObject &index)
{
    QMutexLocker locker(&m_mutex);
    parseJsonLocked(index);
}

void FwFilehandler::updateCloudModel()
{
    LOG_FUNCTION();
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QFile file(m_entriesFilePath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        file.close();
        QJsonObject index;
        if (!FileLoader::loadJsonObject(m_entriesFilePath, index))
            index = QJsonObject();  // an unparsable index gives an empty tree
        parseJsonLocked(index);
        m_modelLoaded = true;
        announcement.tree = m_seriesList;
    }
    announce(announcement);
}

void FwFilehandler::updateFileSourceModel(const FwToken &token)
{
    LOG_INFO(Q_FUNC_INFO, token.fileSource);
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        const Position at = findLocked(token.series, token.fixture, token.version);
        if (!at.found())
            return;
        m_seriesList[at.series].fixtures[at.fixture].versions[at.version].fileSource = token.fileSource;
        announcement.fileSource = token;
    }
    announce(announcement);
}

QList<Series> FwFilehandler::seriesList() const
{
    QMutexLocker locker(&m_mutex);
    return m_seriesList;
}

bool FwFilehandler::modelLoaded() const
{
    QMutexLocker locker(&m_mutex);
    return m_modelLoaded;
}

// ---- package files ------------------------------------------------------------------

void FwFilehandler::deletePackageFiles(const QString &filePath, const QString &relativeFolder, bool downloaded)
{
    const QString root = downloaded ? LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware)
                                    : LibraryPaths::localRoot(LibraryPaths::Library::Firmware);
    const QString key = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (filePath != root + relativeFolder + QLatin1Char('/') + key) {
        LOG_WARN("Refused package file outside its library folder:", filePath, relativeFolder);
        return;
    }
    deletePackage(root, relativeFolder, key);
}

void FwFilehandler::deletePackage(const QString &root, const QString &entryPath, const QString &key)
{
    PackageFiles::deletePackage(root, entryPath, FwFilehandlerDetail::PathNames, key, true);
}

// ---- new package and selection ----------------------------------------------------------

void FwFilehandler::newPackageName(const QString &text)
{
    LOG_INFO(Q_FUNC_INFO, text);
    const QString rest = text.mid(1);
    QMutexLocker locker(&m_mutex);
    const qsizetype first = rest.indexOf(QLatin1Char('/'));
    const qsizetype last = rest.lastIndexOf(QLatin1Char('/'));
    m_newSeriesName = rest.left(first);
    m_newFixtureName = first >= 0 && last > first ? rest.mid(first + 1, last - first - 1) : QString();
    m_newVersionName = rest.mid(last + 1);
}

void FwFilehandler::setNewPackageIndex()
{
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        const int s = SortedNames::find(m_seriesList, m_newSeriesName, FwFilehandlerDetail::seriesName);
        if (s >= 0) {
            m_newPackageSeriesIndex = s;
            const QList<SeriesFixture> &fixtures = m_seriesList.at(s).fixtures;
            const int f = SortedNames::find(fixtures, m_newFixtureName, FwFilehandlerDetail::fixtureName);
            if (f >= 0) {
                m_newPackageFixtureIndex = f;
                const int v = FwFilehandlerDetail::versionFind(fixtures.at(f).versions, m_newVersionName);
                if (v >= 0)
                    m_newPackageVersionIndex = v;
            }
        }
        LOG_INFO(Q_FUNC_INFO, QStringLiteral("%1->%2->%3")
                                  .arg(m_newPackageSeriesIndex)
                                  .arg(m_newPackageFixtureIndex)
                                  .arg(m_newPackageVersionIndex));
        announcement.newPackageIndex = true;
    }
    announce(announcement);
}

int FwFilehandler::getNewPackageSeriesIndex() const
{
    QMutexLocker locker(&m_mutex);
    return m_newPackageSeriesIndex;
}

int FwFilehandler::getNewPackageFixtureIndex() const
{
    QMutexLocker locker(&m_mutex);
    return m_newPackageFixtureIndex;
}

int FwFilehandler::getNewPackageVersionIndex() const
{
    QMutexLocker locker(&m_mutex);
    return m_newPackageVersionIndex;
}

void FwFilehandler::selectPackageByName(const QString &key)
{
    LOG_INFO(Q_FUNC_INFO, key);
    QString name = key;
    name.remove(FwFilehandlerDetail::KeySuffix);
    const QStringList parts = name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() < 3)
        return;
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        const Position at = findLocked(parts.at(0), parts.at(1), parts.at(2));
        if (!at.found())
            return;
        announcement.located = at;
    }
    announce(announcement);
}
