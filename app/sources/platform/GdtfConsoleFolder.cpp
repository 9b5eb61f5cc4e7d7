/*
 * Proposes a library folder from the mounted volumes. mountedVolumes copies the system's answer
 * into plain values, folder picks a path from them without touching the disk, and defaultUrl adds
 * the existence check.
 */
#include "GdtfConsoleFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>

#include "LogMacros.h"

QList<GdtfConsoleFolder::Volume> GdtfConsoleFolder::mountedVolumes()
{
    QList<Volume> volumes;
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &info : mounted)
        volumes.append({info.rootPath(), info.isValid(), info.isReady(), info.isReadOnly(), info.isRoot()});
    return volumes;
}

QString GdtfConsoleFolder::folder(const QList<Volume> &volumes, const QString &programData)
{
    QString stick;
    for (const Volume &volume : volumes) {
        // Cleaning drops a trailing slash, so "/media/user/STICK/" becomes "/media/user/STICK" and
        // the suffix added below does not double it.
        const QString root = QDir::cleanPath(volume.rootPath);
        const bool removable = root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/"));
        // The loop goes on after a match, so a later stick replaces an earlier one.
        if (volume.valid && volume.ready && !volume.readOnly && !volume.isRoot && removable)
            stick = root;
    }
    if (stick.isEmpty())
        return programData + QStringLiteral("/MALightingTechnology/gma3_library/fixturetypes/gdtf");
    return stick + QStringLiteral("/grandMA3/gma3_library/fixturetypes/gdtf");
}

QString GdtfConsoleFolder::defaultUrl(const QList<Volume> &volumes, const QString &programData)
{
    LOG_INFO("getDefaultPath ", volumes.size());
    const QString path = folder(volumes, programData);
    LOG_INFO("getDefaultPath path bf ", path);
    // isDir is false for a missing path and for a plain file alike, and both give the empty text.
    if (!QFileInfo(path).isDir())
        return {};
    return QUrl::fromLocalFile(path).toString();
}
