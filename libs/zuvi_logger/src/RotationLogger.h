#pragma once

#include "IRQLogger.h"

// Rotates the file at "MaxFileSize" MiB, keeping "MaxFiles" older files.
class RotationLogger : public IRQLogger
{
public:
    QString currentLogFilePath() override;
    std::shared_ptr<spdlog::logger> createLogger(LogConfiguration &configuration,
                                                 const QString &filePath) override;
};
