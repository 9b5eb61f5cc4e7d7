#pragma once

#include <map>
#include <memory>

#include "Interfaces/ICrashLogger.h"
#include "Interfaces/ILogCleanupStrategy.h"
#include "Interfaces/ILogFileNamePolicy.h"
#include "Interfaces/ILogger.h"

// The common half of the spdlog file loggers: configuration, file-name policy,
// clean-up of old files, crash handler and the per-level writers.
class IRQLogger : public ILogger
{
public:
    IRQLogger();
    ~IRQLogger() override;

    void initializeLogger(LogConfiguration configuration) override;
    QString currentLogFilePath() override = 0;
    void shutdown() override {}
    void setLevel(LoggerLevel::LogLevel level) override;
    LoggerLevel::LogLevel getLevel() override;
    LogConfiguration defaultLogConfiguration() override;
    void deleteOldLogs(const QString &folder, int days, bool useModificationTime,
                       const QString &dateFormat) override;
    LogWriteFunction logFunctionForLevel(int level) override;
    std::shared_ptr<spdlog::logger> createLogger(LogConfiguration &configuration,
                                                 const QString &filePath) override = 0;

    void mergeWithDefaults(LogConfiguration &configuration);

protected:
    std::unique_ptr<ICrashLogger> m_crashLogger;
    std::unique_ptr<ILogCleanupStrategy> m_cleaner;
    std::shared_ptr<spdlog::logger> m_logger;
    std::map<int, LogWriteFunction> m_levelFunctions;
    std::unique_ptr<ILogFileNamePolicy> m_policy;
    // Only files named like ours are ever cleaned up.
    QString m_ownFilePrefix;
};
