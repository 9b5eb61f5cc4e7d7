/*
 * Converts levels to text and names back to levels; input neither side knows becomes Off.
 */
#include "LoggerLevel.h"

QString LoggerLevel::levelToString(int level)
{
    switch (level) {
    case Trace: return QStringLiteral("Trace");
    case Debug: return QStringLiteral("Debug");
    case Info: return QStringLiteral("Info");
    case Warn: return QStringLiteral("Warn");
    case Error: return QStringLiteral("Error");
    case Critical: return QStringLiteral("Critical");
    // Covers Off itself (6) as well as numbers outside the enum.
    default: return QStringLiteral("Off");
    }
}

LoggerLevel::LogLevel LoggerLevel::levelFromName(const QString &name)
{
    if (name == QLatin1String("Trace")) return Trace;
    if (name == QLatin1String("Debug")) return Debug;
    if (name == QLatin1String("Info")) return Info;
    if (name == QLatin1String("Warning")) return Warn;
    if (name == QLatin1String("Error")) return Error;
    if (name == QLatin1String("Critical")) return Critical;
    // "Off" also ends here, so a caller cannot tell a misspelt name from a deliberate Off.
    return Off;
}
