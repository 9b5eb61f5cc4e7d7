/*
 * Binds the generic library index engine to firmware packages and derives from the engine's tree a
 * map from device model ID to newest version. Kind gives the engine the token's level names, the
 * handler's signals and the conversion of a token into a tree leaf. Entry and tree methods hand
 * their work to m_engine, which owns the index and the tree. The engine passes its tree back
 * through the constructor's callback to rebuildLatestVersions, which replaces the map as a whole.
 * Lookups by model ID read only that map.
 */
#include "library/FwFilehandler.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include "utility/FileLoader.h"
#include "utility/GuiThread.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "LogMacros.h"
#include "library/PackageFiles.h"
#include "utility/SortedNames.h"
#include "utility/VersionOrder.h"
#include "library/LibraryIndexEngine.h"
#include "library/SeriesTreeLevels.h"

// The firmware library: series / fixture / version, three names in an entry path,
// a version's entry marked DELETED when its downloaded copy is deleted.
struct FwFilehandler::Kind : SeriesTreeLevels
{
    using Token = FwToken;
    using Handler = FwFilehandler;
    static constexpr LibraryPaths::Library Library = LibraryPaths::Library::Firmware;
    // Outermost level first, the same order in which the three names stand in an entry path and in
    // which FwToken::fromEntry fills them.
    static constexpr std::array tokenNames{&FwToken::series, &FwToken::fixture, &FwToken::version};
    static constexpr auto treeSignal = &FwFilehandler::cloudUpdateDone;
    static constexpr auto fileSourceSignal = &FwFilehandler::fwFileSourceUpdated;
    static constexpr auto locatedSignal = &FwFilehandler::packageLocated;
    static constexpr auto newPackageSignal = &FwFilehandler::newPackageIndexChanged;

    // The last token processed sets the fixture's values.
    static void updateMiddle(SeriesFixture &fixture, const FwToken &token, bool)
    {
        // Kept once per fixture, not per version; any nonzero bootMode counts as set.
        fixture.bootMode = token.bootMode != 0;
        fixture.manufacturer = token.manufacturer;
    }

    static FixtureVersion makeLeaf(const QString &key, const FwToken &token)
    {
        FixtureVersion version;
        version.versionName = token.version;
        // token.path is a folder, so the key is appended as the file name: "/A/B/1.2" and "k" give
        // "/A/B/1.2/k". The result is relative to a library root.
        version.filePath = token.path + QLatin1Char('/') + key;
        version.key = token.key;
        // Package creation stores author + " : " + comments in the entry's comment field.
        const qsizetype colon = token.comment.indexOf(QLatin1Char(':'));
        // The first colon splits the field, so later ones stay in the comment: "Lab : fan:
        // quieter" gives author "Lab" and comment "fan: quieter". Without a colon the whole text
        // is the author.
        version.author = (colon < 0 ? token.comment : token.comment.left(colon)).trimmed();
        version.comment = colon < 0 ? QString() : token.comment.mid(colon + 1).trimmed();
        version.deviceModelIDs = token.deviceModelID;
        version.fileSource = token.fileSource;
        version.hasBankFile = token.hasBankFile != 0;
        version.viaDMX = token.viaDMX;
        version.viaNetwork = token.viaNetwork;
        // An entry without this field keeps the token's default of 100, which becomes true here.
        version.hasK7FWFile = token.hasK7FWFile != 0;
        // A version without a readable model ID is only logged. It still becomes a leaf of the
        // tree, but rebuildLatestVersions finds no ID in it and so leaves it out of the map.
        if (FwToken::parseDeviceModelIds(token.deviceModelID).isEmpty())
            LOG_WARN("Invalid devModel", LineText::escaped(token.deviceModelID), " series: ",
                     LineText::escaped(token.series), " fixture: ", LineText::escaped(token.fixture), " version: ",
                     LineText::escaped(token.version));
        return version;
    }
};

FwFilehandler *FwFilehandler::getInstance()
{
    return GuiThread::instance<FwFilehandler>();
}

// m_engine is initialised before the map and its lock, which are declared after it, so the
// callback must not run while the engine is still being constructed.
FwFilehandler::FwFilehandler(QObject *parent)
    : SeriesLibraryHandler(parent),
      m_engine(adopt(std::make_unique<Engine>(this, [this](const QList<Series> &tree) { rebuildLatestVersions(tree); })))
{
}

QString FwFilehandler::entriesFilePath() const
{
    return m_engine->indexPath();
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
    // Files the record under its own deviceModelID and replaces one already there. The next
    // rebuild from the tree discards whatever was set this way.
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
    // The change runs with the write lock held. The lock is not recursive, so a callback that
    // calls getLatestVersion or another method of this map would deadlock.
    change(m_latestVersions);
}

// The map is derived from the tree as a whole: per model ID the newest version by the
// version order; of versions equal in that order the package with the smaller key, the
// one a fixture's list shows first.
void FwFilehandler::rebuildLatestVersions(const QList<Series> &tree)
{
    // Built as a local map and swapped in at the end, so readers see either the old map or the new
    // one, never a partly filled one.
    QMap<ushort, LatestVersion> map;
    // The key of the version now leading for each ID. The record itself is given no key, and ties
    // need one.
    QHash<ushort, QString> keys;
    for (int s = 0; s < tree.size(); ++s) {
        const Series &series = tree.at(s);
        for (int f = 0; f < series.fixtures.size(); ++f) {
            const SeriesFixture &fixture = series.fixtures.at(f);
            for (int v = 0; v < fixture.versions.size(); ++v) {
                const FixtureVersion &version = fixture.versions.at(v);
                // A version listing several IDs competes for each of them separately and may win
                // one while losing another. Its fileSource plays no part in the choice.
                for (const quint16 id : FwToken::parseDeviceModelIds(version.deviceModelIDs)) {
                    auto it = map.find(id);
                    if (it != map.end()) {
                        const int order = VersionOrder::compare(version.versionName, it->version);
                        // Keeps the present leader if the candidate is older, or equal in order
                        // without a smaller key. With equal versions, a leader keyed "b" gives way
                        // to "a", while a leader keyed "a" stays when "b" comes, so the result
                        // does not depend on the order of the walk.
                        if (order < 0 || (order == 0 && !(version.key < keys.value(id))))
                            continue;
                    }
                    LatestVersion latest;
                    latest.version = version.versionName;
                    latest.deviceModelID = id;
                    // The three indices are positions in this very tree. A series inserted ahead
                    // shifts them, so a changed tree needs a full rebuild rather than a patch of
                    // one record.
                    latest.seriesIndex = s;
                    latest.fixtureIndex = f;
                    latest.versionIndex = v;
                    map.insert(id, latest);
                    keys.insert(id, version.key);
                }
            }
        }
    }
    // Taken only for the swap, so lookups do not wait for the walk above.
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
    return m_engine->storedToken(key);
}

QString FwFilehandler::parseEntryManufacturer(const QString &key) const
{
    const QJsonObject index = m_engine->readIndex();
    // A missing list or key turns into an empty object or string along this chain. Splitting an
    // empty string gives a single part, so the size check below also covers those cases.
    const QStringList parts = index.value(Engine::facts().listKey).toObject().value(key).toString().split(QLatin1Char('|'));
    return parts.size() > 3 ? parts.at(3) : QString();
}

int FwFilehandler::addAllToEntries(const QMap<QString, FwToken> &tokens, QStringList *refused, Listed listed)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    return m_engine->addAll(tokens, refused, listed);
}

int FwFilehandler::addToEntry(const QString &key, const FwToken &token)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(key), token.fileSource);
    return m_engine->add(key, token, QString());
}

// Removals keep the index's time.
int FwFilehandler::removeFromEntry(const QString &key, const FwToken &token)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(key), token.fileSource);
    return m_engine->remove(key, token, std::nullopt);
}

int FwFilehandler::removeAll(const QMap<QString, FwToken> &tokens,
                         const std::function<bool(const QString &, const FwToken &)> &staysOnDisk, QStringList *kept)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    // Passes no time, as the single removal does, so the index keeps the one it has.
    return m_engine->removeAll(tokens, std::nullopt, staysOnDisk, kept);
}

// ---- tree -------------------------------------------------------------------------

void FwFilehandler::appendModel(const QString &key, const FwToken &token)
{
    m_engine->append(key, token);
}

void FwFilehandler::removeModel(const FwToken &token)
{
    m_engine->removeFromTree(token);
}

void FwFilehandler::parseJson(const QJsonObject &index)
{
    m_engine->parse(index);
}

void FwFilehandler::updateFileSourceModel(const FwToken &token)
{
    LOG_INFO(Q_FUNC_INFO, token.fileSource);
    m_engine->updateFileSource(token);
}

QList<Series> FwFilehandler::seriesList() const
{
    return m_engine->tree();
}

void FwFilehandler::deletePackageFiles(const QString &filePath, const QString &relativeFolder, bool downloaded)
{
    Engine::deletePackageFiles(filePath, relativeFolder, downloaded);
}

// ---- new package and selection ----------------------------------------------------------

void FwFilehandler::newPackageName(const QString &text)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(text));
    // Drops the first character unseen, so the text is expected to start with "/". For "/A/B/1.2"
    // the rest is "A/B/1.2" with slashes at 1 and 3, which gives "A", "B" and "1.2".
    const QString rest = text.mid(1);
    const qsizetype first = rest.indexOf(QLatin1Char('/'));
    const qsizetype last = rest.lastIndexOf(QLatin1Char('/'));
    // Everything between the first and last slash is the middle name, further slashes included.
    // With one slash the middle is empty; with none, left(-1) and mid(0) both return the whole
    // rest, so the first and third names are the same.
    m_engine->setNewPackageNames(rest.left(first),
                                 first >= 0 && last > first ? rest.mid(first + 1, last - first - 1) : QString(),
                                 rest.mid(last + 1));
}

void FwFilehandler::selectPackageByName(const QString &key)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(key));
    m_engine->locate(key);
}

QString FwFilehandler::leftBehindText(const FwToken &token)
{
    return PackageFiles::notFullyDeletedText(Engine::packageLeft(token), token.key);
}
