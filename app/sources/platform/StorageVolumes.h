#pragma once

#include <QList>
#include <QString>

// The mounted volumes, as far as the export of shared GDTF files needs them: where a
// USB stick is mounted. On Linux a stick is a folder below the automounter's roots.
// The real list comes from QStorageInfo; tests hand in their own lists.
class StorageVolumes
{
public:
    struct Volume
    {
        QString rootPath;   // the mount point, without a trailing "/"
        QString name;
        QString device;
        bool valid = false;
        bool ready = false;
        bool readOnly = true;
        bool isRoot = false;
    };

    virtual ~StorageVolumes() = default;
    // In the system's order.
    virtual QList<Volume> mountedVolumes() const;

    // A removable stick: valid, ready, writable, not the root volume, and mounted
    // below "/media/" or "/run/media/" (where udisks2 mounts them).
    static bool isStick(const Volume &volume);

    // The console's GDTF library folder: on the last stick of the list its
    // "grandMA3/gma3_library/fixturetypes/gdtf", else programData +
    // "/MALightingTechnology/gma3_library/fixturetypes/gdtf". Whether it exists is
    // the caller's question.
    static QString consoleLibraryFolder(const QList<Volume> &volumes, const QString &programData);
};
