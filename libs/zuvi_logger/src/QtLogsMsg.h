/*
 * Offers logging to QML: the invokable methods hand their text to logAt() with a fixed level, and
 * the backend comes from QtBackendLogs.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include "Interfaces/IQtLogsMsg.h"
#include "QtBackendLogs.h"

// The QML side of the facade: six invokable entry points that log a text unchanged.
class QtLogsMsg : public QObject, public IQtLogsMsg, public QtBackendLogs
{
    Q_OBJECT
public:
    explicit QtLogsMsg(QObject *parent = nullptr);

    Q_INVOKABLE void qmlTrace(const QString &message) override;
    Q_INVOKABLE void qmlDebug(const QString &message) override;
    Q_INVOKABLE void qmlInfo(const QString &message) override;
    Q_INVOKABLE void qmlWarn(const QString &message) override;
    Q_INVOKABLE void qmlError(const QString &message) override;
    Q_INVOKABLE void qmlCritical(const QString &message) override;

protected:
    // Drops the message while no backend is published or when the backend's level is above the
    // given one.
    void logAt(LoggerLevel::LogLevel level, const QString &message);
    // Does not own the engine; a QPointer becomes null when its object is destroyed.
    QPointer<QQmlEngine> m_engine;
};
