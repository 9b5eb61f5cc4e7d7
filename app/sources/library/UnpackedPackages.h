#pragma once

#include <QString>
#include <QtGlobal>

// Which library packages the descriptor beside them was unpacked from, in this run of
// the program. A package is unpacked into its own folder and what an unpacking wrote
// stays there; once the package file is replaced (by a damaged file, by another
// version, or by a package without a descriptor) those files are no longer its own.
// A reader that takes the descriptor on disk without unpacking asks current() first.
//
// ImportFileFromLocal records a package whose unpacking wrote its descriptor, stamped
// as the file was before the unpacking began (a file changed meanwhile is not
// recorded), and forgets it when an unpacking begins or fails. A file whose stamp
// changed but whose bytes did not (written again with the same content) is still
// current: a record keeps the file's digest, read once more when the stamp differs.
// Any thread; a leaf lock, never held while a file is read.
class UnpackedPackages
{
public:
    struct Stamp
    {
        qint64 size = -1;
        qint64 modified = -1; // ms since the epoch
        qint64 changed = -1;  // the file's metadata change (a rename over it), ms
        bool operator==(const Stamp &other) const
        {
            return size == other.size && modified == other.modified && changed == other.changed;
        }
    };
    // The package file as it is now; an absent file has no stamp (size -1).
    static Stamp stampOf(const QString &package);
    static void record(const QString &package, const Stamp &before);
    static void forget(const QString &package);
    // Whether the descriptor beside package was written by an unpacking of the package
    // file as it is now (its bytes are read again only when its stamp changed).
    static bool current(const QString &package);
    // Where an unpacking puts the package's descriptor: beside it, under its name with
    // ".xml" in place of its extension.
    static QString descriptorOf(const QString &package);
};
