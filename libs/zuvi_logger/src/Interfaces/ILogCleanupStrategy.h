#pragma once

#include <QString>

class ILogCleanupStrategy
{
public:
    virtual ~ILogCleanupStrategy() = default;
    // Deletes the log files in folder (not below it) that are more than days calendar days old.
    // When namePrefix is not empty only files whose name begins with it are
    // considered, so that other programs' logs in the same folder are left alone.
    virtual void deleteNDaysOldLogFile(const QString &folder, int days, bool useModificationTime,
                                       const QString &dateFormat,
                                       const QString &namePrefix = QString()) = 0;
};
