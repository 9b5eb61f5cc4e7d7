/*
 * Hands level names to the process-wide Logger and asks it for the current level, so no copy of
 * the level is kept here; the one state held is the logEnabled flag.
 */
#include "utility/TovrekLogger.h"

#include "logger.h"
#include "utility/StoreIfChanged.h"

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
    storeIfChanged(this, m_logEnabled, enabled, &TovrekLogger::logEnabledChanged);
}

void TovrekLogger::stopLogging()
{
    Logger::instance()->setLevel(LoggerLevel::levelFromName(QStringLiteral("Off")));
}
