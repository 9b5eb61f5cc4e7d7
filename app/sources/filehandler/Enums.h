#pragma once

#include <QObject>

// The state of a package (firmware, fixture file, parts-finder package) as its
// index entry records it; the values are stored in the index files and fixed.
// QML reaches them as "Enums" of the module "FileSource".
class Enums : public QObject
{
    Q_OBJECT
public:
    enum FileSource : qint32 {
        LOCAL = 0,      // made by an administrator here or imported from a package file
        CLOUD = 1,      // listed in the cloud's index, not downloaded
        DOWNLOADED = 2, // downloaded from the cloud
        DELETED = 3,    // was downloaded, the user deleted it; the entry stays
        NONE = 4,       // not stated
    };
    Q_ENUM(FileSource)
};
