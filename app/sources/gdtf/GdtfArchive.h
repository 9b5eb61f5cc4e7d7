#pragma once

#include <QString>

#include "gdtf/GdtfLimits.h"

class GdtfArchiveStamp;

// Unpacks one ".gdtf" archive (a zip file) into its own folder below the GDTF
// "Converted" folder, reading it in process. Archives come from the user and from
// the cloud, so every entry is treated as hostile: names that climb out, absolute
// names, drive letters, backslashes and NUL bytes, symbolic links, encrypted entries,
// entries whose data lie inside each other and entries whose CRC does not match are
// refused, and sizes are bounded while inflating (`GdtfLimits`), the total also by the
// archive's own size: an archive that declares more than it may inflate to is refused
// before anything is written, one that inflates to more as soon as it passes that.
//
// The archive is unpacked into a hidden temporary sibling of the target folder,
// which is renamed into place only when every entry was written; a refused or
// damaged archive leaves nothing behind and an earlier good copy of the target as
// it was. Stateless; safe to call from any thread (one call per archive at a time).
class GdtfArchive
{
public:
    struct Result
    {
        bool ok = false;
        QString folder;  // the converted folder, set when ok
        QString error;   // why the archive was refused, empty when ok
    };

    // Unpacks archivePath into convertedFolder + "/" + folderName(file name). A stamp
    // given is written into the unpacked folder before it is moved into place, so that
    // no end of the program can leave the folder in place without it; an archive whose
    // stamp cannot be written is refused.
    static Result unpack(const QString &archivePath, const QString &convertedFolder,
                         const GdtfLimits &limits = {}, const GdtfArchiveStamp *stamp = nullptr);

    // The converted folder's name for an archive file name (GdtfArchiveStamp's rule,
    // which the library's start-up sweep shares).
    static QString folderName(const QString &archiveFileName);

    // The relative path an entry name stands for, its parts joined by "/"; empty when
    // the name is refused: a drive prefix such as "C:", or any part that is not a
    // plain name for the library path resolver (empty, also from a leading "/", "."
    // or "..", a backslash, a NUL byte). A trailing "/" (a folder entry) is dropped.
    // Each written entry is also checked to lie strictly inside the unpack folder.
    static QString safeEntryPath(const QByteArray &entryName);
};
