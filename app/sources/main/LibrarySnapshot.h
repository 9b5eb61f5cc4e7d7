#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The library snapshot: the cloud index files, the downloaded packages and the shared
// GDTF files of the data folder as one package-container file, and its way back.
//
// Both directions stage in a fresh temporary folder below the data folder's
// "Uncompress" folder, never beside the snapshot file. An export writes the snapshot
// through a save file, so a failed export leaves no file (and an earlier file of that
// name untouched). An import first checks the file (every record below one of the
// five sub-trees, declared sizes within the free space), unpacks it whole, builds
// every new sub-tree beside the old one and only then swaps them in; any failure
// before the swap leaves the library as it was. The packages made or imported here
// ("Package") are not part of a snapshot, and their index entries stay listed for as
// long as the packages are here: the swap keeps them (also one an import writes while
// the snapshot import runs) and leaves out those the snapshot brings without the
// package. When this machine's index of a library cannot be read while such packages
// lie in that library, their entries cannot be kept: the import is refused.
//
// Runs on whatever thread calls it (the controller's pool tasks); progress goes
// through the callback. Not re-entrant for one data folder: the controller lets one
// snapshot task run at a time.
class StoppableFileCopy;

class LibrarySnapshot
{
public:
    using Progress = std::function<void(const QString &text, int count, int total)>;

    struct Step
    {
        const char *subTree;      // below the data folder
        const char *filters;      // ";"-separated wildcard patterns
        const char *exportText;
        const char *importText;
        QStringList filterList() const;
    };
    static const std::array<Step, 5> &steps();

    // The snapshot file's extension.
    static QString extension();

    struct Outcome
    {
        bool ok = false;
        QString error; // for the user, empty when ok
    };

    explicit LibrarySnapshot(Progress progress);

    // Copies the files below sourceRoot whose names match one of the filters (no
    // case) into the same relative folders below destFolder, after removing
    // destFolder. destFolder must lie strictly inside the data folder. Symbolic links
    // are neither followed nor copied. Progress (text, i, n) before each copy and
    // (text, n, n) at the end. False when a folder cannot be made or a copy fails
    // (the walk goes on after a failed copy).
    // How a step puts a file in place: a copy, a hard link (export staging: the
    // library's files are only read through it) or a rename (import: the staging
    // folder is thrown away afterwards). A link or rename that fails falls back to a
    // copy.
    enum class Transfer { Copy, Link, Move };
    bool copyFilteredFiles(const QString &sourceRoot, const QString &destFolder, const QStringList &filters,
                           const QString &text, Transfer transfer = Transfer::Copy);

    // snapshotPath: a local path; the extension is added when it is missing. The
    // snapshot is packed in the work folder and copied beside its target by copy (one
    // of its own when absent), which another thread may stop: nothing of it is then
    // left there, and the file the user had under that name stays.
    Outcome exportTo(const QString &snapshotPath, StoppableFileCopy *copy = nullptr);
    Outcome importFrom(const QString &snapshotPath);

    // Settles an import whose process ended before it finished: while any new sub-tree
    // still waits beside its live one the swap was not complete, so every sub-tree
    // already swapped gets its old tree back and the new ones are dropped (the library
    // is as before the import); once every new sub-tree is in, the old ones left are
    // removed. Run at start before the library is read, and before each import.
    static void settleInterruptedImport();

    // What a header pass over a snapshot file finds without inflating anything.
    struct Survey
    {
        bool ok = false;
        QString error;
        int records = 0;
        quint64 declaredBytes = 0;
    };
    // Every record must lie below one of the five sub-trees (no "." or ".." part),
    // the file must end on a record boundary, and there must be at least one record.
    static Survey survey(const QString &snapshotPath);

    // Free bytes on the data folder's filesystem (tests replace it).
    std::function<quint64()> freeBytes;
    // Called during an import's swap after each sub-tree (as Step::subTree) is swapped in;
    // empty in the program (tests change the disk there).
    std::function<void(const QString &subTree)> partSwapped;

private:
    Progress m_progress;
};
