#include "library/TfFilehandler.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <optional>

#include "utility/FileLoader.h"
#include "utility/GuiThread.h"
#include "library/FixtureBasePath.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "LogMacros.h"
#include "library/PackageFiles.h"
#include "utility/SortedNames.h"
#include "library/LibraryIndexEngine.h"
#include "library/SeriesTreeLevels.h"

namespace TfFilehandlerDetail {
const QString MappingKey = QStringLiteral("parametermappingfile");
const QString SystemSeries = QStringLiteral("SYSTEM");
constexpr auto Library = LibraryPaths::Library::Fixture;

const LibraryIndexFacts &facts()
{
    return LibraryIndexFacts::of(Library);
}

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

// Of paths, those an entry of fixtureList still names. One pass over the list, reading
// only each entry's path, whatever the number of paths asked about.
QSet<QString> pathsListed(const QJsonObject &fixtureList, const QSet<QString> &paths)
{
    QSet<QString> listed;
    if (paths.isEmpty())
        return listed;
    for (auto it = fixtureList.constBegin(); it != fixtureList.constEnd() && listed.size() < paths.size(); ++it) {
        const QString entry = it.value().toString();
        const QString path = entry.left(entry.indexOf(QLatin1Char('|')));
        if (paths.contains(path))
            listed.insert(path);
    }
    return listed;
}
} // namespace TfFilehandlerDetail

// The fixture-file library: series / fixture / version, two names in an entry path
// (the version is in the key), "SYSTEM" first with the parameter-mapping files, no
// DELETED marks; a fixture's folder holds all its versions.
struct TfFilehandler::Kind : SeriesTreeLevels
{
    using Token = FixToken;
    using Handler = TfFilehandler;
    static constexpr LibraryPaths::Library Library = TfFilehandlerDetail::Library;
    static constexpr std::array tokenNames{&FixToken::series, &FixToken::fixture, &FixToken::version};
    static constexpr auto treeSignal = &TfFilehandler::cloudUpdateDone;
    static constexpr auto newPackageSignal = &TfFilehandler::newPackageIndexChanged;

    // The series stand in ascending order of their names, all but "SYSTEM", which stays
    // where it was put. The index of the first series other than "SYSTEM" for which
    // `after` holds, else the size, found by halving: "SYSTEM" reads as the series before
    // it does (as "not after" when it is the first). A search per entry through the
    // whole list would cost an index of a hundred thousand series minutes.
    template <typename After>
    static qsizetype firstAfter(const QList<Series> &tree, After after)
    {
        qsizetype low = 0;
        qsizetype high = tree.size();
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            qsizetype judged = middle;
            if (tree.at(judged).name == TfFilehandlerDetail::SystemSeries)
                --judged;
            if (judged < 0 || !after(tree.at(judged).name))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // "SYSTEM" is not kept in order: it is searched one by one, from where it mostly is
    // (first after a rebuild, last when added to a tree).
    static int findTop(const QList<Series> &tree, const QString &name)
    {
        if (name == TfFilehandlerDetail::SystemSeries) {
            if (!tree.isEmpty() && tree.constLast().name == name)
                return int(tree.size() - 1);
            for (qsizetype i = 0; i < tree.size(); ++i) {
                if (tree.at(i).name == name)
                    return int(i);
            }
            return -1;
        }
        const qsizetype at = firstAfter(tree, [&name](const QString &n) { return n >= name; });
        return at < tree.size() && tree.at(at).name == name ? int(at) : -1;
    }

    // A new series goes before the first greater one other than "SYSTEM"; "SYSTEM"
    // itself goes last.
    static int insertTopAt(const QList<Series> &tree, const QString &name)
    {
        if (name == TfFilehandlerDetail::SystemSeries)
            return int(tree.size());
        return int(firstAfter(tree, [&name](const QString &n) { return n > name; }));
    }

    // The series as appending entries one by one leaves them, from their names in the
    // order they first appear: ascending, and "SYSTEM" right behind the greatest series
    // that appeared before it (first when none did), where insertTopAt put it and
    // firstAfter keeps it.
    static QStringList topsInOrder(const QStringList &firstSeen)
    {
        QStringList series;
        series.reserve(firstSeen.size());
        bool system = false;
        std::optional<QString> before;  // the greatest series that appeared before "SYSTEM"
        for (const QString &name : firstSeen) {
            if (name == TfFilehandlerDetail::SystemSeries) {
                system = true;
                continue;
            }
            series.append(name);
            if (!system && (!before || name > *before))
                before = name;
        }
        std::sort(series.begin(), series.end());
        if (system) {
            const auto at = before ? std::upper_bound(series.cbegin(), series.cend(), *before) : series.cbegin();
            series.insert(at - series.cbegin(), TfFilehandlerDetail::SystemSeries);
        }
        return series;
    }

    // A fixture file or a mapping file (named by its key alone).
    static bool acceptable(const QString &fname, const FixToken &value)
    {
        const FixToken::Kind kind = FixToken::kindOf(fname);
        if (kind == FixToken::Kind::None) {
            LOG_WARN("Refused fixture-file entry of no known kind:", LineText::escaped(fname));
            return false;
        }
        const bool pathOk = kind == FixToken::Kind::MappingFile
            ? LibraryPaths::isPlainName(value.key) && FixToken::kindOf(value.key) == FixToken::Kind::MappingFile
            : !LibraryPaths::entryNames(value.path, TfFilehandlerDetail::facts().pathNames).isEmpty();
        if (!LibraryPaths::isPlainName(fname) || !pathOk || !value.fieldsFitEntry()) {
            LOG_WARN("Refused fixture-file entry:", LineText::escaped(fname), LineText::escaped(value.path),
                     LineText::escaped(value.key));
            return false;
        }
        return true;
    }

    static void updateMiddle(SeriesFixture &, const FixToken &, bool) {}

    static FixtureVersion makeLeaf(const QString &key, const FixToken &token)
    {
        FixtureVersion version;
        version.versionName = token.version;
        const Enums::FileSource source = Enums::FileSource(token.fileSource);
        const QString folder = source == Enums::DOWNLOADED ? LibraryPaths::downloadedRoot(Library)
            : source == Enums::LOCAL                      ? LibraryPaths::localRoot(Library)
                                                          : QString();
        version.filePath = folder + token.path + QLatin1Char('/') + key;
        version.key = token.key;
        version.deviceModelIDs = token.deviceModelID;
        version.fileSource = source;
        return version;
    }

    // The mapping files, listed before the fixture files.
    static QList<std::pair<QString, FixToken>> prelude(const QJsonObject &index)
    {
        const QJsonValue mapping = index.value(TfFilehandlerDetail::MappingKey);
        const QStringList mappings =
            mapping.isArray() ? TfFilehandlerDetail::mappingEntries(mapping) : QStringList{mapping.toString()};
        QList<std::pair<QString, FixToken>> tokens;
        for (const QString &entry : mappings) {
            const FixToken token = FixToken::fromMappingEntry(entry);
            tokens.append({token.key, token});
        }
        return tokens;
    }

    // The fixture's folder holds the packages of all its versions: it goes only with
    // the last one listed. The index is looked through once for all the tokens: a
    // removal of many packages from a large index costs one pass, not one per package.
    static void deletePackages(const QList<FixToken> &tokens, const QJsonObject &index)
    {
        QSet<QString> paths;
        for (const FixToken &token : tokens) {
            if (FixToken::kindOf(token.key) != FixToken::Kind::MappingFile)
                paths.insert(token.path);
        }
        const QSet<QString> stillListed = TfFilehandlerDetail::pathsListed(
            index.value(TfFilehandlerDetail::facts().listKey).toObject(), paths);
        for (const FixToken &token : tokens) {
            const QString root = LibraryPaths::rootFor(Library, Enums::FileSource(token.fileSource));
            if (FixToken::kindOf(token.key) == FixToken::Kind::MappingFile)
                PackageFiles::deletePackage(root, QString(), 0, token.key, false);
            else
                PackageFiles::deletePackage(root, token.path, TfFilehandlerDetail::facts().pathNames, token.key,
                                            !stillListed.contains(token.path));
        }
    }
};

TfFilehandler *TfFilehandler::getInstance()
{
    return GuiThread::instance<TfFilehandler>();
}

TfFilehandler::TfFilehandler(QObject *parent)
    : SeriesLibraryHandler(parent), m_engine(adopt(std::make_unique<Engine>(this)))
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

QJsonValue TfFilehandler::mappingWithout(const QJsonValue &member, const QString &name)
{
    const auto names = [&name](const QJsonValue &element) {
        return element.isString() && mappingTokenFromEntry(element.toString()).key == name;
    };
    if (member.isString())
        return names(member) ? QJsonValue(QJsonValue::Null) : member;
    if (!member.isArray())
        return member;
    const QJsonArray elements = member.toArray();
    QJsonArray left;
    for (const QJsonValue &element : elements)
        if (!names(element))
            left.append(element);
    if (left.size() == elements.size())
        return member;
    if (left.isEmpty())
        return QJsonValue(QJsonValue::Null);
    if (left.size() == 1 && left.first().isString())
        return left.first();
    return left;
}

FixToken TfFilehandler::getFixToken(const QString &key) const
{
    const QJsonObject root = m_engine->readIndex();
    switch (FixToken::kindOf(key)) {
    case FixToken::Kind::MappingFile:
        for (const QString &entry : TfFilehandlerDetail::mappingEntries(root.value(TfFilehandlerDetail::MappingKey))) {
            const FixToken token = mappingTokenFromEntry(entry);
            if (token.key == key)
                return token;
        }
        break;
    case FixToken::Kind::FixtureFile: {
        const QJsonObject list = root.value(TfFilehandlerDetail::facts().listKey).toObject();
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
// Puts one mapping entry into the index document; false when a stored DOWNLOADED entry
// is kept against a LOCAL one (nothing changed). written is the token as stored.
bool applyMappingEntry(QJsonObject &root, const FixToken &value, FixToken &written)
{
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

} // namespace TfFilehandlerDetail

// The fixture-file entries are checked against the list as it was read and written
// into it at once (see Engine::withMembers): the keys of one call are distinct.
int TfFilehandler::addEntries(const QMap<QString, FixToken> &accepted)
{
    return m_engine->edit(true, QString(), QString(), [&](QJsonObject &root) {
        Engine::Change change;
        const QString &listKey = TfFilehandlerDetail::facts().listKey;
        const QJsonObject list = root.value(listKey).toObject();
        QMap<QString, QJsonValue> written;
        for (auto it = accepted.cbegin(); it != accepted.cend(); ++it) {
            FixToken token;
            if (FixToken::kindOf(it.key()) == FixToken::Kind::MappingFile) {
                if (TfFilehandlerDetail::applyMappingEntry(root, it.value(), token))
                    change.added.append({token.key, token});
                continue;
            }
            const QString entry = it.value().toEntry();
            token = tokenFromEntry(it.key(), entry);
            const auto stored = list.constFind(it.key());
            if (stored != list.constEnd()) {
                const FixToken was = tokenFromEntry(it.key(), stored.value().toString());
                if (was.fileSource == Enums::DOWNLOADED && it.value().fileSource == Enums::LOCAL)
                    continue;
            }
            written.insert(it.key(), entry);
            change.added.append({token.key, token});
        }
        if (!written.isEmpty())
            root.insert(listKey, Engine::withMembers(list, written));
        if (change.added.isEmpty())
            change.result = Unchanged;
        for (const QString &member : {TfFilehandlerDetail::MappingKey, listKey}) {
            if (!root.contains(member))
                root.insert(member, QJsonValue::Null);
        }
        return change;
    });
}

int TfFilehandler::addToEntry(const QString &fname, const FixToken &value)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(fname), value.fileSource);
    if (!Engine::acceptable(fname, value))
        return Failed;
    return addEntries({{fname, value}});
}

int TfFilehandler::addAllToEntries(const QMap<QString, FixToken> &tokens, QStringList *refused)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    const QMap<QString, FixToken> accepted = Engine::accepted(tokens, refused);
    if (accepted.isEmpty())
        return Written;
    return addEntries(accepted);
}

// Removals keep the index's time.
int TfFilehandler::removeFromEntry(const QString &fname, const FixToken &value)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(fname), value.fileSource);
    const FixToken::Kind kind = FixToken::kindOf(fname);
    if (kind == FixToken::Kind::None) {
        LOG_WARN("Refused fixture-file entry of no known kind:", LineText::escaped(fname));
        return Failed;
    }
    if (kind == FixToken::Kind::FixtureFile)
        return m_engine->remove(fname, value, std::nullopt);
    return m_engine->edit(false, std::nullopt, QString(), [&](QJsonObject &root) {
        using TfFilehandlerDetail::MappingKey;
        Engine::Change change;
        if (!root.contains(MappingKey)) {
            LOG_WARN("Missing key:", MappingKey);
            change.result = Failed;
            return change;
        }
        const QJsonValue member = root.value(MappingKey);
        std::optional<FixToken> found;
        for (const QString &entry : TfFilehandlerDetail::mappingEntries(member)) {
            const FixToken token = mappingTokenFromEntry(entry);
            if (token.key == value.key) {
                found = token;
                break;
            }
        }
        if (!found) {
            LOG_WARN("Entry not found:", LineText::escaped(value.key));
            change.result = NothingToRemove;
            return change;
        }
        // The index keeps no empty mapping member: the last file gone takes it along.
        const QJsonValue left = mappingWithout(member, value.key);
        if (left.isNull())
            root.remove(MappingKey);
        else
            root.insert(MappingKey, left);
        FixToken stored = *found;
        stored.fileSource = value.fileSource;
        change.removed.append(stored);
        return change;
    });
}

int TfFilehandler::removeAll(const QMap<QString, FixToken> &tokens,
                         const std::function<bool(const QString &, const FixToken &)> &staysOnDisk, QStringList *kept)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    // Mapping files are not in the fixture list the engine removes from: each is taken
    // out of the mapping member as removeFromEntry does, its file first, so that an
    // entry whose file stays keeps listing it.
    QMap<QString, FixToken> packages;
    QMap<QString, FixToken> mappings;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        (FixToken::kindOf(it.key()) == FixToken::Kind::MappingFile ? mappings : packages).insert(it.key(), it.value());
    int result = packages.isEmpty() ? Written : m_engine->removeAll(packages, std::nullopt, staysOnDisk, kept);
    for (auto it = mappings.cbegin(); it != mappings.cend(); ++it) {
        if (staysOnDisk) {
            PackageFiles::deletePackage(LibraryPaths::rootFor(TfFilehandlerDetail::Library,
                                                              Enums::FileSource(it.value().fileSource)),
                                        QString(), 0, it.key(), false);
            if (staysOnDisk(it.key(), it.value())) {
                LOG_WARN("Entry kept, its package stays on disk:", LineText::escaped(it.key()));
                if (kept)
                    kept->append(it.key());
                continue;
            }
        }
        if (removeFromEntry(it.key(), it.value()) == Failed)
            result = Failed;
    }
    return result;
}

void TfFilehandler::deletePackageFiles(const QString &filePath, const QString &cloudFolder, bool downloaded)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(filePath), LineText::escaped(cloudFolder));
    const QString root = downloaded ? LibraryPaths::downloadedRoot(TfFilehandlerDetail::Library) : LibraryPaths::localRoot(TfFilehandlerDetail::Library);
    if (!filePath.startsWith(root + QLatin1Char('/'))) {
        LOG_WARN("Refused package file outside its library folder:", LineText::escaped(filePath));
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
        PackageFiles::deletePackage(root, entryPath, TfFilehandlerDetail::facts().pathNames, key, withFolder);
}

// ---- tree -------------------------------------------------------------------------

void TfFilehandler::parseJson(const QJsonObject &root)
{
    m_engine->parse(root);
}

void TfFilehandler::appendModel(const QString &key, const FixToken &fixToken)
{
    m_engine->append(key, fixToken);
}

void TfFilehandler::removeModel(const QString &key, const FixToken &fixToken)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(key), fixToken.fileSource);
    m_engine->removeFromTree(fixToken);
}

QList<Series> TfFilehandler::seriesList() const
{
    return m_engine->tree();
}

// ---- new package --------------------------------------------------------------------

void TfFilehandler::newPackageName(const QString &text)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(text));
    const qsizetype first = text.indexOf(QLatin1Char('/'));
    const qsizetype last = text.lastIndexOf(QLatin1Char('/'));
    if (first < 0) {
        m_engine->setNewPackageNames(text, text, text);
        return;
    }
    m_engine->setNewPackageNames(text.left(first),
                                 first == last ? text.mid(first + 1) : text.mid(first + 1, last - first - 1),
                                 text.mid(last + 1));
}
