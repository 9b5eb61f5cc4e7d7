#pragma once

#include <QStringList>

#include <memory>

#include "utility/TovrekLogger.h"

// Waits of the application logger; tests pass shorter ones.
struct WindowsLoggerTimings
{
    // The archiver may take this long for the log export before it is killed.
    int archiverTimeoutMs = 180000;
};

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
    // Applies the level, remembers its position and stores it in the settings.
    Q_INVOKABLE void setLoggerLevel(const QString &level);

    QStringList logLevelsList() const { return m_logLevelsList; }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);

    // The folder given to the library as its storage folder; empty before
    // initializeLogging.
    static QString logRoot();

    void setTimings(const WindowsLoggerTimings &timings) { m_timings = timings; }
    // The archiver program to run; empty: the program folder's "7z/7za", else
    // "7za" from the PATH.
    void setArchiverProgram(const QString &program) { m_archiverProgram = program; }

    // Copies a folder tree; the destination must not exist yet.
    static bool copyLogFolder(const QString &source, const QString &destination);
    // Packs the contents of a folder into a ZIP archive with 7-Zip, by argument
    // list, bounded by a time-out, its exit code checked.
    static bool zipFolderWith7za(const QString &program, const QString &sourceFolder,
                                 const QString &archivePath, int timeoutMs);

signals:
    void currentIndexChanged();
    void exportLogSuccess();
    void exportLogFailed();

private:
    WindowsLogger();
    QString archiverProgram() const;
    // The folder the log files are really written to (after a storage fall-back too).
    QString activeLogFolder() const;

    const QStringList m_logLevelsList;
    int m_currentIndex = 1;
    WindowsLoggerTimings m_timings;
    QString m_archiverProgram;
};
