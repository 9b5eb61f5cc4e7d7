/*
 * Passes texts from QML to the active backend after the same level test that LogMacros.h makes for
 * C++ callers.
 */
#include "QtLogsMsg.h"

QtLogsMsg::QtLogsMsg(QObject *parent) : QObject(parent) {}

void QtLogsMsg::logAt(LoggerLevel::LogLevel level, const QString &message)
{
    // Fetched once, so the null test and the calls below use the same pointer.
    ILogger *b = backend();
    if (!b)
        return;
    const auto current = b->getLevel();
    // With the backend at Warn (3), Error (4) is written and Info (2) is dropped.
    if (current <= level && current != LoggerLevel::Off)
        b->logQtMsg(level, message);
}

void QtLogsMsg::qmlTrace(const QString &message) { logAt(LoggerLevel::Trace, message); }
void QtLogsMsg::qmlDebug(const QString &message) { logAt(LoggerLevel::Debug, message); }
void QtLogsMsg::qmlInfo(const QString &message) { logAt(LoggerLevel::Info, message); }
void QtLogsMsg::qmlWarn(const QString &message) { logAt(LoggerLevel::Warn, message); }
void QtLogsMsg::qmlError(const QString &message) { logAt(LoggerLevel::Error, message); }
void QtLogsMsg::qmlCritical(const QString &message) { logAt(LoggerLevel::Critical, message); }
