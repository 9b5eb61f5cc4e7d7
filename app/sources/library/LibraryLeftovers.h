#pragma once

#include <QString>
#include <QStringList>

// What an interrupted write of this program leaves in its library folders, and the
// sweep that removes it at start-up, before anything writes there again:
//   - a package packed beside its place: "<package>.part", and the packer's own
//     "<package>.part.<8 hex digits>.part";
//   - a save-file temporary beside a file the program writes (a package, a GDTF
//     archive, a mapping file, an index): "<file>.<6 letters or digits>";
//   - a GDTF unpack's working and set-aside folders in the converted folder:
//     ".<folder>.unpack-<6 letters or digits>" and ".<folder>.old-<6 letters or digits>",
//     and a converted folder taken out of the listing to be deleted: ".<folder>.removed".
//     A set-aside folder holds the whole folder the unpack was replacing: when no
//     "<folder>" stands in its place (the end came between moving the one aside and
//     moving the new one in), or one without its archive stamp (an unpack that ended
//     before the stamp was written, which cannot be told apart from an older archive's),
//     it goes back there rather than away.
// Only names of exactly these forms are touched, never anything else in those folders.
// - a package the cloud sync stored in its downloaded folder but had not yet recorded
//   in the index when the program ended (the sync records the packages of a library
//   together, after they have landed): a file of the library's package form
//   ("<names of the entry path>/<key><package suffix>" below the downloaded folder)
//   that the index does not list at that place, or lists as still in the cloud or as
//   the user's local package (whose file lies in the local folder). It is
//   a copy of a blob the cloud still holds, and the next sync fetches it again. A
//   library whose index file is absent or holds no list keeps its downloaded folder
//   as it is: nothing there can be told to be unlisted.
// - a GDTF archive the cloud sync put in its "Share" folder but had not yet recorded in
//   the GDTF index (the sync records the archives of the list together, after each was
//   unpacked): a "Share" archive the index does not list, or lists as still in the
//   cloud, with the converted folder stamped as unpacked from it, or without a stamp
//   when no archive of the user has that folder's name. The next sync fetches
//   and unpacks it again. As above, an index that is absent or holds no list keeps the
//   folder as it is.
// A library whose index file is there but cannot be read is left as it is: what it
// holds cannot be told apart from what it lists.
//
// A GDTF archive the cloud sync was replacing, kept aside as "<archive>.kept", is
// settled whatever the index says, as the sync's replacement guarantees: the kept copy
// is whole (it is copied aside before the new archive is put in place), and it is
// removed as soon as the new archive has been unpacked whole. A kept copy found here
// thus goes back in place when the archive is missing or was never unpacked whole
// (the new one is fetched again by a later run); it is removed only when the converted
// folder was unpacked from the archive now in place (the end came between the two).
//
// Threads: the caller's; nothing else may write the library folders meanwhile.
class LibraryLeftovers
{
public:
    struct Outcome
    {
        QStringList removed;       // paths
        QStringList notRemoved;    // paths that could not be removed
        QStringList indexUnreadable;  // index files whose libraries were left alone
        QStringList restored;      // archives whose kept copy, and folders whose set-aside
                                   // copy, was put back in place
    };

    // Sweeps the firmware, fixture-file, parts-finder and GDTF folders of the data
    // folder and the index folder.
    static Outcome sweep();

    // Whether a file name has one of the leftover forms above.
    static bool isLeftoverFile(const QString &name);
    // Whether a folder name in the converted GDTF folder is an unpack's leftover.
    static bool isLeftoverGdtfFolder(const QString &name);
    // The name the cloud sync gives an archive it keeps aside while replacing it.
    static QString keptArchive(const QString &archive) { return archive + QStringLiteral(".kept"); }
};
