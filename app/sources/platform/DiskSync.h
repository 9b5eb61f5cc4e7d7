#pragma once

#include <QString>

// Pushes written data down to the device, so that "copied" means the bytes are on
// the stick and not only in the page cache when the user pulls it out.
class DiskSync
{
public:
    // fsync of the file (or folder) at path; false when it cannot be opened or synced.
    static bool syncPath(const QString &path);
    // syncfs of the filesystem that holds path; false when that fails.
    static bool syncFilesystem(const QString &path);
};
