#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;

// The application's side of the logging library as the QML pages see it: the
// current level, the hidden logging menu's flag, level changes and the export.
class TovrekLogger : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString loggerLevel READ loggerLevel NOTIFY loggerLevelChanged)
    Q_PROPERTY(bool logEnabled READ logEnabled WRITE setLogEnabled NOTIFY logEnabledChanged)
public:
    explicit TovrekLogger(QObject *parent = nullptr);

    virtual void initializeLogging(QQmlEngine *engine) = 0;
    Q_INVOKABLE virtual void folderPicker() = 0;
    Q_INVOKABLE virtual void exportLogs(const QString &path) = 0;
    // Why the export being reported as failed failed (what is missing, what could
    // not be written), for the popup to name: set only while that failure is
    // signalled, empty otherwise (a folder choice the user cancelled has none).
    Q_INVOKABLE virtual QString exportFailureReason() const = 0;

    // Applies a level by its name; nothing is stored.
    Q_INVOKABLE void setLoggerLevel(const QString &level);

    QString loggerLevel() const;
    bool logEnabled() const { return m_logEnabled; }
    void setLogEnabled(bool enabled);
    // Called when the last window closes: the Off banner is the last line.
    void stopLogging();

signals:
    void loggerLevelChanged();
    void exportStatus(int status);
    void logEnabledChanged();

private:
    bool m_logEnabled = false;
};
