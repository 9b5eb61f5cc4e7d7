/*
 * Interface through which the logger gets its file path from the configuration.
 */
#pragma once

#include "Interfaces/ILogger.h"

class ILogFileNamePolicy
{
public:
    virtual ~ILogFileNamePolicy() = default;
    virtual QString generateFileName(const LogConfiguration &configuration) = 0;
    virtual QString policyName() = 0;
};
