#pragma once

#include <optional>

#include <QJsonObject>
#include <QMutex>
#include <QString>

// One library's index file: its path, its process-wide lock (FileLoader::indexLock)
// and the reads and writes the library engine makes of it. Stateless apart from the
// path; safe on any thread.
class LibraryIndexFile
{
public:
    explicit LibraryIndexFile(const QString &path) : m_path(path) {}

    QString path() const { return m_path; }
    QMutex &lock() const;

    // The index as it is on disk, or an empty object when it is missing or cannot be
    // read. Takes the index lock.
    QJsonObject read() const;
    // The index as it is on disk, for a decision that must not take an unreadable
    // index as one listing nothing: a missing index is empty (true), one that is there
    // but cannot be read gives false. Takes the index lock.
    bool readSound(QJsonObject &index) const;
    // For a read-change-write under lock(): the stored index; with seedList, a missing
    // index is begun as {seedList: {}} and created is set. False (logged) when the file
    // is there but cannot be read, or is missing and nothing may seed it.
    bool loadForChange(QJsonObject &index, const QString &seedList, bool &created) const;
    // Sets "Last-Modified": nullopt keeps the stored text (an empty text when it is not
    // one), an empty time is now (UTC), any other time is written as it is.
    static void stamp(QJsonObject &index, const std::optional<QString> &time);
    // Writes the whole index atomically; false (logged) when that fails, the old file
    // then stays as it was.
    bool write(const QJsonObject &index) const;
    // Why a change of the index cannot be made when the library went from under the
    // program (its folder removed or replaced while it runs), in the user's words
    // without the closing stop: "the library folder <path> is gone" (or "is a file, not
    // a folder") for the data folder or else the index folder, "the library index <path>
    // is gone" when only the index file went; empty when the index is in place. A
    // failed change is told with this before any "cannot be written", which would send
    // the user looking for a rights problem.
    QString absence() const;

private:
    QString m_path;
};
