#include <QCoreApplication>

#include "LogMacros.h"
#include "platform/ProgramDataPath.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const LogConfiguration configuration{
        {QStringLiteral("LogStoragePath"), ProgramDataPath::applicationData() + QStringLiteral("/RQLogger")},
        {QStringLiteral("LogFileName"), QStringLiteral("/Logs/TovrekLog")},
        {QStringLiteral("MaxFileSize"), QStringLiteral("4")},
        {QStringLiteral("MaxFiles"), QStringLiteral("3")},
        {QStringLiteral("AppLogInfo"), QStringLiteral("TovrekLogger")},
    };
    Logger::instance()->initialize(1, configuration);
    LOG_CRITICAL("Orbanis started");
    return 0;
}
