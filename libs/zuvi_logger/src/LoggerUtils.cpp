/*
 * Tries out a wanted log folder by creating it and writing a probe file, and falls back to the
 * documents folder when a step fails.
 */
#include "LoggerUtils.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace LoggerUtilsDetail {
QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
} // namespace LoggerUtilsDetail

QString LoggerUtils::getLogStorageLocation(const QString &path)
{
    // QDir takes an empty path as the current working directory, so blank input is caught first.
    if (path.trimmed().isEmpty())
        return LoggerUtilsDetail::documentsFolder();
    QDir dir(path);
    // mkpath(".") creates the folder itself together with any missing parents.
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        qWarning() << "Cannot create directory:" << path;
        return LoggerUtilsDetail::documentsFolder();
    }
    // Actually creating a file shows whether the folder accepts writes.
    QFile probe(dir.filePath(QStringLiteral(".__log_write_test__")));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return path;
    }
    qDebug() << "No write permission for directory:" << path;
    return LoggerUtilsDetail::documentsFolder();
}

QString LoggerUtils::getSystemInfo()
{
    return QStringLiteral("Product Name: %1, Product Version: %2, Kernel Version: %3")
        .arg(QSysInfo::prettyProductName(), QSysInfo::productVersion(), QSysInfo::kernelVersion());
}
