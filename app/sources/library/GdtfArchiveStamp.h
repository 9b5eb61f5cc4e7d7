#pragma once

#include <optional>

#include <QString>

// What a converted GDTF folder was unpacked from: the archive's folder and file name,
// and the archive's size and modification time as they were before unpacking (a file
// changed while it was unpacked is thus unpacked again at the next import). It is
// written into the folder only once the unpack has succeeded, so a stamp that matches
// an archive says that this very archive was unpacked whole. A folder without one
// (from an earlier version, or unpacked elsewhere) is current.
class GdtfArchiveStamp
{
public:
    QString sourceFolder;  // absolute
    QString fileName;
    qint64 size = -1;
    qint64 modified = -1;  // ms since the epoch

    // The stamp the archive sourceFolder + "/" + fileName has now.
    static GdtfArchiveStamp of(const QString &sourceFolder, const QString &fileName);
    // The stamp kept in a converted folder; none when absent or unreadable.
    static std::optional<GdtfArchiveStamp> read(const QString &folder);
    bool write(const QString &folder) const;

    bool sameContent(const GdtfArchiveStamp &other) const { return size == other.size && modified == other.modified; }
    // The converted folder's name for an archive file name: the name without its
    // final ".gdtf" (any letter case), so "Maker@Fixture@1.2.gdtf" and
    // "Maker@Fixture@1.3.gdtf" get folders of their own. Empty for a name that does
    // not end in ".gdtf" or that would not be a plain folder name.
    static QString convertedFolderName(const QString &archiveFileName);
    // Whether folder holds the unpacked content of the archive as it is now.
    static bool unpackedFrom(const QString &folder, const QString &sourceFolder, const QString &fileName);
};
