#include <QCoreApplication>
#include <QQmlEngine>

#include "LogMacros.h"
#include "utility/WindowsLogger.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QQmlEngine engine;
    // Logging is configured before anything else of the start-up runs.
    WindowsLogger::instance()->initializeLogging(&engine);
    LOG_CRITICAL("Orbanis started");
    return 0;
}
