#pragma once

#include <QString>

// The six entry points through which the QML pages log.
class IQtLogsMsg
{
public:
    virtual ~IQtLogsMsg() = default;
    virtual void qmlTrace(const QString &message) = 0;
    virtual void qmlDebug(const QString &message) = 0;
    virtual void qmlInfo(const QString &message) = 0;
    virtual void qmlWarn(const QString &message) = 0;
    virtual void qmlError(const QString &message) = 0;
    virtual void qmlCritical(const QString &message) = 0;
};
