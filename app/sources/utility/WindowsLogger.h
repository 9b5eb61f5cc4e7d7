#pragma once

#include <QStringList>
#include <QThreadPool>

#include <memory>

#include "utility/FolderCompressorTimings.h"
#include "utility/TovrekLogger.h"

// Configures the logging library at start-up from the program's own settings,
// keeps the user's level choice and exports the log folder as a ZIP archive. The
// export copies and packs on a worker of its own: the folder chosen may be on a slow
// stick and the archiver may take its whole wait, and the window stays live meanwhile.
// Its outcome comes back on the logger's thread.
class WindowsLogger : public TovrekLogger
{
    Q_OBJECT
    Q_PROPERTY(QStringList logLevelsList READ logLevelsList CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
public:
    static std::shared_ptr<WindowsLogger> instance();
    // Waits for an export still running: its worker reports to this object.
    ~WindowsLogger() override;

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

    // The archiver's waits for the log export; tests pass shorter ones. An export
    // takes the waits set when it starts.
    void setTimings(const FolderCompressorTimings &timings) { m_timings = timings; }
    // Whether an export is still copying or packing, until its outcome has been
    // signalled (asked on the logger's thread).
    bool exportRunning() const { return m_exporting; }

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
    // The export's copy and archive, on the worker: empty when it succeeded, else why
    // it failed. Nothing of a failed export is left in the chosen folder.
    static QString writeExport(const QString &path, const QString &logFolder, const FolderCompressorTimings &timings);
    void exportEnded(const QString &failure);

    const QStringList m_logLevelsList;
    int m_currentIndex = 1;
    FolderCompressorTimings m_timings;
    QString m_exportFailureReason;
    bool m_exporting = false;
    QThreadPool m_exportPool;
};
