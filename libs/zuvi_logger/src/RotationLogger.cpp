/*
 * Builds an spdlog logger around a single ReopeningFileSink and later finds the path of the log
 * file by asking that sink. The lookup casts only the first sink, so the file sink has to stay at
 * the front.
 */
#include "RotationLogger.h"

#include <QDebug>

#include <spdlog/spdlog.h>

#include "ReopeningFileSink.h"

QString RotationLogger::currentLogFilePath()
{
    if (!m_logger || m_logger->sinks().empty())
        return QString();
    auto sink = std::dynamic_pointer_cast<ReopeningFileSink>(m_logger->sinks().front());
    return sink ? QString::fromStdString(sink->filename()) : QString();
}

std::shared_ptr<spdlog::logger> RotationLogger::createLogger(LogConfiguration &configuration,
                                                             const QString &filePath)
{
    qDebug() << "Creating RotationLogger with configuration:" << configuration;
    const qint64 maxFileSize = configuration.value(QStringLiteral("MaxFileSize")).toLongLong();
    // A negative size or count is clamped to 0 before the casts below, since -1 as std::size_t
    // would be a huge number.
    const int maxFiles = configuration.value(QStringLiteral("MaxFiles")).toInt();
    // In 64 bits: a size given in megabytes must not wrap around.
    const qint64 sizeLimit = maxFileSize * 1048576LL;
    // The rotating file, started again when it is found removed while the program runs.
    auto sink = std::make_shared<ReopeningFileSink>(filePath.toStdString(),
                                                    static_cast<std::size_t>(sizeLimit < 0 ? 0 : sizeLimit),
                                                    static_cast<std::size_t>(maxFiles < 0 ? 0 : maxFiles));
    auto logger = std::make_shared<spdlog::logger>(configuration.value(QStringLiteral("AppLogInfo")).toStdString(),
                                                   std::move(sink));
    // Registers the name with spdlog, which throws when it is already taken;
    // Logger::createLoggerInstance() catches that and runs on without a file.
    spdlog::initialize_logger(logger);
    return logger;
}
