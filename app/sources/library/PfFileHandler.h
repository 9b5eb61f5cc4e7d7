#pragma once

#include <functional>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QString>

#include "library/LibraryHandler.h"
#include "library/PartsFinderSearchEngine.h"
#include "library/PfToken.h"
#include "library/Range.h"

template <typename Kind>
class LibraryIndexEngine;

// The process-wide owner of the parts-finder library (context property
// "pfFilehandler"): the index "PartsFinderEntries.json" and the range tree built from
// it.
//
// Threads: the GUI thread (pages, the parts finder controller) and the cloud worker
// call it. The library engine's lock covers the tree, the new-package fields and every
// read-change-write of the index (inside it the index's own FileLoader lock is taken);
// signals go out after it is released.
class PfFileHandler : public LibraryHandler
{
    Q_OBJECT
    Q_PROPERTY(int newPackageRangeIndex READ newPackageRangeIndex WRITE setNewPackageRangeIndex)
    Q_PROPERTY(int newPackageProductIndex READ newPackageProductIndex WRITE setNewPackageProductIndex)
    Q_PROPERTY(int newPackageComponentIndex READ newPackageComponentIndex WRITE setNewPackageComponentIndex)
    Q_PROPERTY(PartsFinderSearchEngine *searchEngine READ searchEngine CONSTANT)
public:
    // Created on the first call (thread-safe), destroyed at program exit.
    static PfFileHandler *getInstance();
    explicit PfFileHandler(QObject *parent = nullptr);

    // 0 failed, 1 unchanged (same file source, or a LOCAL token against a stored
    // DOWNLOADED entry, which is kept), 3 written. lastModified is used only for a new
    // index.
    int addOrUpdateToEntries(const QString &key, const PfToken &token, const QString &lastModified);
    // 0 failed, 2 nothing to remove, 3 written. LOCAL and NONE remove; other sources
    // mark the stored entry DELETED and delete its downloaded copy.
    int removeFromEntries(const QString &key, const PfToken &token, const QString &lastModified);
    // With staysOnDisk, an entry whose package it finds still there after the deletion
    // stays listed as it was and its key goes to kept, as does a package being
    // unpacked, left alone (see LibraryIndexEngine::removeAll).
    int removeAll(const QMap<QString, PfToken> &tokens,
                  const std::function<bool(const QString &, const PfToken &)> &staysOnDisk = {},
                  QStringList *kept = nullptr);
    // Adds or updates every token in one write of the index (the cloud sync's
    // registration of a run's packages). Tokens the index cannot hold are left out and
    // their keys appended to refused; a LOCAL token leaves a stored DOWNLOADED entry
    // as it is, and an entry listed with its token's file source stays as it is, as a
    // single addition leaves it, unless listed is Replaced. 0 failed (nothing
    // written), 1 nothing to write, 3 written.
    int addAllToEntries(const QMap<QString, PfToken> &tokens, QStringList *refused, Listed listed = Listed::Kept);
    void removeModel(const PfToken &token);
    void deletePackageFiles(const QString &filePath, const QString &relativeFolder, bool isDownloaded);
    static PfToken tokenFromEntry(const QString &key, const QString &entry);
    // What the user is told when a removal of the token's package left any of its files
    // on disk; empty when nothing of it stayed.
    static QString leftBehindText(const PfToken &token);
    PfToken getPfToken(const QString &key) const;
    void parseJsonAndExtractModel(const QJsonObject &root);
    void appendModel(const QString &key, const PfToken &token);
    void updateFileSourceModel(const PfToken &token);
    void selectPackageByName(const QString &key);
    // The search result while the handler's search is active, else a copy of the tree.
    QList<Range> rangeList() const;
    // A copy of the tree.
    QList<Range> ranges() const;

    int newPackageRangeIndex() const;
    void setNewPackageRangeIndex(int index);
    int newPackageProductIndex() const;
    void setNewPackageProductIndex(int index);
    int newPackageComponentIndex() const;
    void setNewPackageComponentIndex(int index);
    PartsFinderSearchEngine *searchEngine() { return &m_searchEngine; }

public slots:
    void newPackageName(const QString &entryPath);

signals:
    void cloudModelUpdateDone(QList<Range> ranges);
    void triggerPfIndex(int rangeIndex, int productIndex, int componentIndex);
    void pfFileSourceUpdated(PfToken token);

private:
    struct Kind;
    using Engine = LibraryIndexEngine<Kind>;

    PartsFinderSearchEngine m_searchEngine;
    Engine *m_engine;  // owned by the base
};
