#include "library/TfFilehandler.h"

#include <QHash>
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
    return mappingWithout(member, QSet<QString>{name});
}

QJsonValue TfFilehandler::mappingWithout(const QJsonValue &member, const QSet<QString> &names)
{
    const auto named = [&names](const QJsonValue &element) {
        return element.isString() && names.contains(mappingTokenFromEntry(element.toString()).key);
    };
    if (member.isString())
        return named(member) ? QJsonValue(QJsonValue::Null) : member;
    if (!member.isArray())
        return member;
    const QJsonArray elements = member.toArray();
    QJsonArray left;
    for (const QJsonValue &element : elements)
        if (!named(element))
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
// Puts the mapping entries into the index document as putting them in one by one, in
// their order, would: an entry replaces every element naming its file, or is appended
// when none does (a text member becomes an array; any other member is replaced by the
// entry); a stored DOWNLOADED element is kept against a LOCAL entry, which then changes
// nothing. The member is read and written once and each file found through a table:
// thousands of files, each looked for through the whole member, cost their number
// squared. Returns the tokens as stored of the entries that changed it, by their keys.
QHash<QString, FixToken> applyMappingEntries(QJsonObject &root, const QList<FixToken> &values)
{
    QHash<QString, FixToken> added;
    if (values.isEmpty())
        return added;
    const QJsonValue member = root.value(MappingKey);
    enum class Form { Other, Text, Array };
    Form form = member.isArray() ? Form::Array : member.isString() ? Form::Text : Form::Other;
    QJsonArray elements = form == Form::Array ? member.toArray() : form == Form::Text ? QJsonArray{member} : QJsonArray();
    QHash<QString, QList<qsizetype>> at;
    for (qsizetype i = 0; i < elements.size(); ++i)
        at[TfFilehandler::mappingTokenFromEntry(elements.at(i).toString()).key].append(i);
    for (const FixToken &value : values) {
        const QString entry = value.toMappingEntry();
        const QList<qsizetype> places = at.value(value.key);
        const bool kept = value.fileSource == Enums::LOCAL
            && std::any_of(places.cbegin(), places.cend(), [&elements](qsizetype i) {
                   return TfFilehandler::mappingTokenFromEntry(elements.at(i).toString()).fileSource == Enums::DOWNLOADED;
               });
        if (kept)
            continue;
        if (form == Form::Other) {
            elements = QJsonArray{entry};
            at.clear();
            at[value.key].append(0);
            form = Form::Text;
        } else if (places.isEmpty()) {
            at[value.key].append(elements.size());
            elements.append(entry);
            form = Form::Array;
        } else {
            for (qsizetype i : places)
                elements.replace(i, entry);
        }
        added.insert(value.key, TfFilehandler::mappingTokenFromEntry(entry));
    }
    if (form == Form::Text)
        root.insert(MappingKey, elements.first());
    else if (form == Form::Array)
        root.insert(MappingKey, elements);
    return added;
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
        QList<FixToken> mappings;
        for (auto it = accepted.cbegin(); it != accepted.cend(); ++it)
            if (FixToken::kindOf(it.key()) == FixToken::Kind::MappingFile)
                mappings.append(it.value());
        const QHash<QString, FixToken> mappingsAdded = TfFilehandlerDetail::applyMappingEntries(root, mappings);
        for (auto it = accepted.cbegin(); it != accepted.cend(); ++it) {
            if (FixToken::kindOf(it.key()) == FixToken::Kind::MappingFile) {
                const auto added = mappingsAdded.constFind(it.value().key);
                if (added != mappingsAdded.constEnd())
                    change.added.append({added->key, *added});
                continue;
            }
            const QString entry = it.value().toEntry();
            const FixToken token = tokenFromEntry(it.key(), entry);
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
    return removeMappings({{fname, value}});
}

// Every mapping file of tokens (by their names) in one read-change-write of the index, each as a removal
// of it alone would take it: a sync dropping thousands of them rewrote the whole index
// (and announced the whole tree) once for each. The member's elements naming none of
// them stay as and where they stand.
int TfFilehandler::removeMappings(const QMap<QString, FixToken> &tokens)
{
    return m_engine->edit(false, std::nullopt, QString(), [&](QJsonObject &root) {
        using TfFilehandlerDetail::MappingKey;
        Engine::Change change;
        if (!root.contains(MappingKey)) {
            LOG_WARN("Missing key:", MappingKey);
            change.result = Failed;
            return change;
        }
        const QJsonValue member = root.value(MappingKey);
        // The file source each removal asks for, by the file's name.
        QHash<QString, int> asked;
        for (const FixToken &token : tokens)
            asked.insert(token.key, token.fileSource);
        QSet<QString> found;
        for (const QString &entry : TfFilehandlerDetail::mappingEntries(member)) {
            FixToken stored = mappingTokenFromEntry(entry);
            const auto source = asked.constFind(stored.key);
            if (source == asked.constEnd() || found.contains(stored.key))
                continue;
            found.insert(stored.key);
            stored.fileSource = source.value();
            change.removed.append(stored);
        }
        for (const FixToken &token : tokens)
            if (!found.contains(token.key))
                LOG_WARN("Entry not found:", LineText::escaped(token.key));
        if (found.isEmpty()) {
            change.result = NothingToRemove;
            return change;
        }
        // The index keeps no empty mapping member: the last file gone takes it along.
        const QJsonValue left = mappingWithout(member, found);
        if (left.isNull())
            root.remove(MappingKey);
        else
            root.insert(MappingKey, left);
        return change;
    });
}

int TfFilehandler::removeAll(const QMap<QString, FixToken> &tokens,
                         const std::function<bool(const QString &, const FixToken &)> &staysOnDisk, QStringList *kept)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    // Mapping files are not in the fixture list the engine removes from: they are taken
    // out of the mapping member as removeFromEntry does, each file first, so that an
    // entry whose file stays keeps listing it.
    QMap<QString, FixToken> packages;
    QMap<QString, FixToken> mappings;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        (FixToken::kindOf(it.key()) == FixToken::Kind::MappingFile ? mappings : packages).insert(it.key(), it.value());
    int result = packages.isEmpty() ? Written : m_engine->removeAll(packages, std::nullopt, staysOnDisk, kept);
    if (staysOnDisk) {
        for (auto it = mappings.begin(); it != mappings.end();) {
            PackageFiles::deletePackage(LibraryPaths::rootFor(TfFilehandlerDetail::Library,
                                                              Enums::FileSource(it.value().fileSource)),
                                        QString(), 0, it.key(), false);
            if (!staysOnDisk(it.key(), it.value())) {
                ++it;
                continue;
            }
            LOG_WARN("Entry kept, its package stays on disk:", LineText::escaped(it.key()));
            if (kept)
                kept->append(it.key());
            it = mappings.erase(it);
        }
    }
    if (!mappings.isEmpty() && removeMappings(mappings) == Failed)
        result = Failed;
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
