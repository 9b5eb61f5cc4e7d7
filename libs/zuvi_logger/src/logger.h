#pragma once

#include <QMap>
#include <QQmlEngine>
#include <QString>

#include <memory>

#include "Interfaces/ILogger.h"
#include "Interfaces/ILoggerUtils.h"
#include "QtLogsMsg.h"

// The one process-wide logging facade. Unconfigured until initialize(); all
// logging before that is dropped.
class Logger : public QtLogsMsg
{
    Q_OBJECT
    Q_PROPERTY(LoggerLevel::LogLevel Level READ getLevel WRITE setLevel NOTIFY LogLevelChanged)
public:
    static Logger *instance();

    // Configures the library once: 0 basic file logger, 1 rotating file logger.
    void initialize(int loggerType, const LogConfiguration &configuration);
    LoggerLevel::LogLevel getLevel() const;
    void setLevel(LoggerLevel::LogLevel level);
    void setQmlEngine(QQmlEngine *engine);

    // The configuration in force (after the storage check), for callers that need
    // to know where the files really go.
    LogConfiguration configuration() const { return m_configuration; }
    bool isInitialized() const { return m_initialized; }

    static LogConfiguration loadDefaultConfiguration();

    ~Logger() override;

signals:
    void LogLevelChanged(LoggerLevel::LogLevel level);
    void storagePermRequestCompleted();

private slots:
    void onLogLevelChanged(LoggerLevel::LogLevel level);

private:
    Logger();
    void createLoggerInstance();

    std::shared_ptr<ILogger> m_createdBackend;
    std::shared_ptr<ILoggerUtils> m_storageUtils;
    int m_loggerType = 1;
    LogConfiguration m_configuration;
    bool m_initialized = false;
};

// The backend factory: 0 BasicLogger, 1 RotationLogger; anything else throws.
std::shared_ptr<ILogger> createLoggerByType(int loggerType);
