/*
 * Lists the mounted volumes and picks the folder for exported fixture files from such a list. The
 * two static methods work on the list alone and do not touch the disk, so they take made-up
 * volumes as well.
 */
#include "platform/StorageVolumes.h"

#include <QDir>
#include <QStorageInfo>

QList<StorageVolumes::Volume> StorageVolumes::mountedVolumes() const
{
    QList<Volume> volumes;
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &info : mounted) {
        Volume volume;
        volume.rootPath = QDir::cleanPath(info.rootPath());
        volume.name = info.name();
        volume.device = QString::fromLocal8Bit(info.device());
        volume.valid = info.isValid();
        volume.ready = info.isReady();
        volume.readOnly = info.isReadOnly();
        volume.isRoot = info.isRoot();
        volumes.append(volume);
    }
    return volumes;
}

bool StorageVolumes::isStick(const Volume &volume)
{
    if (!volume.valid || !volume.ready || volume.readOnly || volume.isRoot)
        return false;
    // "/media/user/STICK" passes, "/mnt/usb" and "/mediaserver" do not.
    const QString root = QDir::cleanPath(volume.rootPath) + QLatin1Char('/');
    return root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/"));
}

QString StorageVolumes::consoleLibraryFolder(const QList<Volume> &volumes, const QString &programData)
{
    QString stick;
    // Runs on after a match, so a later stick replaces an earlier one: with /media/user/A before
    // /media/user/B, B is used.
    for (const Volume &volume : volumes) {
        if (isStick(volume))
            stick = QDir::cleanPath(volume.rootPath);
    }
    return stick.isEmpty() ? programData + QStringLiteral("/MALightingTechnology/gma3_library/fixturetypes/gdtf")
                           : stick + QStringLiteral("/grandMA3/gma3_library/fixturetypes/gdtf");
}
