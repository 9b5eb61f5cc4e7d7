#pragma once

#include <QDebug>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

#include "LoggerLevel.h"

namespace spdlog { class logger; }

using LogConfiguration = QMap<QString, QString>;
using LogWriteFunction = std::function<void(const std::string &)>;

// A logger backend. Call sites reach it through Logger::instance() and test its
// level before formatting anything (see LogMacros.h).
class ILogger
{
public:
    virtual ~ILogger() = default;
    virtual void initializeLogger(LogConfiguration configuration) = 0;
    virtual QString currentLogFilePath() = 0;
    virtual void shutdown() = 0;
    virtual void setLevel(LoggerLevel::LogLevel level) = 0;
    virtual LoggerLevel::LogLevel getLevel() = 0;
    virtual LogConfiguration defaultLogConfiguration() = 0;
    virtual void deleteOldLogs(const QString &folder, int days, bool useModificationTime,
                               const QString &dateFormat) = 0;
    virtual LogWriteFunction logFunctionForLevel(int level) = 0;
    virtual std::shared_ptr<spdlog::logger> createLogger(LogConfiguration &configuration,
                                                         const QString &filePath) = 0;

    // Writes the arguments' debug texts, unquoted and joined by blanks (with the
    // one trailing blank Qt's stream leaves), at the given level.
    template<typename... Args>
    void logQtMsg(LoggerLevel::LogLevel level, Args &&...args)
    {
        QString message;
        {
            QDebug stream(&message);
            stream.noquote();
            ((stream << std::forward<Args>(args)), ...);
        }
        const std::string bytes = message.toUtf8().toStdString();
        if (auto write = logFunctionForLevel(int(level)))
            write(bytes);
    }
};
