#pragma once

#include <QString>
#include <QStringList>

#include "utility/Enums.h"

// The one resolver of library paths. Every path built from outside data (index
// entries, cloud lists, package descriptors, archive entries, names a fixture
// reports or a user types) goes through it: a name is refused when it is empty, "."
// or "..", or holds "/", "\\" or NUL; a result is refused unless it lies strictly
// inside its root without passing a symbolic link. A refusal is logged and gives an
// empty path, so nothing is read, written or deleted.
//
// The folders are taken from the "ProgramData" environment value at every call.
class LibraryPaths
{
public:
    enum class Library { Firmware, Fixture, PartsFinder };

    // "ProgramData" + "/Tovrek/Orbanis"
    static QString dataFolder();
    // dataFolder() + "/cloud": the folder of the three index files.
    static QString indexFolder();
    // "FirmwareEntries.json", "FixtureEntries.json" or "PartsFinderEntries.json" in indexFolder().
    static QString indexFile(Library library);
    // "Tovrek_Firmwares", "Tovrek_Fixtures" or "Tovrek_PartsFinders".
    static QString libraryFolderName(Library library);
    // dataFolder() + "/" + folder name: packages downloaded from the cloud.
    static QString downloadedRoot(Library library);
    // dataFolder() + "/Package/" + folder name: packages made or imported here.
    static QString localRoot(Library library);
    // localRoot for LOCAL, downloadedRoot for every other source (removals of CLOUD,
    // DELETED and NONE tokens act on the downloaded copy).
    static QString rootFor(Library library, Enums::FileSource source);

    // The longest name in UTF-8 bytes: the file system's 255 less the 7 bytes of the
    // suffix of the temporary file an atomic write makes beside it.
    static constexpr int MaxNameBytes = 255 - 7;

    // A plain file or folder name: not empty, not "." or "..", no "/", "\\" or NUL, and
    // at most MaxNameBytes bytes in UTF-8.
    static bool isPlainName(const QString &name);
    // The names of an entry path made of "/" followed by nameCount plain names joined
    // by "/"; an empty list when the path is not of that form.
    static QStringList entryNames(const QString &entryPath, int nameCount);
    // root + entryPath, and + "/" + key when key is not empty; with nameCount 0 the
    // entry path must be empty and the key names a file directly in the root. The root must exist;
    // the result is built on the root's canonical path. Empty (and logged) when the
    // path or the key is refused or an existing part below the root is a symbolic link.
    static QString resolve(const QString &root, const QString &entryPath, int nameCount,
                           const QString &key = QString());
    // Whether path lies strictly inside root (both existing or not below the root)
    // and no existing part of it below the root is a symbolic link.
    static bool isStrictlyInside(const QString &root, const QString &path);
};
