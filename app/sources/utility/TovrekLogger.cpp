#include "utility/TovrekLogger.h"

#include "logger.h"

TovrekLogger::TovrekLogger(QObject *parent) : QObject(parent) {}

void TovrekLogger::setLoggerLevel(const QString &level)
{
    Logger::instance()->setLevel(LoggerLevel::levelFromName(level));
}

QString TovrekLogger::loggerLevel() const
{
    return LoggerLevel::levelToString(Logger::instance()->getLevel());
}

void TovrekLogger::setLogEnabled(bool enabled)
{
    if (enabled == m_logEnabled)
        return;
    m_logEnabled = enabled;
    emit logEnabledChanged();
}

void TovrekLogger::stopLogging()
{
    Logger::instance()->setLevel(LoggerLevel::levelFromName(QStringLiteral("Off")));
}
