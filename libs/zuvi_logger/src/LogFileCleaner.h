#pragma once

#include <QDateTime>

#include "Interfaces/ILogCleanupStrategy.h"

// Deletes log files older than a number of calendar days, dated by their name
// (or by their modification time): regular files directly in the folder only.
class LogFileCleaner : public ILogCleanupStrategy
{
public:
    void deleteNDaysOldLogFile(const QString &folder, int days, bool useModificationTime,
                               const QString &dateFormat, const QString &namePrefix = QString()) override;
    static QDateTime extractDateTimeFromFilename(const QString &fileName, const QString &dateFormat);
};
