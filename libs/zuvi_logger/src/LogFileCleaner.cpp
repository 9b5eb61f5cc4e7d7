#include "LogFileCleaner.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QDateTime LogFileCleaner::extractDateTimeFromFilename(const QString &fileName, const QString &dateFormat)
{
    const int underscore = fileName.indexOf(QLatin1Char('_'));
    if (underscore < 0)
        return QDateTime();
    const QString beforeDot = fileName.section(QLatin1Char('.'), 0, 0);
    const QString stamp = beforeDot.mid(beforeDot.indexOf(QLatin1Char('_')) + 1);
    QDateTime result = QDateTime::fromString(stamp, dateFormat);
    if (!result.isValid())
        qDebug() << "Failed to parse date from" << stamp << "using format" << dateFormat;
    return result;
}

void LogFileCleaner::deleteNDaysOldLogFile(const QString &folder, int days, bool useModificationTime,
                                           const QString &dateFormat, const QString &namePrefix)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Only the folder's own files: the logger writes (and rotates) in that folder alone,
    // so whatever sits below it, or is a link to elsewhere, was put there by someone
    // else, and the folder may be the user's own when the log fell back to documents.
    QDirIterator it(folder, {QStringLiteral("*.log")}, QDir::Files | QDir::NoSymLinks);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Logs of other programs that share the folder are never ours to delete.
        if (!namePrefix.isEmpty() && !info.fileName().startsWith(namePrefix))
            continue;
        const QDateTime date = useModificationTime
                                   ? info.lastModified()
                                   : extractDateTimeFromFilename(info.fileName(), dateFormat);
        if (!date.isValid()) {
            qDebug() << "Skipping file (invalid date):" << info.fileName();
            continue;
        }
        if (date.date().daysTo(now.date()) > days) {
            qDebug() << "Deleting log file:" << info.absoluteFilePath();
            QFile::remove(info.absoluteFilePath());
        }
    }
}
