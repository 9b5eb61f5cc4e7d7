/*
 * Builds the machine-wide data paths, reading the environment anew at each call, so that a changed
 * variable counts from then on.
 */
#include "platform/ProgramDataPath.h"

#include <QStandardPaths>

QString ProgramDataPath::root()
{
    const QString fromEnvironment = qEnvironmentVariable("ProgramData");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ProgramDataPath::applicationData()
{
    return root() + QStringLiteral("/Tovrek/Orbanis");
}
