#pragma once

#include <array>

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QMutex>
#include <QString>

#include "library/LibraryIndexFile.h"
#include "library/TreePosition.h"
#include "utility/LibraryPaths.h"

// The part of a library engine that does not depend on its tokens or tree: the index
// file, the lock over the tree and the new package's names and position, and the calls
// a library handler's shared members make whatever its library (see
// LibraryIndexEngine, which implements the rest).
//
// Threads: every call may come from any thread; m_mutex covers the tree and the new
// package's names and position, and an index read-change-write takes the index lock
// inside it.
class LibraryIndexEngineBase
{
public:
    // Index operation results.
    enum Result { Failed = 0, Unchanged = 1, NothingToRemove = 2, Written = 3 };
    // What an addition of many entries does with an entry listed already with its
    // token's file source: Kept as it is, as adding that entry alone keeps it (a sync
    // registering what it downloaded), or Replaced (an import the user chose to put
    // in place of the package of that name, which stays listed until then).
    enum class Listed { Kept, Replaced };

    using Position = TreePosition;

    virtual ~LibraryIndexEngineBase();

    // The object with members set (added, or replaced where it has them), built in one
    // merged pass: a JSON object keeps its members in one sorted array, and inserting
    // thousands one by one moved the members after each of them every time. Also the
    // cloud sync's, for the GDTF index it keeps itself.
    static QJsonObject withMembers(const QJsonObject &object, const QMap<QString, QJsonValue> &members);

    QString indexPath() const { return m_file.path(); }
    QJsonObject readIndex() const { return m_file.read(); }
    // False when the index is there but cannot be read (see LibraryIndexFile::readSound).
    bool indexReadable() const
    {
        QJsonObject index;
        return m_file.readSound(index);
    }

    // Rereads the index into the tree and announces it; nothing when the file cannot
    // be opened.
    virtual void reload() = 0;

    // The names of the package the administrator is making, then its position.
    void setNewPackageNames(const QString &top, const QString &middle, const QString &leaf);
    // Finds the new package's names in the tree and announces the position.
    virtual void locateNewPackage() = 0;
    int newPackage(int Position::*level) const;
    void setNewPackage(int Position::*level, int index);

    // Whether the tree was read from the index at least once.
    bool loaded() const;

protected:
    using Names = std::array<QString, 3>;

    explicit LibraryIndexEngineBase(LibraryPaths::Library library);

    LibraryIndexFile m_file;
    mutable QMutex m_mutex;
    bool m_loaded = false;
    bool m_settled = false;  // the first reload settled what imports left unsettled
    Names m_newNames;
    Position m_newPackage;
};
