#pragma once

#include <functional>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QReadWriteLock>
#include <QString>

#include "library/FwToken.h"
#include "library/LatestVersion.h"
#include "library/Series.h"
#include "library/SeriesLibraryHandler.h"

template <typename Kind>
class LibraryIndexEngine;

// The process-wide owner of the firmware library (context property "FwFilehandler"):
// the index "FirmwareEntries.json", the series tree the firmware pages show, and per
// RDM device model ID the newest firmware the library holds.
//
// Threads: QML and the main controller call it on the GUI thread, the cloud worker
// adds, removes and reloads from its own thread, and the RDM reader and poller call
// getLatestVersion from theirs. The library engine's lock covers the tree, the
// new-package fields and every read-change-write of the index (inside it the index's
// own FileLoader lock is taken); the latest-version map has its own read-write leaf
// lock so that lookups never wait for file work. Signals go out after every lock is
// released, so a slot connected directly may call back in (the controller's tree slot
// calls selectPackageByName).
class FwFilehandler : public SeriesLibraryHandler
{
    Q_OBJECT
public:
    static FwFilehandler *getInstance();

    // A copy of the record for the model, or the default record (empty version,
    // numbers 0, only `enabled` set) when the library has none.
    LatestVersion getLatestVersion(ushort modelId) const;

    // Direct access to the latest-version map, for tests of its readers.
    void setLatestVersion(const LatestVersion &latest);
    void removeLatestVersion(ushort modelId);
    void clearLatestVersions();
    void updateLatestVersions(const std::function<void(QMap<ushort, LatestVersion> &)> &change);

    // The entry text of the index as a token (pure).
    static FwToken tokenFromEntry(const QString &key, const QString &entry);
    // What the user is told when a removal of the token's package left any of its files
    // on disk; empty when nothing of it stayed.
    static QString leftBehindText(const FwToken &token);
    // The stored token of one key read from the index, or the default token.
    Q_INVOKABLE FwToken getFwToken(const QString &key) const;
    // Field 4 (manufacturer) of the key's entry, read from the index; empty when absent.
    Q_INVOKABLE QString parseEntryManufacturer(const QString &key) const;

    // 0 failed, 1 unchanged (the key exists with that file source, or a LOCAL token
    // met a stored DOWNLOADED entry, which is kept), 3 written.
    Q_INVOKABLE int addToEntry(const QString &key, const FwToken &token);
    // 0 failed, 2 nothing to remove, 3 written. LOCAL and NONE tokens remove the entry;
    // other sources mark the stored entry DELETED and delete the downloaded copy.
    Q_INVOKABLE int removeFromEntry(const QString &key, const FwToken &token);
    // Adds or updates every token in one write of the index (the cloud sync's
    // registration of a run's packages). Tokens the index cannot hold are left out and
    // their keys appended to refused; a LOCAL token leaves a stored DOWNLOADED entry
    // as it is, and an entry listed with its token's file source stays as it is, as a
    // single addition leaves it, unless listed is Replaced. 0 failed (nothing
    // written), 1 nothing to write, 3 written.
    int addAllToEntries(const QMap<QString, FwToken> &tokens, QStringList *refused, Listed listed = Listed::Kept);
    // Removes every listed key the index holds (the cloud sync's vanished entries).
    // With staysOnDisk, an entry whose package it finds still there after the deletion
    // stays listed as it was and its key goes to kept, as does a package being
    // unpacked, left alone (see LibraryIndexEngine::removeAll).
    int removeAll(const QMap<QString, FwToken> &tokens,
                  const std::function<bool(const QString &, const FwToken &)> &staysOnDisk = {},
                  QStringList *kept = nullptr);

    // Tree operations; each leaves the latest-version map as a fresh parseJson would.
    void appendModel(const QString &key, const FwToken &token);
    void removeModel(const FwToken &token);
    void updateFileSourceModel(const FwToken &token);
    void parseJson(const QJsonObject &index);
    // Deletes a package file and its version folder, then every parent folder left
    // empty up to (never including) the library root. filePath must be the root of the
    // library (downloaded or local) + relativeFolder + "/" + the package file name.
    void deletePackageFiles(const QString &filePath, const QString &relativeFolder, bool downloaded);

    Q_INVOKABLE void newPackageName(const QString &text);
    // Announces the tree position of the package of that key through packageLocated.
    Q_INVOKABLE void selectPackageByName(const QString &key);

    // A copy of the tree.
    QList<Series> seriesList() const;
    QString entriesFilePath() const;
    // The handler's time-stamp text: created empty and never changed (the controller
    // resets its own time stamp to it after a library import).
    QString timeStamp() const { return QString(); }

    explicit FwFilehandler(QObject *parent = nullptr);

signals:
    // One version's file source changed.
    void fwFileSourceUpdated(FwToken token);
    // selectPackageByName found the package; the controller relays it as triggerFwIndex.
    void packageLocated(int seriesIndex, int fixtureIndex, int versionIndex);

private:
    struct Kind;
    using Engine = LibraryIndexEngine<Kind>;

    void rebuildLatestVersions(const QList<Series> &tree);

    Engine *m_engine;  // owned by the base

    mutable QReadWriteLock m_latestVersionsLock;
    QMap<ushort, LatestVersion> m_latestVersions;
};
