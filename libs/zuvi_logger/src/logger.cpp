/*
 * Sets up the process-wide logging facade and owns the backend that does the writing. initialize()
 * stores the backend type and configuration, then createLoggerInstance() resolves the storage
 * folder, builds the backend and publishes it only once it is ready; a standard exception on the
 * way leaves logging disabled. Level changes pass through setLevel(), whose signal writes a banner
 * line, and QML engine warnings become debug lines. Until m_initialized is set, the level reads as
 * Off.
 */
#include "logger.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlError>
#include <QStandardPaths>

#include <exception>
#include <stdexcept>

#include "BasicLogger.h"
#include "LogMacros.h"
#include "LoggerUtils.h"
#include "RotationLogger.h"

// Q_INIT_RESOURCE must be used outside any namespace.
void zuviLoggerEnsureResources()
{
    Q_INIT_RESOURCE(zuvi_logger);
}

std::shared_ptr<ILogger> createLoggerByType(int loggerType)
{
    switch (loggerType) {
    case 0: return std::make_shared<BasicLogger>();
    case 1: return std::make_shared<RotationLogger>();
    case 2: throw std::runtime_error("Async logger is not implemented yet");
    default: throw std::runtime_error("Unsupported logger type");
    }
}

Logger *Logger::instance()
{
    static std::shared_ptr<Logger> theLogger(new Logger);
    return theLogger.get();
}

// Created during static initialisation so that it exists before any other
// component's static initialiser logs.
namespace LoggerDetail {
Logger *const loggerAtStart = Logger::instance();
}

Logger::Logger()
{
    // The QML script and the default configuration live in this library's
    // resources, which a static library does not register by itself.
    zuviLoggerEnsureResources();
    connect(this, &Logger::LogLevelChanged, this, &Logger::onLogLevelChanged);
    connect(this, &Logger::storagePermRequestCompleted, this, &Logger::createLoggerInstance);
}

Logger::~Logger()
{
    // An exception leaving a destructor ends the program, so whatever the shutdown throws is
    // caught here and only warned about.
    try {
        withdrawBackend();
        if (m_createdBackend)
            m_createdBackend->shutdown();
        m_initialized = false;
        m_configuration.clear();
        m_storageUtils.reset();
        m_createdBackend.reset();
    } catch (const std::exception &e) {
        qWarning() << "Failed to shut down loger:" << e.what();
    } catch (...) {
        qWarning() << "Unknown error occured during logger shutdown";
    }
}

void Logger::initialize(int loggerType, const LogConfiguration &configuration)
{
    m_loggerType = loggerType;
    m_storageUtils = std::make_shared<LoggerUtils>();
    // createLoggerInstance() returns at once while this is set, so without the reset a repeated
    // initialize() would keep the old backend.
    m_initialized = false;
    m_configuration = configuration.isEmpty() ? loadDefaultConfiguration() : configuration;
    createLoggerInstance();
}

LogConfiguration Logger::loadDefaultConfiguration()
{
    zuviLoggerEnsureResources();
    LogConfiguration map;
    QFile file(QStringLiteral(":/configuration.json"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isObject()) {
            const QJsonObject object = doc.object();
            // Values that are not JSON strings become empty text: a MaxFileSize written as the
            // number 5 would reach RotationLogger empty and be read as 0, so numbers must stand in
            // quotes.
            for (auto it = object.begin(); it != object.end(); ++it)
                map.insert(it.key(), it.value().isString() ? it.value().toString() : QString());
        }
    }
    map.insert(QStringLiteral("LogStoragePath"),
               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return map;
}

void Logger::createLoggerInstance()
{
    if (m_initialized)
        return;
    // A file that cannot be opened or a logger name already taken must not stop
    // the program: it runs on without file logging.
    try {
        m_createdBackend = createLoggerByType(m_loggerType);
        // The checked folder replaces the requested one before initializeLogger() receives the
        // map.
        m_configuration.insert(
            QStringLiteral("LogStoragePath"),
            m_storageUtils->getLogStorageLocation(m_configuration.value(QStringLiteral("LogStoragePath"))));
        if (m_createdBackend) {
            m_createdBackend->initializeLogger(m_configuration);
            m_initialized = true;
            publishBackend(m_createdBackend);
        }
    } catch (const std::exception &e) {
        qWarning() << "Logging is disabled, the file logger could not be created:" << e.what();
        // A failed configuration leaves the facade unconfigured, not half way.
        withdrawBackend();
        m_createdBackend.reset();
        m_initialized = false;
    }
}

LoggerLevel::LogLevel Logger::getLevel() const
{
    return m_createdBackend && m_initialized ? m_createdBackend->getLevel() : LoggerLevel::Off;
}

void Logger::setLevel(LoggerLevel::LogLevel level)
{
    if (!m_createdBackend || !m_initialized || level == m_createdBackend->getLevel())
        return;
    // The banner for Off has to go out while the backend still writes; the one the signal below
    // asks for comes too late and is dropped. For other levels the signal alone writes it, after
    // the new level is in force, so that leaving Off is recorded too.
    if (level == LoggerLevel::Off)
        onLogLevelChanged(level);
    m_createdBackend->setLevel(level);
    emit LogLevelChanged(level);
}

void Logger::onLogLevelChanged(LoggerLevel::LogLevel level)
{
    const QString banner = QStringLiteral("***********Log Level changed to ")
                           + LoggerLevel::levelToString(level) + QStringLiteral("***********");
    LOG_CRITICAL(banner);
}

void Logger::setQmlEngine(QQmlEngine *engine)
{
    if (m_engine || !engine)
        return;
    m_engine = engine;
    // The engine is also the context object, so the connection ends with it, and the direct call
    // formats the warnings in the thread that emits them.
    connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &warnings) {
        QStringList entries;
        // The URL and description are filled in by one arg() call: with separate calls, a percent
        // sign followed by digits inside the URL could be taken for a placeholder.
        for (const QQmlError &error : warnings)
            entries << QStringLiteral("%1 : %2, Description: %3\n")
                           .arg(error.line())
                           .arg(error.url().toString(), error.description());
        LOG_DEBUG("qml warnings -->", entries.join(QStringLiteral("\n\n")));
    }, Qt::DirectConnection);
}
