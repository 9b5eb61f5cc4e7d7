#pragma once

#include <QList>
#include <QString>

// Where a lighting console's software keeps its GDTF fixture-type library, proposed
// as the start folder of the GDTF export dialogs. A USB stick (a writable volume that
// the desktop mounted below "/media" or "/run/media") holds it in
// "grandMA3/gma3_library/fixturetypes/gdtf"; without a stick the machine-wide data
// folder holds it in "MALightingTechnology/gma3_library/fixturetypes/gdtf".
class GdtfConsoleFolder
{
public:
    struct Volume
    {
        QString rootPath;
        bool valid = false;
        bool ready = false;
        bool readOnly = true;
        bool isRoot = false;
    };

    // The system's mounted volumes, in its order.
    static QList<Volume> mountedVolumes();
    // The folder for these volumes (the last qualifying stick wins), not checked.
    static QString folder(const QList<Volume> &volumes, const QString &programData);
    // That folder as a file URL when it exists, else the empty text.
    static QString defaultUrl(const QList<Volume> &volumes, const QString &programData);
};
