/*
 * Parses firmware file names and formats the versions found.
 */
#include "communication/DfuFileRecord.h"

#include <QStringList>

QString DfuFileRecord::versionFromFileName(const QString &fileName)
{
    const QString stem = fileName.split(QLatin1Char('.')).first();
    const QStringList parts = stem.split(QLatin1Char('_'));
    return parts.size() >= 2 ? parts.at(1) : QString();
}

QString DfuFileRecord::displayVersion(const QString &version)
{
    // "105" shows as "1.05"; empty or non-numeric text converts to 0 and shows "0.00".
    return QString::number(version.toInt() / 100.0, 'f', 2);
}
