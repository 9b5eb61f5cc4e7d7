#pragma once

#include "IRQLogger.h"

// Appends every line to one file.
class BasicLogger : public IRQLogger
{
public:
    QString currentLogFilePath() override;
    std::shared_ptr<spdlog::logger> createLogger(LogConfiguration &configuration,
                                                 const QString &filePath) override;
};
