#pragma once

#include <QString>

// Copies one file whole: the copy is written beside the target and renamed over it
// only when every byte arrived, so a failed copy leaves no partial file and an
// earlier target as it was. Streams in blocks; any thread.
class SafeFileCopy
{
public:
    static bool copy(const QString &source, const QString &target);
};
