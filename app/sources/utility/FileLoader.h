#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QString>

// Stateless file functions of the library index files, shared by the library
// handlers and the cloud sync; safe on any thread.
//
// indexLock() hands out one process-wide mutex per index path: every read-change-
// write of an index takes it, so two threads never interleave their rewrites. A
// handler takes its own lock first and the index lock inside it; nothing else is
// locked while an index lock is held.
class FileLoader
{
public:
    // Index files and lists above this size are refused before parsing.
    static constexpr qint64 MaxJsonBytes = 64LL * 1024 * 1024;

    // Reads and parses one JSON file whose top level is an object. False (logged) when
    // the file cannot be opened, is larger than MaxJsonBytes, is not JSON or its top
    // level is not an object; doc is then untouched, except that a parse error makes
    // it the null document.
    static bool loadJsonDocument(const QString &path, QJsonDocument &doc);
    // Writes the whole file, creating its folder first: a temporary file beside it is
    // written, synced and renamed over it. False (logged) when anything fails; the old
    // file then stays as it was.
    static bool writeBufToFile(const QString &path, const QByteArray &bytes);
    // loadJsonDocument's object; false as it is.
    static bool loadJsonObject(const QString &path, QJsonObject &root);
    // writeBufToFile of the object in indented JSON.
    static bool writeJsonObject(const QString &path, const QJsonObject &root);
    // Gives the owner read, write and execute rights on a folder tree (the folder
    // itself, then every entry below it, hidden ones too) before a second delete
    // attempt. Refuses (false) a folder that does not exist or is not strictly inside
    // the data folder; symbolic links are neither changed nor followed.
    static bool clearPermissionsRecursively(const QString &folderPath);
    // The one lock of the index file at path (keyed by its cleaned absolute path).
    static QMutex &indexLock(const QString &path);
    // Up to maxBytes from the device, in a buffer that grows with what the device
    // holds. (QIODevice::read(maxBytes) reserves all of maxBytes first: a 64 MB
    // allocation for every small index read.)
    static QByteArray readAtMost(QIODevice &device, qint64 maxBytes);
};
