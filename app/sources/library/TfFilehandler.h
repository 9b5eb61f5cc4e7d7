#pragma once

#include <functional>

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QString>

#include "library/FixToken.h"
#include "library/Series.h"
#include "library/SeriesLibraryHandler.h"

template <typename Kind>
class LibraryIndexEngine;

// The process-wide owner of the fixture-file library (context property
// "TfFilehandler"): the index "FixtureEntries.json" with its fixture files and
// parameter-mapping files, and the series tree built from it ("SYSTEM" first).
//
// Threads: the GUI thread and the cloud worker call it. The library engine's lock
// covers the tree, the new-package fields and every read-change-write of the index
// (inside it the index's own FileLoader lock is taken); signals go out after it is
// released.
class TfFilehandler : public SeriesLibraryHandler
{
    Q_OBJECT
public:
    // Created on the first call (thread-safe), destroyed at program exit.
    static TfFilehandler *getInstance();
    explicit TfFilehandler(QObject *parent = nullptr);

    // With staysOnDisk, an entry whose package it finds still there after the deletion
    // stays listed as it was and its key goes to kept, as does a package being
    // unpacked, left alone (see LibraryIndexEngine::removeAll). Mapping files (".xml"
    // keys) go from the mapping member as removeFromEntry takes them, the same way.
    int removeAll(const QMap<QString, FixToken> &tokens,
                  const std::function<bool(const QString &, const FixToken &)> &staysOnDisk = {},
                  QStringList *kept = nullptr);
    // Adds every token (fixture packages and mapping files alike, keyed as addToEntry
    // is) in one write of the index. Tokens the index cannot hold are left out and their
    // keys appended to refused. 0 failed (nothing written), 1 nothing changed, 3 written.
    int addAllToEntries(const QMap<QString, FixToken> &tokens, QStringList *refused);
    void parseJson(const QJsonObject &root);
    static FixToken tokenFromEntry(const QString &key, const QString &entry);
    static FixToken mappingTokenFromEntry(const QString &entry);
    // A "parametermappingfile" member (of the index or of the cloud's list) without the
    // elements naming the mapping file name (by the name before "|"). Every other
    // element stays as and where it stands, whatever its type: other writers share the
    // member. One text left is returned plain, as a one-file member holds it; none left
    // is null. A member that names the file nowhere comes back as it is.
    static QJsonValue mappingWithout(const QJsonValue &member, const QString &name);
    // The same without the elements naming any of names.
    static QJsonValue mappingWithout(const QJsonValue &member, const QSet<QString> &names);
    FixToken getFixToken(const QString &key) const;
    // Deletes filePath, which must lie in a library folder; with a cloud folder of the
    // form "/" + FixtureBasePath + entry path, also that entry's folder in the
    // library and the parents left empty.
    void deletePackageFiles(const QString &filePath, const QString &cloudFolder, bool downloaded);
    // A copy of the tree.
    QList<Series> seriesList() const;

public slots:
    // 0 failed (also for a key of no known kind), 1 the stored DOWNLOADED entry is
    // kept against a LOCAL one, 3 written.
    int addToEntry(const QString &fname, const FixToken &value);
    // 0 failed, 2 nothing to remove, 3 written.
    int removeFromEntry(const QString &fname, const FixToken &value);
    void appendModel(const QString &key, const FixToken &fixToken);
    void removeModel(const QString &key, const FixToken &fixToken);
    void newPackageName(const QString &text);

private:
    struct Kind;
    using Engine = LibraryIndexEngine<Kind>;

    // Puts accepted entries into the index in one write: 0 failed, 1 nothing changed,
    // 3 written.
    int addEntries(const QMap<QString, FixToken> &accepted);
    // Takes the mapping files of tokens (keyed by their names) out of the index in one
    // write: 0 failed (also when the index has no mapping member), 2 none of them
    // listed, 3 written.
    int removeMappings(const QMap<QString, FixToken> &tokens);

    Engine *m_engine;  // owned by the base
};
