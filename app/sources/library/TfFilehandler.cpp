#include "library/TfFilehandler.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "utility/FileLoader.h"
#include "utility/GuiThread.h"
#include "library/FixtureBasePath.h"
#include "utility/LibraryPaths.h"
#include "LogMacros.h"
#include "library/PackageFiles.h"
#include "utility/SortedNames.h"

namespace TfFilehandlerDetail {
const QString FixtureListKey = QStringLiteral("fixturefiles");
const QString MappingKey = QStringLiteral("parametermappingfile");
const QString LastModifiedKey = QStringLiteral("Last-Modified");
const QString SystemSeries = QStringLiteral("SYSTEM");
constexpr int PathNames = 2;
constexpr auto Library = LibraryPaths::Library::Fixture;

const auto fixtureName = [](const SeriesFixture &f) -> const QString & { return f.name; };
const auto versionName = [](const FixtureVersion &v) -> const QString & { return v.versionName; };

// The mapping entries as a list of texts, whatever form the member has.
QStringList mappingEntries(const QJsonValue &member)
{
    QStringList entries;
    if (member.isArray()) {
        for (const QJsonValue &element : member.toArray())
            entries.append(element.toString());
    } else if (member.isString()) {
        entries.append(member.toString());
    }
    return entries;
}

QString keepLastModified(const QJsonObject &root)
{
    const QJsonValue stored = root.value(LastModifiedKey);
    return stored.isString() ? stored.toString() : QString();
}

bool pathListed(const QJsonObject &fixtureList, const QString &path)
{
    for (auto it = fixtureList.constBegin(); it != fixtureList.constEnd(); ++it) {
        if (FixToken::fromEntry(it.key(), it.value().toString()).path == path)
            return true;
    }
    return false;
}
} // namespace TfFilehandlerDetail


TfFilehandler *TfFilehandler::getInstance()
{
    static TfFilehandler instance;
    // Whichever thread asks first, the handler lives on the GUI thread.
    static const bool adopted = (GuiThread::adopt(&instance), true);
    Q_UNUSED(adopted)
    return &instance;
}

TfFilehandler::TfFilehandler(QObject *parent) : QObject(parent), m_entriesFilePath(LibraryPaths::indexFile(TfFilehandlerDetail::Library))
{
}

FixToken TfFilehandler::tokenFromEntry(const QString &key, const QString &entry)
{
    return FixToken::fromEntry(key, entry);
}

FixToken TfFilehandler::mappingTokenFromEntry(const QString &entry)
{
    return FixToken::fromMappingEntry(entry);
}

FixToken TfFilehandler::getFixToken(const QString &key) const
{
    QJsonObject root;
    {
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        if (!QFile::exists(m_entriesFilePath) || !FileLoader::loadJsonObject(m_entriesFilePath, root))
            root = QJsonObject();
    }
    switch (FixToken::kindOf(key)) {
    case FixToken::Kind::MappingFile:
        for (const QString &entry : TfFilehandlerDetail::mappingEntries(root.value(TfFilehandlerDetail::MappingKey))) {
            const FixToken token = mappingTokenFromEntry(entry);
            if (token.key == key)
                return token;
        }
        break;
    case FixToken::Kind::FixtureFile: {
        const QJsonObject list = root.value(TfFilehandlerDetail::FixtureListKey).toObject();
        if (list.contains(key))
            return tokenFromEntry(key, list.value(key).toString());
        break;
    }
    case FixToken::Kind::None:
        break;
    }
    return FixToken();
}

namespace TfFilehandlerDetail {
bool entryAcceptable(const QString &fname, const FixToken &value)
{
    const FixToken::Kind kind = FixToken::kindOf(fname);
    if (kind == FixToken::Kind::None) {
        LOG_WARN("Refused fixture-file entry of no known kind:", fname);
        return false;
    }
    const bool pathOk = kind == FixToken::Kind::MappingFile
        ? LibraryPaths::isPlainName(value.key) && FixToken::kindOf(value.key) == FixToken::Kind::MappingFile
        : !LibraryPaths::entryNames(value.path, PathNames).isEmpty();
    if (!LibraryPaths::isPlainName(fname) || !pathOk || !value.fieldsFitEntry()) {
        LOG_WARN("Refused fixture-file entry:", fname, value.path, value.key);
        return false;
    }
    return true;
}

// Puts one entry into the index document; false when a stored DOWNLOADED entry is
// kept against a LOCAL one (nothing changed). written is the token as stored.
bool applyEntry(QJsonObject &root, const QString &fname, const FixToken &value, FixToken &written)
{
    if (FixToken::kindOf(fname) == FixToken::Kind::MappingFile) {
        const QString entry = value.toMappingEntry();
        written = TfFilehandler::mappingTokenFromEntry(entry);
        const QJsonValue member = root.value(MappingKey);
        if (member.isArray()) {
            QJsonArray array = member.toArray();
            bool replaced = false;
            for (qsizetype i = 0; i < array.size(); ++i) {
                const FixToken stored = TfFilehandler::mappingTokenFromEntry(array.at(i).toString());
                if (stored.key != value.key)
                    continue;
                if (stored.fileSource == Enums::DOWNLOADED && value.fileSource == Enums::LOCAL)
                    return false;
                array.replace(i, entry);
                replaced = true;
            }
            if (!replaced)
                array.append(entry);
            root.insert(MappingKey, array);
        } else if (member.isString()) {
            const FixToken stored = TfFilehandler::mappingTokenFromEntry(member.toString());
            if (stored.key == value.key) {
                if (stored.fileSource == Enums::DOWNLOADED && value.fileSource == Enums::LOCAL)
                    return false;
                root.insert(MappingKey, entry);
            } else {
                root.insert(MappingKey, QJsonArray{member.toString(), entry});
            }
        } else {
            root.insert(MappingKey, entry);
        }
        return true;
    }
    const QString entry = value.toEntry();
    written = TfFilehandler::tokenFromEntry(fname, entry);
    QJsonObject list = root.value(FixtureListKey).toObject();
    if (list.contains(fname)) {
        const FixToken stored = TfFilehandler::tokenFromEntry(fname, list.value(fname).toString());
        if (stored.fileSource == Enums::DOWNLOADED && value.fileSource == Enums::LOCAL)
            return false;
    }
    list.insert(fname, entry);
    root.insert(FixtureListKey, list);
    return true;
}

void stampIndex(QJsonObject &root)
{
    root.insert(LastModifiedKey, QDateTime::currentDateTimeUtc().toString(Qt::TextDate));
    if (!root.contains(MappingKey))
        root.insert(MappingKey, QJsonValue::Null);
    if (!root.contains(FixtureListKey))
        root.insert(FixtureListKey, QJsonValue::Null);
}
} // namespace TfFilehandlerDetail

int TfFilehandler::addToEntry(const QString &fname, const FixToken &value)
{
    LOG_INFO(Q_FUNC_INFO, fname, value.fileSource);
    if (!TfFilehandlerDetail::entryAcceptable(fname, value))
        return Failed;

    QList<Series> announced;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject root;
        if (!QFile::exists(m_entriesFilePath)) {
            root.insert(TfFilehandlerDetail::FixtureListKey, QJsonObject());
        } else if (!FileLoader::loadJsonObject(m_entriesFilePath, root)) {
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        FixToken written;
        if (!TfFilehandlerDetail::applyEntry(root, fname, value, written))
            return Unchanged;
        TfFilehandlerDetail::stampIndex(root);
        if (!FileLoader::writeJsonObject(m_entriesFilePath, root))
            return Failed;

        // The tree follows the entry as written and read back.
        if (m_seriesList.isEmpty()) {
            LOG_INFO("First file added after download/import, reparse all entries");
            parseJsonLocked(root);
        } else {
            appendModelLocked(written.key, written);
        }
        LOG_INFO("Entry added successfully");
        announced = m_seriesList;
    }
    emit cloudUpdateDone(announced);
    return Written;
}

int TfFilehandler::addAllToEntries(const QMap<QString, FixToken> &tokens, QStringList *refused)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    QMap<QString, FixToken> accepted;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
        if (TfFilehandlerDetail::entryAcceptable(it.key(), it.value()))
            accepted.insert(it.key(), it.value());
        else if (refused)
            refused->append(it.key());
    }
    if (accepted.isEmpty())
        return Written;
    QList<Series> announced;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject root;
        if (!QFile::exists(m_entriesFilePath)) {
            root.insert(TfFilehandlerDetail::FixtureListKey, QJsonObject());
        } else if (!FileLoader::loadJsonObject(m_entriesFilePath, root)) {
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        QList<FixToken> written;
        for (auto it = accepted.cbegin(); it != accepted.cend(); ++it) {
            FixToken token;
            if (TfFilehandlerDetail::applyEntry(root, it.key(), it.value(), token))
                written.append(token);
        }
        if (written.isEmpty())
            return Unchanged;
        TfFilehandlerDetail::stampIndex(root);
        if (!FileLoader::writeJsonObject(m_entriesFilePath, root))
            return Failed;
        if (m_seriesList.isEmpty()) {
            parseJsonLocked(root);
        } else {
            for (const FixToken &token : std::as_const(written))
                appendModelLocked(token.key, token);
        }
        announced = m_seriesList;
    }
    emit cloudUpdateDone(announced);
    return Written;
}

int TfFilehandler::removeFromEntry(const QString &fname, const FixToken &value)
{
    LOG_INFO(Q_FUNC_INFO, fname, value.fileSource);
    const FixToken::Kind kind = FixToken::kindOf(fname);
    if (kind == FixToken::Kind::None) {
        LOG_WARN("Refused fixture-file entry of no known kind:", fname);
        return Failed;
    }
    QList<Series> announced;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject root;
        if (!FileLoader::loadJsonObject(m_entriesFilePath, root)) {
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        FixToken stored;
        if (kind == FixToken::Kind::MappingFile) {
            if (!root.contains(TfFilehandlerDetail::MappingKey)) {
                LOG_WARN("Missing key:", TfFilehandlerDetail::MappingKey);
                return Failed;
            }
            const QJsonValue member = root.value(TfFilehandlerDetail::MappingKey);
            QStringList entries = TfFilehandlerDetail::mappingEntries(member);
            qsizetype at = -1;
            for (qsizetype i = 0; i < entries.size() && at < 0; ++i) {
                if (mappingTokenFromEntry(entries.at(i)).key == value.key)
                    at = i;
            }
            if (at < 0 || !(member.isArray() || member.isString())) {
                LOG_WARN("Entry not found:", value.key);
                return NothingToRemove;
            }
            stored = mappingTokenFromEntry(entries.takeAt(at));
            if (entries.isEmpty())
                root.remove(TfFilehandlerDetail::MappingKey);
            else if (entries.size() == 1)
                root.insert(TfFilehandlerDetail::MappingKey, entries.constFirst());
            else
                root.insert(TfFilehandlerDetail::MappingKey, QJsonArray::fromStringList(entries));
        } else {
            if (!root.contains(TfFilehandlerDetail::FixtureListKey)) {
                LOG_WARN("Missing key:", TfFilehandlerDetail::FixtureListKey);
                return NothingToRemove;
            }
            QJsonObject list = root.value(TfFilehandlerDetail::FixtureListKey).toObject();
            if (!list.contains(fname)) {
                LOG_WARN("Entry not found:", fname);
                return NothingToRemove;
            }
            stored = tokenFromEntry(fname, list.value(fname).toString());
            list.remove(fname);
            root.insert(TfFilehandlerDetail::FixtureListKey, list);
        }
        root.insert(TfFilehandlerDetail::LastModifiedKey, TfFilehandlerDetail::keepLastModified(root));
        // The index is written first: when that fails, tree and files stay as they are.
        if (!FileLoader::writeJsonObject(m_entriesFilePath, root))
            return Failed;
        stored.fileSource = value.fileSource;
        if (removeFromTreeLocked(stored))
            deletePackage(stored, root.value(TfFilehandlerDetail::FixtureListKey).toObject());
        LOG_INFO("Entry deleted successfully");
        announced = m_seriesList;
    }
    emit cloudUpdateDone(announced);
    return Written;
}

int TfFilehandler::removeAll(const QMap<QString, FixToken> &tokens)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    if (tokens.isEmpty())
        return Written;
    QList<Series> announced;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject root;
        if (!FileLoader::loadJsonObject(m_entriesFilePath, root)) {
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        if (!root.contains(TfFilehandlerDetail::FixtureListKey)) {
            LOG_WARN("Missing key:", TfFilehandlerDetail::FixtureListKey);
            return NothingToRemove;
        }
        QJsonObject list = root.value(TfFilehandlerDetail::FixtureListKey).toObject();
        QList<FixToken> removed;
        for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
            if (!list.contains(it.key()))
                continue;
            FixToken stored = tokenFromEntry(it.key(), list.value(it.key()).toString());
            stored.fileSource = it.value().fileSource;
            removed.append(stored);
            list.remove(it.key());
        }
        root.insert(TfFilehandlerDetail::LastModifiedKey, TfFilehandlerDetail::keepLastModified(root));
        root.insert(TfFilehandlerDetail::FixtureListKey, list);
        if (!FileLoader::writeJsonObject(m_entriesFilePath, root))
            return Failed;
        for (const FixToken &stored : std::as_const(removed)) {
            if (removeFromTreeLocked(stored))
                deletePackage(stored, list);
        }
        announced = m_seriesList;
    }
    emit cloudUpdateDone(announced);
    return Written;
}

void TfFilehandler::deletePackage(const FixToken &token, const QJsonObject &stillListed)
{
    const QString root = LibraryPaths::rootFor(TfFilehandlerDetail::Library, Enums::FileSource(token.fileSource));
    if (FixToken::kindOf(token.key) == FixToken::Kind::MappingFile) {
        PackageFiles::deletePackage(root, QString(), 0, token.key, false);
        return;
    }
    // The fixture's folder holds the packages of all its versions: it goes only with
    // the last one listed.
    PackageFiles::deletePackage(root, token.path, TfFilehandlerDetail::PathNames, token.key, !TfFilehandlerDetail::pathListed(stillListed, token.path));
}

void TfFilehandler::deletePackageFiles(const QString &filePath, const QString &cloudFolder, bool downloaded)
{
    LOG_INFO(Q_FUNC_INFO, filePath, cloudFolder);
    const QString root = downloaded ? LibraryPaths::downloadedRoot(TfFilehandlerDetail::Library) : LibraryPaths::localRoot(TfFilehandlerDetail::Library);
    if (!filePath.startsWith(root + QLatin1Char('/'))) {
        LOG_WARN("Refused package file outside its library folder:", filePath);
        return;
    }
    const QString relative = filePath.mid(root.size());
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const QString entryPath = relative.left(slash);
    const QString key = relative.mid(slash + 1);
    // The cloud folder is "/" + base + entry path; the base is taken off once, at the
    // front, so a fixture named like the base keeps its name.
    const QString base = FixtureBasePath::get();
    const QString prefix = QLatin1Char('/') + base;
    const bool withFolder = cloudFolder != base && cloudFolder.startsWith(prefix)
        && cloudFolder.mid(prefix.size()) == entryPath;
    if (entryPath.isEmpty())
        PackageFiles::deletePackage(root, QString(), 0, key, false);
    else
        PackageFiles::deletePackage(root, entryPath, TfFilehandlerDetail::PathNames, key, withFolder);
}

// ---- tree -------------------------------------------------------------------------

void TfFilehandler::appendModelLocked(const QString &key, const FixToken &token)
{
    qsizetype s = -1;
    for (qsizetype i = 0; i < m_seriesList.size(); ++i) {
        if (m_seriesList.at(i).name == token.series) {
            s = i;
            break;
        }
    }
    if (s < 0) {
        Series series;
        series.name = token.series;
        s = m_seriesList.size();
        if (token.series != TfFilehandlerDetail::SystemSeries && !m_seriesList.isEmpty()) {
            for (qsizetype i = 0; i < m_seriesList.size(); ++i) {
                if (m_seriesList.at(i).name > token.series && m_seriesList.at(i).name != TfFilehandlerDetail::SystemSeries) {
                    s = i;
                    break;
                }
            }
        }
        m_seriesList.insert(s, series);
    }
    QList<SeriesFixture> &fixtures = m_seriesList[s].fixtures;
    int f = SortedNames::find(fixtures, token.fixture, TfFilehandlerDetail::fixtureName);
    if (f < 0) {
        f = SortedNames::insertAt(fixtures, token.fixture, TfFilehandlerDetail::fixtureName);
        SeriesFixture fixture;
        fixture.name = token.fixture;
        fixtures.insert(f, fixture);
    }
    QList<FixtureVersion> &versions = fixtures[f].versions;
    FixtureVersion version;
    version.versionName = token.version;
    const Enums::FileSource source = Enums::FileSource(token.fileSource);
    const QString folder = source == Enums::DOWNLOADED ? LibraryPaths::downloadedRoot(TfFilehandlerDetail::Library)
        : source == Enums::LOCAL                      ? LibraryPaths::localRoot(TfFilehandlerDetail::Library)
                                                      : QString();
    version.filePath = folder + token.path + QLatin1Char('/') + key;
    version.key = token.key;
    version.deviceModelIDs = token.deviceModelID;
    version.fileSource = source;
    const int v = SortedNames::find(versions, token.version, TfFilehandlerDetail::versionName, true);
    if (v >= 0)
        versions[v] = version;
    else
        versions.insert(SortedNames::insertAt(versions, token.version, TfFilehandlerDetail::versionName, true), version);
}

bool TfFilehandler::removeFromTreeLocked(const FixToken &token)
{
    for (qsizetype s = 0; s < m_seriesList.size(); ++s) {
        if (m_seriesList.at(s).name != token.series)
            continue;
        QList<SeriesFixture> &fixtures = m_seriesList[s].fixtures;
        const int f = SortedNames::find(fixtures, token.fixture, TfFilehandlerDetail::fixtureName);
        if (f < 0)
            return false;
        QList<FixtureVersion> &versions = fixtures[f].versions;
        const int v = SortedNames::find(versions, token.version, TfFilehandlerDetail::versionName, true);
        if (v < 0)
            return false;
        versions.removeAt(v);
        if (versions.isEmpty()) {
            fixtures.removeAt(f);
            if (fixtures.isEmpty())
                m_seriesList.removeAt(s);
        }
        return true;
    }
    return false;
}

void TfFilehandler::parseJsonLocked(const QJsonObject &root)
{
    m_seriesList.clear();
    const QJsonValue mapping = root.value(TfFilehandlerDetail::MappingKey);
    const QStringList mappings = mapping.isArray() ? TfFilehandlerDetail::mappingEntries(mapping) : QStringList{mapping.toString()};
    for (const QString &entry : mappings) {
        const FixToken token = mappingTokenFromEntry(entry);
        appendModelLocked(token.key, token);
    }
    const QJsonObject list = root.value(TfFilehandlerDetail::FixtureListKey).toObject();
    QStringList keys = list.keys();
    std::sort(keys.begin(), keys.end());
    for (const QString &key : std::as_const(keys)) {
        const QJsonValue value = list.value(key);
        if (!value.isString()) {
            LOG_WARN("fixEntry value is not a string", key);
            continue;
        }
        const FixToken token = tokenFromEntry(key, value.toString());
        if (LibraryPaths::entryNames(token.path, TfFilehandlerDetail::PathNames).isEmpty()) {
            LOG_WARN("Refused library path:", token.path, key);
            continue;
        }
        appendModelLocked(key, token);
    }
}

void TfFilehandler::parseJson(const QJsonObject &root)
{
    QMutexLocker locker(&m_mutex);
    parseJsonLocked(root);
}

void TfFilehandler::appendModel(const QString &key, const FixToken &fixToken)
{
    QMutexLocker locker(&m_mutex);
    appendModelLocked(key, fixToken);
}

void TfFilehandler::removeModel(const QString &key, const FixToken &fixToken)
{
    LOG_INFO(Q_FUNC_INFO, key, fixToken.fileSource);
    QMutexLocker locker(&m_mutex);
    if (!removeFromTreeLocked(fixToken))
        return;
    QJsonObject root;
    {
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        if (!QFile::exists(m_entriesFilePath) || !FileLoader::loadJsonObject(m_entriesFilePath, root))
            root = QJsonObject();
    }
    deletePackage(fixToken, root.value(TfFilehandlerDetail::FixtureListKey).toObject());
}

void TfFilehandler::updateCloudModel()
{
    LOG_FUNCTION();
    QList<Series> announced;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QFile file(m_entriesFilePath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        file.close();
        QJsonObject root;
        if (!FileLoader::loadJsonObject(m_entriesFilePath, root))
            root = QJsonObject();
        parseJsonLocked(root);
        m_modelLoaded = true;
        announced = m_seriesList;
    }
    emit cloudUpdateDone(announced);
}

QList<Series> TfFilehandler::seriesList() const
{
    QMutexLocker locker(&m_mutex);
    return m_seriesList;
}

bool TfFilehandler::modelLoaded() const
{
    QMutexLocker locker(&m_mutex);
    return m_modelLoaded;
}

// ---- new package --------------------------------------------------------------------

void TfFilehandler::newPackageName(const QString &text)
{
    LOG_INFO(Q_FUNC_INFO, text);
    QMutexLocker locker(&m_mutex);
    const qsizetype first = text.indexOf(QLatin1Char('/'));
    const qsizetype last = text.lastIndexOf(QLatin1Char('/'));
    if (first < 0) {
        m_newSeriesName = m_newFixtureName = m_newVersionName = text;
        return;
    }
    m_newSeriesName = text.left(first);
    m_newFixtureName = first == last ? text.mid(first + 1) : text.mid(first + 1, last - first - 1);
    m_newVersionName = text.mid(last + 1);
}

void TfFilehandler::setNewPackageIndex()
{
    {
        QMutexLocker locker(&m_mutex);
        for (qsizetype s = 0; s < m_seriesList.size(); ++s) {
            if (m_seriesList.at(s).name != m_newSeriesName)
                continue;
            m_newPackageSeriesIndex = int(s);
            const QList<SeriesFixture> &fixtures = m_seriesList.at(s).fixtures;
            const int f = SortedNames::find(fixtures, m_newFixtureName, TfFilehandlerDetail::fixtureName);
            if (f >= 0) {
                m_newPackageFixtureIndex = f;
                const int v = SortedNames::find(fixtures.at(f).versions, m_newVersionName, TfFilehandlerDetail::versionName, true);
                if (v >= 0)
                    m_newPackageVersionIndex = v;
            }
            break;
        }
        LOG_INFO(Q_FUNC_INFO, QStringLiteral("%1->%2->%3")
                                  .arg(m_newPackageSeriesIndex)
                                  .arg(m_newPackageFixtureIndex)
                                  .arg(m_newPackageVersionIndex));
    }
    emit newPackageIndexChanged();
}

int TfFilehandler::getNewPackageSeriesIndex() const
{
    QMutexLocker locker(&m_mutex);
    return m_newPackageSeriesIndex;
}

int TfFilehandler::getNewPackageFixtureIndex() const
{
    QMutexLocker locker(&m_mutex);
    return m_newPackageFixtureIndex;
}

int TfFilehandler::getNewPackageVersionIndex() const
{
    QMutexLocker locker(&m_mutex);
    return m_newPackageVersionIndex;
}
