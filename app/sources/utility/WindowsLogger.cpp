/*
 * Sets up the logging library from the stored level and packs the log folder into a ZIP archive on
 * request. An export is checked and marked as running on the calling thread, then copied and
 * packed by a pool thread that works on values handed to it. Its result is queued back to the
 * logger's thread, where the running mark is cleared before success or failure is signalled. An
 * empty failure text stands for success all the way through.
 */
#include "utility/WindowsLogger.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QSettings>

#include "LogMacros.h"
#include "platform/ProgramDataPath.h"
#include "utility/FolderCompressor.h"
#include "utility/StoreIfChanged.h"

namespace WindowsLoggerDetail {
const char *const kBuildVersion = "2.2.2";
const char *const kLevelKey = "Logging/LogLevel";
QString logRoot;

QSettings openSettings()
{
    return QSettings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
}
} // namespace WindowsLoggerDetail

std::shared_ptr<WindowsLogger> WindowsLogger::instance()
{
    // The constructor is private, so std::make_shared could not call it. The language runs this
    // initialisation once even if several threads arrive together.
    static std::shared_ptr<WindowsLogger> theLogger(new WindowsLogger);
    return theLogger;
}

WindowsLogger::WindowsLogger()
    : m_logLevelsList({QStringLiteral("Debug"), QStringLiteral("Critical"), QStringLiteral("Off")})
{
    m_exportPool.setMaxThreadCount(1);
}

WindowsLogger::~WindowsLogger()
{
    // The running task holds this object's pointer and posts its result to it, so it must end
    // while the object still exists. A result still queued after that is dropped with the object,
    // and no outcome is signalled.
    m_exportPool.waitForDone();
}

QString WindowsLogger::logRoot()
{
    return WindowsLoggerDetail::logRoot;
}

void WindowsLogger::initializeLogging(QQmlEngine *engine)
{
    Logger *logger = Logger::instance();
    // A backend that already has a log file is left as it is, so a repeated call neither
    // configures the library again nor rereads the level.
    if (ILogger *backend = logger->backend(); backend && !backend->currentLogFilePath().isEmpty())
        return;

    WindowsLoggerDetail::logRoot = ProgramDataPath::applicationData() + QStringLiteral("/RQLogger");
    const LogConfiguration configuration{
        {QStringLiteral("LogStoragePath"), WindowsLoggerDetail::logRoot},
        {QStringLiteral("LogFileName"), QStringLiteral("/Logs/TovrekLog")},
        {QStringLiteral("MaxFileSize"), QStringLiteral("4")},
        {QStringLiteral("MaxFiles"), QStringLiteral("3")},
        {QStringLiteral("AppLogInfo"), QStringLiteral("TovrekLogger")},
    };
    logger->initialize(1, configuration);

    LOG_INFO("\n\n************* TovrekLogger Initilized *******************");
    LOG_INFO(QStringLiteral("App Build Version : ") + QLatin1String(WindowsLoggerDetail::kBuildVersion));
    LOG_INFO("Production Build: YES");

    const QString stored =
        WindowsLoggerDetail::openSettings().value(QLatin1String(WindowsLoggerDetail::kLevelKey), QString()).toString();
    // The setting holds the level's name, not its position. A missing or unknown name falls back
    // to Critical, for the level and the position alike, and the setting is left unwritten.
    const int position = m_logLevelsList.indexOf(stored);
    if (stored.isEmpty() || position < 0) {
        logger->setLevel(LoggerLevel::Critical);
        m_currentIndex = m_logLevelsList.indexOf(QStringLiteral("Critical"));
    } else {
        logger->setLevel(LoggerLevel::levelFromName(stored));
        m_currentIndex = position;
    }

    qmlRegisterSingletonInstance<Logger>("Logging", 1, 0, "RQLogger", logger);
    qmlRegisterUncreatableMetaObject(LoggerLevel::staticMetaObject, "Logging", 1, 0, "LogLevel",
                                     QStringLiteral("Not creatable as it is an enum type"));
    logger->setQmlEngine(engine);
}

void WindowsLogger::setLoggerLevel(const QString &level)
{
    Logger::instance()->setLevel(LoggerLevel::levelFromName(level));
    setCurrentIndex(m_logLevelsList.indexOf(level));
    WindowsLoggerDetail::openSettings().setValue(QLatin1String(WindowsLoggerDetail::kLevelKey), level);
}

void WindowsLogger::setCurrentIndex(int index)
{
    // Moves only the position; the logger's level and the stored setting change in setLoggerLevel.
    storeIfChanged(this, m_currentIndex, index, &WindowsLogger::currentIndexChanged);
}

void WindowsLogger::folderPicker() {}

QString WindowsLogger::activeLogFolder() const
{
    if (ILogger *backend = Logger::instance()->backend()) {
        const QString file = backend->currentLogFilePath();
        if (!file.isEmpty())
            return QFileInfo(file).absolutePath();
    }
    return WindowsLoggerDetail::logRoot + QStringLiteral("/Logs");
}

void WindowsLogger::exportFailed(const QString &reason)
{
    // The reason can be read only while the signal is being delivered: a directly connected slot
    // finds it, a queued one runs after it was cleared.
    m_exportFailureReason = reason;
    emit exportLogFailed();
    m_exportFailureReason.clear();
}

void WindowsLogger::exportLogs(const QString &path)
{
    LOG_INFO("export log path -- >", path);
    // Only a folder the user chose, named whole: an empty name would put the copy in
    // the root folder, a relative one wherever the program happens to run.
    if (path.isEmpty() || QDir::isRelativePath(path)) {
        LOG_WARN("Log export refused, no absolute folder:", path);
        exportFailed(QStringLiteral("No folder named by its whole path was chosen: \"%1\"").arg(path));
        return;
    }
    // One at a time: the window stays live while an export runs, and a second one
    // started in the same second would take the first one's names.
    if (m_exporting) {
        LOG_WARN("Log export refused, another one is still running:", path);
        exportFailed(QStringLiteral("The log files are still being exported; export them again once that has ended"));
        return;
    }
    m_exporting = true;
    // The folder and the waits are read here, before the worker starts, so that it shares no
    // changing member with this thread.
    const QString logFolder = activeLogFolder();
    const FolderCompressorTimings timings = m_timings;
    m_exportPool.start([this, path, logFolder, timings] {
        const QString failure = writeExport(path, logFolder, timings);
        // Queued to this object's thread, so m_exporting is read and written there and needs no
        // lock.
        QMetaObject::invokeMethod(this, [this, failure] { exportEnded(failure); }, Qt::QueuedConnection);
    });
}

void WindowsLogger::exportEnded(const QString &failure)
{
    // Free before the outcome is told: a page may start the next export on that news.
    m_exporting = false;
    if (failure.isEmpty())
        emit exportLogSuccess();
    else
        exportFailed(failure);
}

QString WindowsLogger::writeExport(const QString &path, const QString &logFolder,
                                   const FolderCompressorTimings &timings)
{
    // The stamp is exact to the second: an export at 14:07:09 gets names ending in "__14_07_09",
    // and another one into the same folder within that second would meet the same names.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy__HH_mm_ss"));
    const QString copyFolder = path + QStringLiteral("/TovrekLogs__") + stamp;
    const QString archive = copyFolder + QStringLiteral(".zip");

    // An existing folder or archive of that name is not ours to fill or replace.
    for (const QString &taken : {copyFolder, archive}) {
        // Checked before anything is created, because the clean-up below removes the whole copy
        // folder and must not take one that was there before.
        if (QFileInfo::exists(taken))
            return QStringLiteral("%1 is there already").arg(QDir::toNativeSeparators(taken));
    }
    FolderCompressor compressor(timings);
    if (!compressor.copyFolder(logFolder, copyFolder)) {
        // A failed copy may have left some files behind. The causes are looked for only after the
        // failure, the source first, so a missing log folder is the one reported when the chosen
        // folder is missing too.
        QDir(copyFolder).removeRecursively();
        if (!QFileInfo(logFolder).isDir())
            return QStringLiteral("The log folder is missing: %1").arg(QDir::toNativeSeparators(logFolder));
        if (!QFileInfo(path).isDir())
            return QStringLiteral("The chosen folder is missing or is not a folder: %1")
                .arg(QDir::toNativeSeparators(path));
        return QStringLiteral("The log files could not be copied into %1").arg(QDir::toNativeSeparators(copyFolder));
    }
    const bool compressed = compressor.compressFolder(copyFolder, archive, QStringLiteral(".zip"));
    // The copy is only the archiver's input, so it goes whether or not packing succeeded; the
    // result was kept first to choose the answer.
    QDir(copyFolder).removeRecursively();
    if (compressed)
        return QString();
    return QStringLiteral("The archive could not be written: %1").arg(QDir::toNativeSeparators(archive));
}
