#pragma once

#include <QString>
#include <QStringList>

class FolderCompressor;
class StoppableFileCopy;

// The file work behind the firmware page's exports: export sub-folders, the
// already-extracted test, durable copies and zip banks extracted only when safe.
// Stateless; callable from any thread (each call brings its own archiver object).
class PackageExport
{
public:
    // The grandparent and parent folder names of a file, joined by one blank ("F 2.1"
    // for ".../F/2.1/fw.MU3").
    static QString exportSubFolder(const QString &filePath);

    // Every file and folder below folderPath (symbolic links not followed), relative
    // to it, in the walk's order; empty when the folder does not exist.
    static QStringList getFolderContents(const QString &folderPath);

    // Whether every entry of the archive is already in the folder: false when the
    // folder holds fewer entries than the archive or both are empty.
    static bool isArchiveExtracted(FolderCompressor &compressor, const QString &archivePath, const QString &folder);

    // The refusal told to the user when an export of name meets the link `link` (see
    // PathLinks::linkOnTheWay).
    static QString linkRefusal(const QString &name, const QString &link);

    // Copies source to target through a hidden file beside the target, renamed over it
    // when whole, so a failed copy leaves no partial file and an earlier target whole;
    // then the target's filesystem is flushed, so that success means the bytes reached
    // the stick. A target that is a symbolic link is refused (see PathLinks). copy: the
    // copy object another thread may stop (a close cutting the export off); absent,
    // one of its own.
    static bool copyDurably(const QString &source, const QString &target, StoppableFileCopy *copy = nullptr);

    // Extracts a zip archive into folder (overwriting) only when its listing has no
    // absolute path, no ".." part and no symbolic link, states the size of every file,
    // declares no more than the compressor's total inflated bytes and fits in the free
    // space beside folder; then flushes the filesystem. The archive is unpacked beside
    // folder first and moved in only when whole: one that breaks off, or that unpacks to
    // more than its listing declared (it is stopped then), leaves folder as it was (not
    // even made when it was not there). A symbolic link at folder or at any name the
    // archive writes below it is refused, and nothing is written. On failure refusal
    // holds the reason for the user.
    static bool extractSafely(FolderCompressor &compressor, const QString &archivePath, const QString &folder,
                              QString *refusal = nullptr);
    // Moves every file and folder below from into the same place below to, each file
    // replacing its earlier copy; nothing moves when a file would land on a folder or a
    // folder on a file, or when a symbolic link stands in one's place below to (then
    // link holds its path). A file that cannot be put in place (or whose earlier copy
    // cannot be set aside) moves back what was moved: the earlier files return, the new
    // ones and the folders made go. What could not be put back is named in notPutBack,
    // relative to to.
    static bool moveTreeInto(const QString &from, const QString &to, QString *link = nullptr,
                             QStringList *notPutBack = nullptr);
    // Whether an entry name may be extracted: relative, no ".." part, no drive prefix.
    static bool isSafeEntryName(const QString &name);

    // Read-me files are shown up to this size each; longer ones are cut with a note.
    static constexpr qint64 ReadMeLimit = 1024 * 1024;
    static QString readMeCutNote();
    // The text of one read-me file, cut at ReadMeLimit; error holds the reason when
    // it cannot be read (then the result is empty).
    static QString readReadMe(const QString &path, QString *error);
};
