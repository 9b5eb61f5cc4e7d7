#pragma once

#include <QStringList>

#include <memory>

#include "utility/FolderCompressorTimings.h"
#include "utility/TovrekLogger.h"

// Configures the logging library at start-up from the program's own settings,
// keeps the user's level choice and exports the log folder as a ZIP archive.
class WindowsLogger : public TovrekLogger
{
    Q_OBJECT
    Q_PROPERTY(QStringList logLevelsList READ logLevelsList CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
public:
    static std::shared_ptr<WindowsLogger> instance();

    void initializeLogging(QQmlEngine *engine) override;
    Q_INVOKABLE void folderPicker() override;
    Q_INVOKABLE void exportLogs(const QString &path) override;
    Q_INVOKABLE QString exportFailureReason() const override { return m_exportFailureReason; }
    // Applies the level, remembers its position and stores it in the settings.
    Q_INVOKABLE void setLoggerLevel(const QString &level);

    QStringList logLevelsList() const { return m_logLevelsList; }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);

    // The folder given to the library as its storage folder; empty before
    // initializeLogging.
    static QString logRoot();

    // The archiver's waits for the log export; tests pass shorter ones.
    void setTimings(const FolderCompressorTimings &timings) { m_timings = timings; }

signals:
    void currentIndexChanged();
    void exportLogSuccess();
    void exportLogFailed();

private:
    WindowsLogger();
    // The folder the log files are really written to (after a storage fall-back too).
    QString activeLogFolder() const;
    // Signals the export's failure with its reason.
    void exportFailed(const QString &reason);

    const QStringList m_logLevelsList;
    int m_currentIndex = 1;
    FolderCompressorTimings m_timings;
    QString m_exportFailureReason;
};
