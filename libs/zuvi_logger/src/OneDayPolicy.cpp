/*
 * Stamps the name with the day alone, ignoring "DateTimeFormat", so runs on one day share a name.
 */
#include "OneDayPolicy.h"

#include "EachInstancePolicy.h"

QString OneDayPolicy::generateFileName(const LogConfiguration &configuration)
{
    return EachInstancePolicy::buildFileName(configuration, QStringLiteral("dd_MM_yyyy"));
}
