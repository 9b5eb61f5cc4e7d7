/*
 * Runs the start-up of a file logger: it completes the configuration, chooses the file name,
 * deletes old files and only then has the subclass create the spdlog logger. After that, level
 * changes go straight to m_logger, while writes go through the functions kept per level. Until
 * initializeLogger() has run, the level reads as Off and no write function is found.
 */
#include "IRQLogger.h"

#include <QDebug>
#include <QFileInfo>
#include <QStandardPaths>

#include <spdlog/spdlog.h>

#include "EachInstancePolicy.h"
#include "LogFileCleaner.h"
#include "OneDayPolicy.h"
#include "WindowsCrashLogger.h"

IRQLogger::IRQLogger()
    : m_crashLogger(std::make_unique<WindowsCrashLogger>())
    , m_cleaner(std::make_unique<LogFileCleaner>())
{
}

IRQLogger::~IRQLogger()
{
    if (m_logger) {
        // An exception leaving a destructor would end the program, so both handlers stop it here
        // with a warning.
        try {
            shutdown();
        } catch (const std::exception &e) {
            qWarning() << "Failed to shut down logger:" << e.what();
        } catch (...) {
            qWarning() << "Unknown error occurred during logger shutdown";
        }
    }
}

LogConfiguration IRQLogger::defaultLogConfiguration()
{
    return {
        {QStringLiteral("LogStoragePath"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
        {QStringLiteral("LogFileName"), QStringLiteral("/RQLogger/LogFile")},
        {QStringLiteral("LogExtension"), QStringLiteral(".log")},
        {QStringLiteral("LogFileNamePolicy"), QStringLiteral("OneDay")},
        {QStringLiteral("DateTimeFormat"), QStringLiteral("dd_MM_yyyy_HH_mm_ss")},
        {QStringLiteral("AppLogInfo"), QStringLiteral("RQLogger")},
        {QStringLiteral("MaxFileSize"), QStringLiteral("1")},
        {QStringLiteral("MaxFiles"), QStringLiteral("2")},
    };
}

void IRQLogger::mergeWithDefaults(LogConfiguration &configuration)
{
    const LogConfiguration defaults = defaultLogConfiguration();
    // A key that is present wins even when its value is empty, because only the key is tested.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!configuration.contains(it.key()))
            configuration.insert(it.key(), it.value());
}

void IRQLogger::initializeLogger(LogConfiguration configuration)
{
    mergeWithDefaults(configuration);
    QString fileName = configuration.value(QStringLiteral("LogFileName"));
    // The name is joined directly to the storage folder, so "App" must become "/App" to land
    // inside it.
    if (!fileName.startsWith(QLatin1Char('/')))
        configuration.insert(QStringLiteral("LogFileName"), fileName.prepend(QLatin1Char('/')));

    // The match is exact: any other text, "oneday" included, gives one file per run.
    if (configuration.value(QStringLiteral("LogFileNamePolicy")) == QLatin1String("OneDay"))
        m_policy = std::make_unique<OneDayPolicy>();
    else
        m_policy = std::make_unique<EachInstancePolicy>();

    const QString filePath = m_policy->generateFileName(configuration);
    const QString folder = QFileInfo(filePath).absolutePath();
    // "/RQLogger/LogFile" gives the prefix "LogFile_". It must be set before the clean-up below,
    // since an empty prefix would open every .log file in the folder to deletion.
    m_ownFilePrefix = QFileInfo(configuration.value(QStringLiteral("LogFileName"))).fileName()
                      + QLatin1Char('_');
    // The empty format makes the clean-up try both stamp forms. A file stamped 7 days ago stays,
    // one stamped 8 days ago goes.
    deleteOldLogs(folder, 7, false, QString());
    qWarning() << "deleting old files from path" << folder;
    qWarning() << "logFileName:" << filePath;
    qWarning() << "Using policy:" << m_policy->policyName();

    m_logger = createLogger(configuration, filePath);
    m_logger->set_level(spdlog::level::info);
    // Trace is the lowest level, so each written line is flushed at once and is not left in a
    // buffer if the program dies.
    m_logger->flush_on(spdlog::level::trace);

    WindowsCrashLogger::installCrashHandlers(filePath, configuration.value(QStringLiteral("AppLogInfo")));

    m_levelFunctions.clear();
    // Callers receive copies of these functions; the weak pointer keeps such a copy from
    // prolonging the logger's life, and it writes nothing once the logger is gone.
    std::weak_ptr<spdlog::logger> weak = m_logger;
    for (int level = LoggerLevel::Trace; level <= LoggerLevel::Critical; ++level) {
        m_levelFunctions[level] = [weak, level](const std::string &text) {
            if (auto logger = weak.lock())
                logger->log(static_cast<spdlog::level::level_enum>(level), text);
        };
    }
    // Without its own entry, Off would fall back to the Info writer in logFunctionForLevel().
    m_levelFunctions[LoggerLevel::Off] = [](const std::string &) {};
}

void IRQLogger::setLevel(LoggerLevel::LogLevel level)
{
    if (m_logger && level != getLevel())
        m_logger->set_level(static_cast<spdlog::level::level_enum>(level));
}

LoggerLevel::LogLevel IRQLogger::getLevel()
{
    // Reporting Off without a logger lets the level tests at the call sites drop the message.
    return m_logger ? static_cast<LoggerLevel::LogLevel>(m_logger->level()) : LoggerLevel::Off;
}

void IRQLogger::deleteOldLogs(const QString &folder, int days, bool useModificationTime,
                              const QString &dateFormat)
{
    // One pass per stamp form: a name that does not parse in one format is skipped there and left
    // to the other.
    if (dateFormat.isEmpty()) {
        m_cleaner->deleteNDaysOldLogFile(folder, days, useModificationTime, QStringLiteral("dd_MM_yyyy"),
                                         m_ownFilePrefix);
        m_cleaner->deleteNDaysOldLogFile(folder, days, useModificationTime,
                                         QStringLiteral("dd_MM_yyyy_HH_mm_ss"), m_ownFilePrefix);
    } else {
        m_cleaner->deleteNDaysOldLogFile(folder, days, useModificationTime, dateFormat, m_ownFilePrefix);
    }
}

LogWriteFunction IRQLogger::logFunctionForLevel(int level)
{
    // An unknown level such as 42 is written as Info. With an empty map the result is an empty
    // function, so callers must test it before calling.
    auto it = m_levelFunctions.find(level);
    if (it == m_levelFunctions.end())
        it = m_levelFunctions.find(LoggerLevel::Info);
    return it == m_levelFunctions.end() ? LogWriteFunction() : it->second;
}
