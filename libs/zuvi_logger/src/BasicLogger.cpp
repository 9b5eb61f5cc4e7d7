/*
 * Creates the spdlog logger with a single file sink and reads the current log path back from that
 * sink.
 */
#include "BasicLogger.h"

#include <QDebug>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

QString BasicLogger::currentLogFilePath()
{
    if (!m_logger || m_logger->sinks().empty())
        return QString();
    // The cast gives null when the first sink is of another type, and the result is then an empty
    // string.
    auto sink = std::dynamic_pointer_cast<spdlog::sinks::basic_file_sink_mt>(m_logger->sinks().front());
    return sink ? QString::fromStdString(sink->filename()) : QString();
}

std::shared_ptr<spdlog::logger> BasicLogger::createLogger(LogConfiguration &configuration,
                                                          const QString &filePath)
{
    qDebug() << "Creating BasicLogger with configuration:" << configuration;
    // The final false appends instead of truncating, so a reused file name keeps its earlier
    // lines.
    return spdlog::basic_logger_mt(configuration.value(QStringLiteral("AppLogInfo")).toStdString(),
                                   filePath.toStdString(), false);
}
