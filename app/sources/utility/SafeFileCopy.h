#pragma once

#include <QString>

// Copies a file over a target through a temporary file beside the target that is
// renamed over it only when every byte was written: a failed copy leaves an earlier
// target as it was and no partial file.
class SafeFileCopy
{
public:
    static bool copy(const QString &from, const QString &to, QString *error = nullptr);
};
