#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include "library/FolderReads.h"
#include "library/LibraryIndexEngineBase.h"
#include "library/LibraryIndexFacts.h"
#include "library/LibraryIndexFile.h"
#include "library/LibraryIndexLevels.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "LogMacros.h"
#include "library/PackageFiles.h"
#include "library/ReplacedPackages.h"
#include "library/UnpackedPackages.h"
#include "utility/SortedNames.h"
#include "utility/Enums.h"

// The logic the package libraries share (firmware, fixture files, parts finder): the
// index file and its read-change-write under the index lock, the three-level tree it
// holds, additions, DELETED marks and removals through the path resolver, and the
// deletion of a removed entry's package files. A library handler is a thin type over
// it; what differs between the libraries is its Kind, and the library's row of
// LibraryIndexFacts (list key, key suffix, names in an entry path, entry rules):
//
//   Token, Handler              the entry token; the handler whose signals it emits
//   the LibraryIndexLevels       the tree's levels (Top, Middle, Leaf, their names)
//   Library                     the library (its folders and its facts)
//   tokenNames                  the token's three names, top first
//   treeSignal ...              the handler's signals: treeSignal, and where the
//                               handler has them fileSourceSignal, locatedSignal,
//                               newPackageSignal
//   updateMiddle(m, t, created) sets a middle level's values from a token
//   makeLeaf(key, token)        the leaf of an entry
// optionally settleMiddle(m) (a middle level's values set again from its leaves once
// one of them went),
// and optionally acceptable(key, token) (another rule for entries), findTop/insertTopAt
// (another top-level order) with topsInOrder(names) (the tops in the order appending
// entries one by one gives them, from their names in the order they first appear, so
// that a reload builds the tree in bulk), prelude(index) (entries appended before the
// listed ones)
// and deletePackages(tokens, index) (another removal of package files: all of one
// change at once, so that what it looks up in the index is looked up once). A Kind
// needs only what its handler's calls use.
//
// Threads: every call may come from any thread. m_mutex covers the tree and the new
// package position; an index read-change-write takes the index lock inside it. The
// tree observer runs under m_mutex after every change of the tree. Each operation
// emits what it announces through the handler's signals after its locks are released,
// so a slot connected directly may call back in.
template <typename Kind>
class LibraryIndexEngine : public LibraryIndexEngineBase
{
public:
    using Token = typename Kind::Token;
    using Top = typename Kind::Top;
    using Middle = typename Kind::Middle;
    using Leaf = typename Kind::Leaf;
    using Tree = QList<Top>;
    using Handler = typename Kind::Handler;

    // What an operation announces once every lock is released.
    struct Announcement
    {
        std::optional<Tree> tree;
        std::optional<Token> fileSource;
        std::optional<Position> located;
        bool newPackageIndex = false;
    };

    // What an edit of the index did; anything but Written leaves the file unwritten.
    struct Change
    {
        int result = Written;
        QList<std::pair<QString, Token>> added;  // entries as written, to the tree
        QList<Token> displaced;                  // leave the tree only (a moved entry)
        QList<Token> removed;                    // leave the tree and lose their package files
        std::optional<Token> marked;             // stays listed DELETED, its downloaded copy goes
        bool structureChanged = true;            // false: only added's file source changed
    };

    // The handler whose signals (named by the Kind) announce each operation's outcome.
    // treeObserver sees the tree under the lock after every change, reloadObserver
    // after every reload.
    explicit LibraryIndexEngine(Handler *handler, std::function<void(const Tree &)> treeObserver = {},
                                std::function<void(const Tree &)> reloadObserver = {})
        : LibraryIndexEngineBase(Kind::Library),
          m_handler(handler),
          m_treeObserver(std::move(treeObserver)),
          m_reloadObserver(std::move(reloadObserver))
    {
    }

    static const LibraryIndexFacts &facts() { return LibraryIndexFacts::of(Kind::Library); }

    // The stored token of a key of this library, or the default token.
    Token storedToken(const QString &key) const
    {
        const QJsonObject index = m_file.read();
        const QJsonObject list = index.value(facts().listKey).toObject();
        if (!key.contains(facts().keySuffix) || !list.contains(key))
            return Token();
        return Token::fromEntry(key, list.value(key).toString());
    }

    // Whether the index can hold the entry: a plain key, an entry path of the
    // library's form, no field holding "|" or a line break (or the Kind's own rule).
    static bool acceptable(const QString &key, const Token &token)
    {
        if constexpr (requires { Kind::acceptable(key, token); })
            return Kind::acceptable(key, token);
        else
            return acceptableEntry(key, token);
    }

    // The acceptable tokens; the keys of the others are appended to refused.
    static QMap<QString, Token> accepted(const QMap<QString, Token> &tokens, QStringList *refused)
    {
        QMap<QString, Token> kept;
        for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
            if (acceptable(it.key(), it.value()))
                kept.insert(it.key(), it.value());
            else if (refused)
                refused->append(it.key());
        }
        return kept;
    }

    // One read-change-write of the index: load (a missing index is begun empty when
    // seedMissing, else it fails), edit, stamp "Last-Modified" (see
    // LibraryIndexFile::stamp; a new index gets newIndexTime), write, then the tree
    // follows the change. The tree, files and announcement are touched only after the
    // index was written.
    template <typename Edit>
    int edit(bool seedMissing, const std::optional<QString> &time, const QString &newIndexTime, Edit editIndex)
    {
        Announcement out;
        const int result = editLocking(seedMissing, time, newIndexTime, editIndex, out);
        announce(out);
        return result;
    }

    // 0 failed, 1 unchanged (the key is listed with that file source, or a LOCAL
    // token met a stored DOWNLOADED entry, which is kept), 3 written. newIndexTime is
    // the time of an index this addition creates (empty: now).
    int add(const QString &key, const Token &token, const QString &newIndexTime)
    {
        if (!acceptable(key, token))
            return Failed;
        const QString entry = token.toEntry();
        return edit(true, QString(), newIndexTime, [&](QJsonObject &index) {
            Change change;
            QJsonObject list = index.value(facts().listKey).toObject();
            const bool existed = list.contains(key);
            const Token stored = Token::fromEntry(key, list.value(key).toString());
            if (existed && keepsStored(stored, token)) {
                change.result = Unchanged;
                return change;
            }
            list.insert(key, entry);
            index.insert(facts().listKey, list);
            // The tree follows the entry as written and read back, not the caller's
            // names, so it always matches what a reload gives.
            const Token written = Token::fromEntry(key, entry);
            if (existed && stored.path != written.path)
                change.displaced.append(stored);
            change.added.append({key, written});
            change.structureChanged = !existed || !change.displaced.isEmpty();
            return change;
        });
    }

    // Every acceptable token in one write; the others' keys go to refused. A stored
    // entry stays as it is where a single add leaves it (see keepsStored), except that
    // with Listed::Replaced one of the token's own source is written over; when that
    // leaves nothing to write, 1 (unchanged).
    int addAll(const QMap<QString, Token> &tokens, QStringList *refused, Listed listed = Listed::Kept)
    {
        const QMap<QString, Token> entries = accepted(tokens, refused);
        if (entries.isEmpty())
            return Written;
        return edit(true, QString(), QString(), [&](QJsonObject &index) {
            Change change;
            const QJsonObject list = index.value(facts().listKey).toObject();
            QMap<QString, QJsonValue> written;
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                const QString entry = it.value().toEntry();
                const Token token = Token::fromEntry(it.key(), entry);
                const auto stored = list.constFind(it.key());
                if (stored != list.constEnd()) {
                    const Token was = Token::fromEntry(it.key(), stored.value().toString());
                    if (listed == Listed::Kept ? keepsStored(was, it.value()) : keepsDownloaded(was, it.value()))
                        continue;
                    if (was.path != token.path)
                        change.displaced.append(was);
                }
                written.insert(it.key(), entry);
                change.added.append({it.key(), token});
            }
            if (change.added.isEmpty()) {
                change.result = Unchanged;
                return change;
            }
            index.insert(facts().listKey, withMembers(list, written));
            return change;
        });
    }

    // 0 failed, 2 nothing to remove, 3 written. With MarksDeleted, a token of another
    // source than LOCAL or NONE marks the stored entry DELETED (whatever names the
    // token carries) and deletes its downloaded copy; otherwise the entry goes, with
    // its package in the folder of the token's source.
    int remove(const QString &key, const Token &token, const std::optional<QString> &time)
    {
        bool marked = false;
        const int result = edit(false, time, QString(), [&](QJsonObject &index) {
            Change change;
            QJsonObject list;
            if (!removalList(index, list, change))
                return change;
            if (!list.contains(key)) {
                LOG_WARN("Entry not found:", LineText::escaped(key));
                change.result = NothingToRemove;
                return change;
            }
            Token stored = Token::fromEntry(key, list.value(key).toString());
            if (facts().marksDeleted && token.fileSource != Enums::LOCAL && token.fileSource != Enums::NONE) {
                stored.fileSource = Enums::DELETED;
                list.insert(key, stored.toEntry());
                change.marked = stored;
            } else {
                list.remove(key);
                stored.fileSource = token.fileSource;
                change.removed.append(stored);
            }
            index.insert(facts().listKey, list);
            marked = change.marked.has_value();
            return change;
        });
        // Said once the index is written: the edit only prepares the change.
        if (result == Written)
            LOG_INFO("Entry deleted successfully ", !marked);
        else if (result == Failed)
            LOG_WARN("Entry not deleted, the library index could not be read or written:", LineText::escaped(key));
        return result;
    }

    // Removes every listed key of tokens, each package from the folder of its token's
    // source. 0 failed, 2 no entry list, 3 written. With staysOnDisk, the packages go
    // before the index is written, and an entry whose package it finds still there
    // (given the key and the token the deletion used) stays in the index and the tree as
    // it was, so that the library still lists what is on disk and a later removal tries
    // again; its key is appended to kept. So does a package a page is unpacking (see
    // FolderReads), which is not deleted meanwhile. The index is written once: when that fails
    // (0), it lists every entry it listed before, never fewer than the packages on disk,
    // and the tree no longer shows the packages that went.
    int removeAll(const QMap<QString, Token> &tokens, const std::optional<QString> &time,
                  const std::function<bool(const QString &, const Token &)> &staysOnDisk = {},
                  QStringList *kept = nullptr)
    {
        if (tokens.isEmpty())
            return Written;
        QList<std::pair<QString, Token>> gone;
        QJsonObject before;  // the removed entries as they were stored
        const auto removeListed = [&](QJsonObject &index) {
            Change change;
            QJsonObject list;
            if (!removalList(index, list, change))
                return change;
            for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
                const auto stored = list.constFind(it.key());
                if (stored == list.constEnd())
                    continue;
                Token token = Token::fromEntry(it.key(), stored.value().toString());
                token.fileSource = it.value().fileSource;
                change.removed.append(token);
                gone.append({it.key(), token});
                before.insert(it.key(), stored.value());
            }
            if (change.removed.isEmpty()) {
                index.insert(facts().listKey, list);
                return change;
            }
            // The entries that stay, copied in their order: a JSON object keeps its members
            // in one array, and taking one out moves every member after it, so removing
            // thousands one by one cost their number times the index's size.
            QJsonObject staying;
            for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
                if (!before.contains(it.key()))
                    staying.insert(it.key(), it.value());
            }
            index.insert(facts().listKey, staying);
            return change;
        };
        if (!staysOnDisk)
            return edit(false, time, QString(), removeListed);
        Announcement out;
        int result = Failed;
        {
            QMutexLocker locker(&m_mutex);
            QMutexLocker fileLock(&m_file.lock());
            QJsonObject index;
            bool created = false;
            if (!m_file.loadForChange(index, QString(), created))
                return Failed;
            const Change change = removeListed(index);
            if (change.result != Written)
                return change.result;
            // A package a page is unpacking is left as it is (deleting it meanwhile would
            // lose the unpack or leave what it writes afterwards): it stays listed, and
            // a later removal takes it.
            QSet<QString> beingRead;
            FolderReads::excludingReads([&](const std::function<bool(const QString &)> &reading) {
                QList<Token> free;
                for (const auto &[key, token] : std::as_const(gone)) {
                    if (reading(FolderReads::folderOf(packagePath(token))))
                        beingRead.insert(key);
                    else
                        free.append(token);
                }
                deletePackages(free, index);
            });
            QJsonObject list = index.value(facts().listKey).toObject();
            QList<Token> removed;
            for (const auto &[key, token] : std::as_const(gone)) {
                if (beingRead.contains(key)) {
                    LOG_WARN("Entry kept, its package is being unpacked:", LineText::escaped(key));
                    list.insert(key, before.value(key));
                    if (kept)
                        kept->append(key);
                    continue;
                }
                if (!staysOnDisk(key, token)) {
                    removed.append(token);
                    continue;
                }
                LOG_WARN("Entry kept, its package stays on disk:", LineText::escaped(key));
                list.insert(key, before.value(key));
                if (kept)
                    kept->append(key);
            }
            index.insert(facts().listKey, list);
            LibraryIndexFile::stamp(index, time);
            const bool written = m_file.write(index);
            // The packages went before the write: even when it failed, the tree no longer
            // shows one whose files are gone (the index lists it until a later removal;
            // a reload leaves it out, see parseLocked).
            removeAllLocked(removed);
            observeLocked();
            out.tree = m_tree;
            result = written ? Written : Failed;
        }
        announce(out);
        return result;
    }

    // An unreadable index reads as empty. The reload observer sees the new tree under
    // the lock. The first reload settles first what an import ended before settling
    // (see ReplacedPackages), so the tree never lists a package set aside.
    void reload() override
    {
        Announcement out;
        {
            QMutexLocker locker(&m_mutex);
            QMutexLocker fileLock(&m_file.lock());
            QFile file(m_file.path());
            const bool present = file.open(QIODevice::ReadOnly);
            file.close();
            QJsonObject index;
            bool created = false;
            if (present && !m_file.loadForChange(index, QString(), created))
                index = QJsonObject();  // an unreadable index reads as empty
            if (!m_settled) {
                m_settled = true;
                ReplacedPackages::settle(Kind::Library, index);
            }
            if (!present)
                return;
            parseLocked(index);
            if (m_reloadObserver)
                m_reloadObserver(m_tree);
            m_loaded = true;
            out.tree = m_tree;
        }
        announce(out);
    }

    void parse(const QJsonObject &index)
    {
        QMutexLocker locker(&m_mutex);
        parseLocked(index);
    }

    void append(const QString &key, const Token &token)
    {
        QMutexLocker locker(&m_mutex);
        appendLocked(key, token);
        observeLocked();
    }

    // Takes the token's version out of the tree and, when it was there, deletes its
    // package from the folder of the token's source.
    void removeFromTree(const Token &token)
    {
        QMutexLocker locker(&m_mutex);
        if (!removeLocked(token))
            return;
        observeLocked();
        deletePackages({token}, indexForDeletion());
    }

    void updateFileSource(const Token &token)
    {
        Announcement out;
        {
            QMutexLocker locker(&m_mutex);
            const Position at = findLocked(names(token), token.key);
            Leaf *leaf = leafLocked(at);
            if (!leaf)
                return;
            setSource(*leaf, token.fileSource);
            announceSourceLocked(at, token, out);
        }
        announce(out);
    }

    // Announces the position of the package of a key: the one listed under that key,
    // else the first of the names of a key "top_middle_leaf" + KeySuffix.
    void locate(const QString &key) const
    {
        const Token stored = storedToken(key);
        Names n;
        QString listedKey;
        if (!stored.key.isEmpty()) {
            n = names(stored);
            listedKey = stored.key;
        } else {
            QString name = key;
            name.remove(facts().keySuffix);
            const QStringList parts = name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
            if (parts.size() < 3)
                return;
            n = {parts.at(0), parts.at(1), parts.at(2)};
        }
        Announcement out;
        {
            QMutexLocker locker(&m_mutex);
            out.located = findLocked(n, listedKey);
        }
        if (out.located->found())
            announce(out);
    }

    // The package file of a token in the folder of its source (empty when its names are
    // refused).
    static QString packagePath(const Token &token)
    {
        const QString root = LibraryPaths::rootFor(Kind::Library, Enums::FileSource(token.fileSource));
        return LibraryPaths::resolve(root, token.path, facts().pathNames, token.key);
    }

    // Whether the token's package lies in the downloaded or the local folder.
    static bool onDiskAnywhere(Token token)
    {
        for (const Enums::FileSource source : {Enums::DOWNLOADED, Enums::LOCAL}) {
            token.fileSource = source;
            const QString path = packagePath(token);
            if (!path.isEmpty() && QFileInfo::exists(path))
                return true;
        }
        return false;
    }

    // What of a removed token's package is still on disk, looked for in the folder of
    // the token's source as deletePackages took it.
    static PackageFiles::Left packageLeft(const Token &token)
    {
        const QString root = LibraryPaths::rootFor(Kind::Library, Enums::FileSource(token.fileSource));
        const PackageFiles::Left left = PackageFiles::leftBehind(root, token.path, facts().pathNames, token.key);
        if (left != PackageFiles::Left::OtherFiles)
            return left;
        // The folder of a package of the same entry path stays with that package.
        const QJsonObject index = LibraryIndexFile(LibraryPaths::indexFile(Kind::Library)).read();
        const QHash<QString, QStringList> listed = keysListedAt({token}, index);
        return anotherOnDisk(root, token, listed.value(token.path)) ? PackageFiles::Left::Nothing : left;
    }

    // Deletes a package file of root (downloaded or local) + relativeFolder + "/" +
    // file name, with its folder and the parents left empty.
    static void deletePackageFiles(const QString &filePath, const QString &relativeFolder, bool downloaded)
    {
        const QString root =
            downloaded ? LibraryPaths::downloadedRoot(Kind::Library) : LibraryPaths::localRoot(Kind::Library);
        const QString key = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
        if (filePath != root + relativeFolder + QLatin1Char('/') + key) {
            LOG_WARN("Refused package file outside its library folder:", LineText::escaped(filePath),
                     LineText::escaped(relativeFolder));
            return;
        }
        PackageFiles::deletePackage(root, relativeFolder, facts().pathNames, key, true);
    }

    void locateNewPackage() override
    {
        {
            QMutexLocker locker(&m_mutex);
            const Position at = findLocked(m_newNames);
            if (facts().resetsNewPackagePosition) {
                m_newPackage = at;
            } else {
                for (int Position::*level : {&Position::top, &Position::middle, &Position::leaf}) {
                    if (at.*level >= 0)
                        m_newPackage.*level = at.*level;
                }
            }
            LOG_INFO(Q_FUNC_INFO,
                     QStringLiteral("%1->%2->%3").arg(m_newPackage.top).arg(m_newPackage.middle).arg(m_newPackage.leaf));
        }
        Announcement out;
        out.newPackageIndex = true;
        announce(out);
    }

    Tree tree() const
    {
        QMutexLocker locker(&m_mutex);
        return m_tree;
    }

    // Deletes the tokens' packages, each from the folder of its source; index is the
    // index as it now is.
    static void deletePackages(const QList<Token> &tokens, const QJsonObject &index)
    {
        if (tokens.isEmpty())
            return;
        if constexpr (requires { Kind::deletePackages(tokens, index); }) {
            Kind::deletePackages(tokens, index);
        } else {
            // An entry folder holds one package, unless two packages of one entry path
            // are listed: then the folder goes with the last of them still on disk, and
            // before that only the package and its descriptor go.
            const QHash<QString, QStringList> listed = keysListedAt(tokens, index);
            for (const Token &token : tokens) {
                const QString root = LibraryPaths::rootFor(Kind::Library, Enums::FileSource(token.fileSource));
                const bool shared = anotherOnDisk(root, token, listed.value(token.path));
                PackageFiles::deletePackage(root, token.path, facts().pathNames, token.key, !shared);
                if (shared)
                    PackageFiles::deletePackage(root, token.path, facts().pathNames,
                                                QFileInfo(UnpackedPackages::descriptorOf(token.key)).fileName(), false);
            }
        }
    }

    // Of the entry paths of tokens, the keys the index lists at each.
    static QHash<QString, QStringList> keysListedAt(const QList<Token> &tokens, const QJsonObject &index)
    {
        QHash<QString, QStringList> listed;
        for (const Token &token : tokens)
            listed.insert(token.path, QStringList());
        const QJsonObject list = index.value(facts().listKey).toObject();
        for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
            const QString entry = it.value().toString();
            const auto at = listed.find(entry.left(entry.indexOf(QLatin1Char('|'))));
            if (at != listed.end())
                at->append(it.key());
        }
        return listed;
    }

    // Whether a package of another of keys lies in token's entry folder below root.
    static bool anotherOnDisk(const QString &root, const Token &token, const QStringList &keys)
    {
        for (const QString &other : keys) {
            if (other == token.key)
                continue;
            const QString path = LibraryPaths::resolve(root, token.path, facts().pathNames, other);
            if (!path.isEmpty() && QFileInfo::exists(path))
                return true;
        }
        return false;
    }

private:
    template <typename Edit>
    int editLocking(bool seedMissing, const std::optional<QString> &time, const QString &newIndexTime,
                    Edit &editIndex, Announcement &out)
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&m_file.lock());
        return editLocked(seedMissing, time, newIndexTime, editIndex, out);
    }

    // editLocking's work, with m_mutex and the index lock held.
    template <typename Edit>
    int editLocked(bool seedMissing, const std::optional<QString> &time, const QString &newIndexTime,
                   Edit &editIndex, Announcement &out)
    {
        QJsonObject index;
        bool created = false;
        if (!m_file.loadForChange(index, seedMissing ? facts().listKey : QString(), created))
            return Failed;
        const Change change = editIndex(index);
        if (change.result != Written)
            return change.result;
        if (created && !change.added.isEmpty() && facts().logsFirstEntry)
            LOG_INFO("1.. Adding first entry to ", m_file.path());
        LibraryIndexFile::stamp(index, created ? std::optional<QString>(newIndexTime) : time);
        if (!m_file.write(index))
            return Failed;
        applyLocked(change, index, created, out);
        return Written;
    }

    // A package the cloud brought is never listed as the user's own: an import or a
    // package made here decides this inside the index's read-change-write, so that a
    // download recorded between a look at the index and the write is kept too.
    static bool keepsDownloaded(const Token &stored, const Token &token)
    {
        if (stored.fileSource != Enums::DOWNLOADED || token.fileSource != Enums::LOCAL)
            return false;
        LOG_WARN("Local entry refused, the package of that name has been downloaded:", LineText::escaped(stored.key));
        return true;
    }

    // Whether a listed entry stays as stored against token: a downloaded package met by
    // a local one (keepsDownloaded), or an entry already listed with the token's file
    // source, whatever its other fields: an addition changes an entry only when its
    // source changes, whether it comes alone or with many others.
    static bool keepsStored(const Token &stored, const Token &token)
    {
        return keepsDownloaded(stored, token) || (!stored.key.isEmpty() && token.fileSource == stored.fileSource);
    }

    // The entry list of an index for a removal; without one there is nothing to remove.
    static bool removalList(const QJsonObject &index, QJsonObject &list, Change &change)
    {
        if (!index.contains(facts().listKey)) {
            LOG_WARN("Missing key:", facts().listKey);
            change.result = NothingToRemove;
            return false;
        }
        list = index.value(facts().listKey).toObject();
        return true;
    }

    static bool acceptableEntry(const QString &key, const Token &token)
    {
        if (key.isEmpty() || (facts().requiresTokenKey && token.key.isEmpty()))
            return false;
        if (!LibraryPaths::isPlainName(key) || LibraryPaths::entryNames(token.path, facts().pathNames).isEmpty()) {
            LOG_WARN(QStringLiteral("Refused %1 entry:").arg(facts().entryWord), LineText::escaped(key),
                     LineText::escaped(token.path));
            return false;
        }
        if (!token.fieldsFitEntry()) {
            LOG_WARN(QStringLiteral("Refused %1 entry with a field holding \"|\" or a line break:")
                         .arg(facts().entryWord),
                     LineText::escaped(key));
            return false;
        }
        return true;
    }

    // Emits the outcome through the handler's signals, with no lock held.
    void announce(const Announcement &out) const
    {
        if (out.tree)
            emit(m_handler->*Kind::treeSignal)(*out.tree);
        if constexpr (requires { Kind::fileSourceSignal; }) {
            if (out.fileSource)
                emit(m_handler->*Kind::fileSourceSignal)(*out.fileSource);
        }
        if constexpr (requires { Kind::locatedSignal; }) {
            if (out.located)
                emit(m_handler->*Kind::locatedSignal)(out.located->top, out.located->middle, out.located->leaf);
        }
        if constexpr (requires { Kind::newPackageSignal; }) {
            if (out.newPackageIndex)
                emit(m_handler->*Kind::newPackageSignal)();
        }
    }

    static Names names(const Token &token)
    {
        return {token.*Kind::tokenNames[0], token.*Kind::tokenNames[1], token.*Kind::tokenNames[2]};
    }

    static int findTop(const Tree &tree, const QString &name)
    {
        if constexpr (requires { Kind::findTop(tree, name); })
            return Kind::findTop(tree, name);
        else
            return SortedNames::find(tree, name, Kind::nameOf(Kind::topName));
    }

    static int insertTopAt(const Tree &tree, const QString &name)
    {
        if constexpr (requires { Kind::insertTopAt(tree, name); })
            return Kind::insertTopAt(tree, name);
        else
            return SortedNames::insertAt(tree, name, Kind::nameOf(Kind::topName));
    }

    template <typename Source>
    static void setSource(Leaf &leaf, Source source)
    {
        using Field = std::remove_reference_t<decltype(leaf.*Kind::leafSource)>;
        leaf.*Kind::leafSource = Field(source);
    }

    QJsonObject indexForDeletion() const
    {
        return m_file.read();
    }

    void observeLocked()
    {
        if (m_treeObserver)
            m_treeObserver(m_tree);
    }

    // With an empty key, the first leaf of the names.
    Position findLocked(const Names &n, const QString &key = QString()) const
    {
        return Kind::findBelow(m_tree, findTop(m_tree, n[0]), n, key);
    }

    // A change of one leaf's file source is announced as such, unless another leaf has
    // its name: then the whole tree, as the pages find a leaf by its name.
    void announceSourceLocked(const Position &at, const Token &token, Announcement &out) const
    {
        const auto &middles = m_tree.at(at.top).*Kind::middles;
        if (Kind::nameShared(middles.at(at.middle).*Kind::leaves, at.leaf))
            out.tree = m_tree;
        else
            out.fileSource = token;
    }

    Leaf *leafLocked(const Position &at)
    {
        return Kind::leafAt(m_tree, at);
    }

    void appendLocked(const QString &key, const Token &token)
    {
        const Names n = names(token);
        int t = findTop(m_tree, n[0]);
        if (t < 0) {
            t = insertTopAt(m_tree, n[0]);
            Top top;
            top.*Kind::topName = n[0];
            m_tree.insert(t, top);
        }
        auto &middles = m_tree[t].*Kind::middles;
        int m = SortedNames::find(middles, n[1], Kind::nameOf(Kind::middleName));
        const bool created = m < 0;
        if (created) {
            m = SortedNames::insertAt(middles, n[1], Kind::nameOf(Kind::middleName));
            Middle middle;
            middle.*Kind::middleName = n[1];
            middles.insert(m, middle);
        }
        Kind::updateMiddle(middles[m], token, created);
        auto &leaves = middles[m].*Kind::leaves;
        const Leaf leaf = Kind::makeLeaf(key, token);
        const QString &leafKey = leaf.*Kind::leafKey;
        const qsizetype l = Kind::leafPlace(leaves, n[2], leafKey);
        if (l < leaves.size() && leaves.at(l).*Kind::leafName == n[2] && leaves.at(l).*Kind::leafKey == leafKey)
            leaves[l] = leaf;
        else
            leaves.insert(l, leaf);
    }

    // Appends entries to the tree as appending them one by one in their order would,
    // with every level merged once: one by one, each entry of a batch of thousands
    // landing inside a long list moved the rest of that list. The tops take the order
    // the Kind gives them (see topsInOrder) from the tree's tops followed by the new
    // ones as they first appear; middles and leaves are merged into their sorted lists,
    // and a middle's values are set from its entries in their order.
    void appendAllLocked(const QList<std::pair<QString, Token>> &entries)
    {
        constexpr bool ownTopOrder = requires(const Tree &tree, const QString &name) { Kind::findTop(tree, name); };
        constexpr bool topsInOrder = requires(const QStringList &firstSeen) { Kind::topsInOrder(firstSeen); };
        if (entries.size() < 2 || (ownTopOrder && !topsInOrder)) {
            for (const auto &[key, token] : entries)
                appendLocked(key, token);
            return;
        }
        QList<Names> entryNames;
        entryNames.reserve(entries.size());
        // top -> middle -> the entries of that middle, in their order
        QHash<QString, QMap<QString, QList<qsizetype>>> byTop;
        QHash<QString, qsizetype> treeTops;
        QStringList firstSeen;
        firstSeen.reserve(m_tree.size());
        for (qsizetype t = 0; t < m_tree.size(); ++t) {
            treeTops.insert(m_tree.at(t).*Kind::topName, t);
            firstSeen.append(m_tree.at(t).*Kind::topName);
        }
        for (qsizetype i = 0; i < entries.size(); ++i) {
            entryNames.append(names(entries.at(i).second));
            const Names &n = entryNames.constLast();
            if (!treeTops.contains(n[0]) && !byTop.contains(n[0]))
                firstSeen.append(n[0]);
            byTop[n[0]][n[1]].append(i);
        }
        QStringList ordered;
        if constexpr (topsInOrder) {
            ordered = Kind::topsInOrder(firstSeen);
        } else {
            ordered = std::move(firstSeen);
            std::sort(ordered.begin(), ordered.end());
        }
        Tree tree;
        tree.reserve(ordered.size());
        for (const QString &name : std::as_const(ordered)) {
            const auto old = treeTops.constFind(name);
            Top top;
            if (old != treeTops.constEnd())
                top = std::move(m_tree[old.value()]);
            else
                top.*Kind::topName = name;
            const auto added = byTop.constFind(name);
            if (added != byTop.constEnd())
                mergeMiddles(top.*Kind::middles, added.value(), entries, entryNames);
            tree.append(std::move(top));
        }
        m_tree = std::move(tree);
    }

    // Merges the entries of each named middle into middles (ascending by name).
    static void mergeMiddles(QList<Middle> &middles, const QMap<QString, QList<qsizetype>> &added,
                             const QList<std::pair<QString, Token>> &entries, const QList<Names> &entryNames)
    {
        QList<Middle> merged;
        merged.reserve(middles.size() + added.size());
        qsizetype m = 0;
        for (auto it = added.cbegin(); it != added.cend(); ++it) {
            for (; m < middles.size() && middles.at(m).*Kind::middleName < it.key(); ++m)
                merged.append(std::move(middles[m]));
            const bool created = !(m < middles.size() && middles.at(m).*Kind::middleName == it.key());
            Middle middle;
            if (created)
                middle.*Kind::middleName = it.key();
            else
                middle = std::move(middles[m++]);
            const QList<qsizetype> &indices = it.value();
            for (qsizetype j = 0; j < indices.size(); ++j)
                Kind::updateMiddle(middle, entries.at(indices.at(j)).second, created && j == 0);
            mergeLeaves(middle.*Kind::leaves, indices, entries, entryNames);
            merged.append(std::move(middle));
        }
        for (; m < middles.size(); ++m)
            merged.append(std::move(middles[m]));
        middles = std::move(merged);
    }

    // Merges the leaves of the entries at indices into leaves (kept in their listed
    // order); a leaf of the same name and key is replaced where it stands.
    static void mergeLeaves(QList<Leaf> &leaves, const QList<qsizetype> &indices,
                            const QList<std::pair<QString, Token>> &entries, const QList<Names> &entryNames)
    {
        QList<std::pair<qsizetype, Leaf>> added;
        added.reserve(indices.size());
        for (qsizetype i : indices)
            added.append({i, Kind::makeLeaf(entries.at(i).first, entries.at(i).second)});
        std::stable_sort(added.begin(), added.end(), [&](const auto &a, const auto &b) {
            return Kind::listedBefore(entryNames.at(a.first)[2], a.second.*Kind::leafKey, entryNames.at(b.first)[2],
                                      b.second.*Kind::leafKey);
        });
        QList<Leaf> merged;
        merged.reserve(leaves.size() + added.size());
        qsizetype l = 0;
        for (auto &[i, leaf] : added) {
            const QString &name = entryNames.at(i)[2];
            const QString &key = leaf.*Kind::leafKey;
            for (; l < leaves.size()
                   && Kind::listedBefore(leaves.at(l).*Kind::leafName, leaves.at(l).*Kind::leafKey, name, key);
                 ++l)
                merged.append(std::move(leaves[l]));
            if (l < leaves.size() && leaves.at(l).*Kind::leafName == name && leaves.at(l).*Kind::leafKey == key)
                ++l;
            merged.append(std::move(leaf));
        }
        for (; l < leaves.size(); ++l)
            merged.append(std::move(leaves[l]));
        leaves = std::move(merged);
    }

    // Takes the leaf out, then each level it leaves empty.
    bool removeLocked(const Token &token)
    {
        const Position at = findLocked(names(token), token.key);
        if (!at.found())
            return false;
        auto &middles = m_tree[at.top].*Kind::middles;
        auto &leaves = middles[at.middle].*Kind::leaves;
        leaves.removeAt(at.leaf);
        if (leaves.isEmpty()) {
            middles.removeAt(at.middle);
            if (middles.isEmpty())
                m_tree.removeAt(at.top);
        } else {
            if constexpr (requires { Kind::settleMiddle(middles[at.middle]); })
                Kind::settleMiddle(middles[at.middle]);
        }
        return true;
    }

    // Keeps the items of list whose positions gone does not hold, in their order, in one pass.
    template <typename Item>
    static void keepAllBut(QList<Item> &list, const QSet<qsizetype> &gone)
    {
        if (gone.isEmpty())
            return;
        QList<Item> kept;
        kept.reserve(list.size() - gone.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!gone.contains(i))
                kept.append(std::move(list[i]));
        }
        list = std::move(kept);
    }

    // Takes every token's leaf out, then each level left empty, as removeLocked does one
    // by one. Each level is taken apart once: the leaves are found first, then every
    // middle and top they were in loses them in one pass and a middle that keeps leaves
    // is settled once. One by one, a list that dropped the thousands of versions of one
    // fixture (or components of one product, fixtures of one series) moved the rest of
    // the level for each, and set the middle again from all its leaves for each.
    void removeAllLocked(const QList<Token> &tokens)
    {
        // top -> middle -> leaves, as positions in the tree before anything goes
        QMap<int, QMap<int, QSet<qsizetype>>> found;
        for (const Token &token : tokens) {
            const Position at = findLocked(names(token), token.key);
            if (at.found())
                found[at.top][at.middle].insert(at.leaf);
        }
        QSet<qsizetype> emptyTops;
        for (auto top = found.cbegin(); top != found.cend(); ++top) {
            auto &middles = m_tree[top.key()].*Kind::middles;
            QSet<qsizetype> emptyMiddles;
            for (auto middle = top.value().cbegin(); middle != top.value().cend(); ++middle) {
                auto &leaves = middles[middle.key()].*Kind::leaves;
                keepAllBut(leaves, middle.value());
                if (leaves.isEmpty()) {
                    emptyMiddles.insert(middle.key());
                } else {
                    if constexpr (requires { Kind::settleMiddle(middles[middle.key()]); })
                        Kind::settleMiddle(middles[middle.key()]);
                }
            }
            keepAllBut(middles, emptyMiddles);
            if (middles.isEmpty())
                emptyTops.insert(top.key());
        }
        keepAllBut(m_tree, emptyTops);
    }

    void parseLocked(const QJsonObject &index)
    {
        if (facts().keepsTreeWithoutList && !index.contains(facts().listKey)) {
            LOG_ERROR(QStringLiteral("Error: JSON does not have %1 array content").arg(facts().listKey));
            return;
        }
        m_tree.clear();
        QList<std::pair<QString, Token>> entries;
        if constexpr (requires { Kind::prelude(index); })
            entries = Kind::prelude(index);
        const QJsonObject list = index.value(facts().listKey).toObject();
        QStringList keys = list.keys();
        std::sort(keys.begin(), keys.end());
        entries.reserve(entries.size() + keys.size());
        for (const QString &key : std::as_const(keys)) {
            const QJsonValue value = list.value(key);
            if (!value.isString()) {
                LOG_WARN(facts().entryLogName + QStringLiteral(" value is not a string"), LineText::escaped(key));
                continue;
            }
            // A package is named by its key in its folder: a key that is no plain file
            // name could not be shown, opened or deleted.
            if (!LibraryPaths::isPlainName(key)) {
                LOG_WARN(QStringLiteral("Refused %1 entry:").arg(facts().entryWord), LineText::escaped(key));
                continue;
            }
            const Token token = Token::fromEntry(key, value.toString());
            if (LibraryPaths::entryNames(token.path, facts().pathNames).isEmpty()) {
                LOG_WARN("Refused library path:", LineText::escaped(token.path), LineText::escaped(key));
                continue;
            }
            // An entry the sync marked as gone from the cloud whose package went too was
            // removed but for an index write that failed: it is not offered, as it was
            // not in the tree after that removal (the next sync takes it out).
            if (token.fileSource == Enums::NONE && !onDiskAnywhere(token)) {
                LOG_INFO("Entry not listed, its package is gone:", LineText::escaped(key));
                continue;
            }
            entries.append({key, token});
        }
        buildLocked(entries);
        observeLocked();
    }

    // Fills the empty tree with entries as appending them one by one in their order
    // would. The entries are taken in the tree's own order instead (the tops in name
    // order, or as the Kind's topsInOrder gives them), so that every top, middle and leaf
    // lands at the end of its list: in the index's order an entry may land in the middle
    // of a list of a hundred thousand, and the moves of an index of such entries (the
    // versions of one fixture, listed oldest first) would take minutes. The entries of
    // one middle keep their order among themselves, so the middle's values and a leaf
    // named twice come out as they would.
    void buildLocked(const QList<std::pair<QString, Token>> &entries)
    {
        constexpr bool ownTopOrder = requires(const Tree &tree, const QString &name) { Kind::findTop(tree, name); };
        constexpr bool topsInOrder = requires(const QStringList &firstSeen) { Kind::topsInOrder(firstSeen); };
        if constexpr (ownTopOrder && !topsInOrder) {
            for (const auto &[key, token] : entries)
                appendLocked(key, token);
        } else {
            QList<Names> entryNames;
            entryNames.reserve(entries.size());
            for (const auto &entry : entries)
                entryNames.append(names(entry.second));
            // A top's place in the Kind's own order, by its name.
            QHash<QString, qsizetype> topRank;
            if constexpr (ownTopOrder) {
                QStringList firstSeen;
                for (const Names &n : std::as_const(entryNames)) {
                    if (!topRank.contains(n[0])) {
                        topRank.insert(n[0], 0);
                        firstSeen.append(n[0]);
                    }
                }
                const QStringList ordered = Kind::topsInOrder(firstSeen);
                for (qsizetype i = 0; i < ordered.size(); ++i)
                    topRank.insert(ordered.at(i), i);
            }
            const auto topBefore = [&topRank](const QString &a, const QString &b) {
                if constexpr (ownTopOrder)
                    return topRank.value(a) < topRank.value(b);
                else
                    return a < b;
            };
            QList<qsizetype> order(entries.size());
            std::iota(order.begin(), order.end(), qsizetype(0));
            const auto sameMiddle = [&entryNames](qsizetype a, qsizetype b) {
                return entryNames.at(a)[0] == entryNames.at(b)[0] && entryNames.at(a)[1] == entryNames.at(b)[1];
            };
            std::stable_sort(order.begin(), order.end(), [&entryNames, &topBefore](qsizetype a, qsizetype b) {
                const Names &x = entryNames.at(a);
                const Names &y = entryNames.at(b);
                return x[0] != y[0] ? topBefore(x[0], y[0]) : x[1] < y[1];
            });
            for (auto run = order.cbegin(); run != order.cend();) {
                const Names &n = entryNames.at(*run);
                const auto end = std::find_if_not(run, order.cend(), [&](qsizetype i) { return sameMiddle(i, *run); });
                if (m_tree.isEmpty() || m_tree.constLast().*Kind::topName != n[0]) {
                    Top top;
                    top.*Kind::topName = n[0];
                    m_tree.append(top);
                }
                Middle added;
                added.*Kind::middleName = n[1];
                auto &middles = m_tree.last().*Kind::middles;
                middles.append(added);
                Middle &middle = middles.last();
                for (auto at = run; at != end; ++at)
                    Kind::updateMiddle(middle, entries.at(*at).second, at == run);
                QList<qsizetype> leafOrder(run, end);
                std::stable_sort(leafOrder.begin(), leafOrder.end(), [&](qsizetype a, qsizetype b) {
                    return Kind::listedBefore(entryNames.at(a)[2], entries.at(a).second.key, entryNames.at(b)[2],
                                              entries.at(b).second.key);
                });
                auto &leaves = middle.*Kind::leaves;
                for (qsizetype i : std::as_const(leafOrder)) {
                    const Leaf leaf = Kind::makeLeaf(entries.at(i).first, entries.at(i).second);
                    if (!leaves.isEmpty() && leaves.constLast().*Kind::leafName == entryNames.at(i)[2]
                        && leaves.constLast().*Kind::leafKey == leaf.*Kind::leafKey)
                        leaves.last() = leaf;
                    else
                        leaves.append(leaf);
                }
                run = end;
            }
        }
    }

    // The tree follows a written change: an addition to an empty tree or a new index
    // rereads the whole index; removed entries lose their package files.
    void applyLocked(const Change &change, const QJsonObject &index, bool created, Announcement &out)
    {
        bool structureChanged = change.structureChanged;
        if (!change.added.isEmpty() && (created || m_tree.isEmpty())) {
            if (!(created && facts().logsFirstEntry))
                LOG_INFO("First file added after download/import, reparse all entries");
            parseLocked(index);
            structureChanged = true;
        } else {
            removeAllLocked(change.displaced);
            appendAllLocked(change.added);
        }
        removeAllLocked(change.removed);
        deletePackages(change.removed, index);
        if (change.marked) {
            deletePackages({*change.marked}, index);
            const Position at = findLocked(names(*change.marked), change.marked->key);
            if (Leaf *leaf = leafLocked(at)) {
                setSource(*leaf, Enums::DELETED);
                announceSourceLocked(at, *change.marked, out);
            }
            return;
        }
        observeLocked();
        if (structureChanged || change.added.isEmpty()) {
            out.tree = m_tree;
        } else {
            const Token &changed = change.added.constFirst().second;
            const Position at = findLocked(names(changed), changed.key);
            if (at.found())
                announceSourceLocked(at, changed, out);
            else
                out.tree = m_tree;
        }
    }

    Handler *m_handler;
    std::function<void(const Tree &)> m_treeObserver;
    std::function<void(const Tree &)> m_reloadObserver;
    Tree m_tree;
};
