#include "utility/WindowsLogger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>

#include "LogMacros.h"
#include "platform/ProgramDataPath.h"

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
    static std::shared_ptr<WindowsLogger> theLogger(new WindowsLogger);
    return theLogger;
}

WindowsLogger::WindowsLogger()
    : m_logLevelsList({QStringLiteral("Debug"), QStringLiteral("Critical"), QStringLiteral("Off")})
{
}

QString WindowsLogger::logRoot()
{
    return WindowsLoggerDetail::logRoot;
}

void WindowsLogger::initializeLogging(QQmlEngine *engine)
{
    Logger *logger = Logger::instance();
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
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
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

QString WindowsLogger::archiverProgram() const
{
    if (!m_archiverProgram.isEmpty())
        return m_archiverProgram;
    const QString bundled = QCoreApplication::applicationDirPath() + QStringLiteral("/7z/7za");
    if (QFileInfo(bundled).isExecutable())
        return bundled;
    return QStandardPaths::findExecutable(QStringLiteral("7za"));
}

void WindowsLogger::exportLogs(const QString &path)
{
    LOG_INFO("export log path -- >", path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy__HH_mm_ss"));
    const QString copyFolder = path + QStringLiteral("/TovrekLogs__") + stamp;
    const QString archive = copyFolder + QStringLiteral(".zip");

    // An existing folder of that name is not ours to fill or remove.
    if (QFileInfo::exists(copyFolder)) {
        emit exportLogFailed();
        return;
    }
    if (!copyLogFolder(activeLogFolder(), copyFolder)) {
        QDir(copyFolder).removeRecursively();
        emit exportLogFailed();
        return;
    }
    const bool compressed = zipFolderWith7za(archiverProgram(), copyFolder, archive, m_timings.archiverTimeoutMs);
    QDir(copyFolder).removeRecursively();
    if (compressed)
        emit exportLogSuccess();
    else
        emit exportLogFailed();
}

bool WindowsLogger::copyLogFolder(const QString &source, const QString &destination)
{
    const QDir sourceDir(source);
    if (!sourceDir.exists() || QFileInfo::exists(destination))
        return false;
    // Listed before the destination is made, so that a destination inside the
    // source is not copied into itself.
    const QFileInfoList entries = sourceDir.entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    if (!QDir().mkpath(destination))
        return false;
    for (const QFileInfo &entry : entries) {
        const QString target = destination + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!copyLogFolder(entry.absoluteFilePath(), target))
                return false;
        } else if (!QFile::copy(entry.absoluteFilePath(), target)) {
            LOG_ERROR("Failed to copy:", entry.absoluteFilePath());
            return false;
        }
    }
    return true;
}

bool WindowsLogger::zipFolderWith7za(const QString &program, const QString &sourceFolder,
                                     const QString &archivePath, int timeoutMs)
{
    if (program.isEmpty()) {
        LOG_ERROR("Archiver not found: 7za");
        return false;
    }
    const QStringList arguments{QStringLiteral("a"), QStringLiteral("-tzip"), archivePath,
                                sourceFolder + QStringLiteral("/*"), QStringLiteral("-y")};
    LOG_INFO("Compressing folder: ", sourceFolder, "Output ZIP: ", archivePath, "Arguments: ", arguments);
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        LOG_ERROR("Archiver could not be started:", program, process.errorString());
        return false;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        LOG_ERROR("Archiver did not finish in time and was stopped:", program);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        LOG_ERROR("Compression failed. Exit code: ", process.exitCode(), "Error output: ",
                  QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}
