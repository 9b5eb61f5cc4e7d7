/*
 * Interface for choosing a log folder and describing the system as text.
 */
#pragma once

#include <QString>

class ILoggerUtils
{
public:
    virtual QString getLogStorageLocation(const QString &path) = 0;
    virtual QString getSystemInfo() = 0;
    virtual ~ILoggerUtils() = default;
};
