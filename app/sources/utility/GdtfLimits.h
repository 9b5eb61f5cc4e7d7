#pragma once

#include <QtGlobal>

// Bounds for reading an untrusted GDTF archive and its description. The archive
// sizes are counted while inflating, never taken from the archive's own headers.
struct GdtfLimits
{
    // Entries (files and folders) one archive may hold.
    qint64 maxEntries = 4096;
    // Bytes any one entry may inflate to.
    qint64 maxEntryBytes = qint64(256) * 1024 * 1024;
    // Bytes all entries together may inflate to.
    qint64 maxTotalBytes = qint64(1024) * 1024 * 1024;
    // Bytes "description.xml" may have, in the archive and when it is read.
    qint64 maxDescriptionBytes = qint64(64) * 1024 * 1024;
};
