#pragma once

#include "Interfaces/ILoggerUtils.h"

// Picks a writable folder for the log files.
class LoggerUtils : public ILoggerUtils
{
public:
    QString getLogStorageLocation(const QString &path) override;
    QString getSystemInfo() override;
};
