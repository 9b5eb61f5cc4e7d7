#pragma once

#include <QObject>
#include <QStringList>

// The state of a package (firmware, fixture file, parts-finder package) as its
// index entry records it; the values are stored in the index files and fixed.
// QML reaches them as "Enums" of the module "FileSource": the package states by their
// bare names (Enums.LOCAL), the two sync modes only through their enum's name
// (Enums.CloudSyncMode.MANUAL, Enums.PfCloudSyncMode.MANUAL): both have a MANUAL,
// of different values, and a bare name would stand for only one of them.
class Enums : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
public:
    enum FileSource : qint32 {
        LOCAL = 0,      // made by an administrator here or imported from a package file
        CLOUD = 1,      // listed in the cloud's index, not downloaded
        DOWNLOADED = 2, // downloaded from the cloud
        DELETED = 3,    // was downloaded, the user deleted it; the entry stays
        NONE = 4,       // not stated
    };
    Q_ENUM(FileSource)

    // How much a sync run fetches of the firmware list. The settings store the texts
    // of fwSyncModeTexts(); a mode is its text's position there.
    enum class CloudSyncMode : qint32 {
        AUTO_DOWNLOAD_ALL = 0,
        AUTO_DOWNLOAD_LATEST = 1,
        MANUAL = 2,
    };
    Q_ENUM(CloudSyncMode)
    // The same for the parts-finder list (pfSyncModeTexts()).
    enum class PfCloudSyncMode : qint32 {
        AUTO_DOWNLOAD_ALL = 0,
        MANUAL = 1,
    };
    Q_ENUM(PfCloudSyncMode)

    // "Auto-Download All", "Auto-Download Latest Only", "Manual Download Only".
    static const QStringList &fwSyncModeTexts();
    // "Auto-Download All", "Manual Download Only".
    static const QStringList &pfSyncModeTexts();
};
