/*
 * Joins folder, name and time stamp into a log path; the date format decides how soon the name
 * changes.
 */
#include "EachInstancePolicy.h"

#include <QDateTime>

QString EachInstancePolicy::buildFileName(const LogConfiguration &configuration, const QString &dateFormat)
{
    const QString pattern = QStringLiteral("%1") + configuration.value(QStringLiteral("LogFileName"))
                            + QStringLiteral("_%2") + configuration.value(QStringLiteral("LogExtension"));
    // Both places are filled in one pass, so a "%2" inside the storage path stays as it is.
    return pattern.arg(configuration.value(QStringLiteral("LogStoragePath")),
                       QDateTime::currentDateTime().toString(dateFormat));
}

QString EachInstancePolicy::generateFileName(const LogConfiguration &configuration)
{
    return buildFileName(configuration, configuration.value(QStringLiteral("DateTimeFormat")));
}
