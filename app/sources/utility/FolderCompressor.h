#pragma once

#include <QDataStream>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "utility/FolderCompressorTimings.h"

// Packs a folder tree into one file of the package container format and unpacks
// it again, copies folder trees, and runs the 7-Zip console archiver to compress,
// extract and list archives. Used by one thread at a time; each archiver command
// runs its own process on the calling thread.
//
// Container format: records back to back until the end of the file, no header,
// no count. A record is the path as a data-stream text (32-bit big-endian byte
// count, UTF-16 big-endian, beginning with "/") followed by the body as a
// data-stream byte array holding the qCompress form (32-bit big-endian
// uncompressed length, then a zlib stream; an empty file is four zero bytes).
class FolderCompressor : public QObject
{
    Q_OBJECT
public:
    explicit FolderCompressor(QObject *parent = nullptr);
    explicit FolderCompressor(const FolderCompressorTimings &timings, QObject *parent = nullptr);

    bool packFolderToFile(const QString &folderPath, const QString &containerPath);
    // The recursive worker of packFolderToFile: writes the folder's records, sub-
    // folders first, to the attached stream, their paths beginning with prefix.
    bool packEntries(const QString &folderPath, const QString &prefix);
    // Refuses (and reports false for) a record whose path climbs out of the
    // destination, whose declared size no zlib stream of its body can reach, or
    // whose body does not decompress to exactly that size, or that names a file an
    // earlier record named (however spelled); also a truncated file, a package whose
    // records together declare more than the total limit (or, beyond the allowance,
    // more than MaxInflationRatio times the package's size) and one with more records
    // than the record limit. What the records' heads declare (their number, paths and
    // sizes) is checked for the whole package before any record is written, so a
    // package refused for it writes nothing. A refused package leaves none of the files
    // it made. An unpacking that succeeds gives in `made` the files and then the folders
    // it made that were not there before, in an order in which they can be removed one
    // by one (a file it replaced is not one of them).
    bool unpackFileToFolder(const QString &containerPath, const QString &destinationFolder,
                            QStringList *made = nullptr);
    // Bytes all records of one package may inflate to together (the largest real
    // packages hold a few hundred megabytes).
    static constexpr quint64 DefaultMaxTotalInflatedBytes = quint64(2) * 1024 * 1024 * 1024;
    void setMaxTotalInflatedBytes(quint64 bytes) { m_maxTotalInflatedBytes = bytes; }
    quint64 maxTotalInflatedBytes() const { return m_maxTotalInflatedBytes; }
    // Within the total limit, bytes all records may inflate to beyond the allowance,
    // per byte of the package file: zlib packs runs of one byte a thousandfold, so a
    // package of two megabytes could otherwise declare, and have written, two gigabytes.
    // Real packages (firmware images, descriptors, pictures, indexes) pack far less.
    static constexpr quint64 MaxInflationRatio = 100;
    // Bytes any package may inflate to, whatever its size: room for firmware images
    // padded with runs of one byte, which pack far better than the ratio.
    static constexpr quint64 DefaultInflationAllowanceBytes = quint64(256) * 1024 * 1024;
    void setInflationAllowanceBytes(quint64 bytes) { m_inflationAllowanceBytes = bytes; }
    // Free bytes on the filesystem that holds a folder (tests replace it).
    std::function<quint64(const QString &folder)> freeBytes;
    // Records (files) one package may hold. Every record becomes a file, so a package
    // of millions of tiny records would make millions of files. The library snapshot,
    // the largest real package, holds the whole library's files: thousands, not tens
    // of thousands.
    static constexpr qint64 DefaultMaxRecords = 65536;
    void setMaxRecords(qint64 records) { m_maxRecords = records; }
    // Entries one archive (zip or 7z) may list, as many as a package may hold records:
    // an archive may declare millions in a few kilobytes. A longer listing is refused.
    static constexpr qint64 MaxArchiveEntries = DefaultMaxRecords;
    // Bytes of the archiver's output (both channels) one command may give: a listing
    // says a few hundred bytes of each entry, so this holds MaxArchiveEntries entries
    // with room to spare. The output is taken as it comes; a command that passes this
    // is killed and fails.
    static constexpr qint64 MaxOutputBytes = qint64(64) * 1024 * 1024;
    bool copyFolder(const QString &sourceFolder, const QString &destinationFolder);

    // archiveType ".zip" or ".7z"; the output path gets ".zip" unless it ends so. True
    // only once the whole archive is in place and written to its device.
    bool compressFolder(const QString &sourceFolder, const QString &outputPath, const QString &archiveType);
    // True when the archiver ended in time with exit code 0.
    bool extractArchive(const QString &archivePath, const QString &destinationFolder);
    // As extractArchive, into a folder of its own that holds nothing else: the archiver
    // is stopped (and false) as soon as the files below the folder together pass
    // maxBytes, what the archive's listing declared; *outgrew then tells this cause.
    // A gzip trailer or a crafted header may declare a few bytes for gigabytes.
    bool extractArchiveWithin(const QString &archivePath, const QString &destinationFolder, quint64 maxBytes,
                              bool *outgrew);
    // Bytes of the files below a folder (symbolic links not followed).
    static quint64 folderBytes(const QString &folder);
    // The archive's entries; empty when the archiver fails or does not end in time, or
    // when the archive lists more than MaxArchiveEntries entries.
    QStringList listArchive(const QString &archivePath);
    // The entries of the archiver's "-slt" listing text.
    static QStringList parseListOutput(const QString &listing);

    // One entry of an archive listing with its attribute text ("D drwxr-xr-x",
    // " lrwxrwxrwx" for a symbolic link; a tar listing gives the mode alone, as
    // "lrwxrwxrwx") and the link targets a tar listing names.
    struct ArchiveEntry
    {
        QString path;
        QString attributes;
        QString symbolicLinkTarget;
        QString hardLinkTarget;
        // Bytes the entry unpacks to as the listing states them; -1 when it does not.
        qint64 size = -1;
        // The listing's folder flag ("Folder = +").
        bool folder = false;
        bool isFolder() const;
        bool isSymbolicLink() const;
        // A symbolic or a hard link: either makes a name in the folder that stands for
        // another file, which may lie outside it.
        bool isLink() const;
    };
    // The entries with their attributes; ok false when the archiver fails or the archive
    // lists more than MaxArchiveEntries entries.
    QList<ArchiveEntry> listArchiveEntries(const QString &archivePath, bool *ok = nullptr);
    static QList<ArchiveEntry> parseListEntries(const QString &listing);

    // Archiver commands running in the process now, on any thread.
    static int archiverRunsInProgress();
    // Kills every archiver command running in the process (it fails as stopped) and
    // refuses every later one. The program's close calls it once its wait is over:
    // the process ends next, and an archiver left running would go on writing into the
    // work folder beside its target after it, with no one left to remove that folder.
    static void stopArchivers();
    // Lifts the refusal (tests).
    static void resumeArchivers();

    // Application folder + "/7z/7za" when it is there, else "7za" from the PATH;
    // empty when neither exists.
    static QString archiverProgram();
    // The most bytes a zlib stream of the given size can inflate to; a declared
    // size above it can only come from a damaged or crafted record.
    static quint64 maxInflatedSize(quint64 zlibStreamBytes);
    // Longest stored path accepted, in UTF-16 code units.
    static constexpr quint32 MaxPathLength = 32767;
    // Folders a stored path may nest in. Packages and library snapshots keep their files
    // some levels down; a path of thousands of levels had the unpacking note every
    // folder above the file by its whole path, time and memory the square of its length.
    static constexpr int MaxFolderDepth = 64;

private:
    QFile m_file;
    QDataStream m_stream;
    FolderCompressorTimings m_timings;
    quint64 m_maxTotalInflatedBytes = DefaultMaxTotalInflatedBytes;
    quint64 m_inflationAllowanceBytes = DefaultInflationAllowanceBytes;
    qint64 m_maxRecords = DefaultMaxRecords;
};
