#pragma once

#include <QString>

// Deleting a package of a library: its file, its entry folder and the folders left
// empty above it, never the library root. Every path goes through LibraryPaths, so an
// entry path or key from outside data that is refused deletes nothing (logged).
class PackageFiles
{
public:
    // Deletes root + entryPath + "/" + key (entryPath: "/" + nameCount names; with
    // nameCount 0 the key lies directly in the root). With removeFolder, then the
    // entry's folder with everything in it and each parent that is left empty, hidden
    // entries counting as content; a parent is only ever removed when empty.
    static void deletePackage(const QString &root, const QString &entryPath, int nameCount, const QString &key,
                              bool removeFolder);

    // What of a package that deletePackage (with removeFolder) was asked to take is
    // still on disk: its file, or other files in its entry folder. A delete that left
    // either behind must not be told as done. A symbolic link in the package's way (its
    // file or a folder of its path), which deletePackage never follows, leaves the
    // package file there.
    enum class Left { Nothing, PackageFile, OtherFiles };
    static Left leftBehind(const QString &root, const QString &entryPath, int nameCount, const QString &key);
    // What the user is told of a delete that left left behind; empty for Nothing.
    static QString notFullyDeletedText(Left left, const QString &key);
};
