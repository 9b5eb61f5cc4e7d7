#pragma once

#include <functional>

#include <QHash>
#include <QString>
#include <QStringList>

// The package folders a page is reading (unpacking release notes or files into them),
// each with its count of reads whose answers have not come back, and the deletes asked
// for meanwhile: a delete taken while a read still writes into the folder would leave
// what that read writes afterwards, so it is held until the folder's last read ended.
// An instance is used on the GUI thread only; the process-wide count of reads (every
// page's together) is read from any thread, so that deletes coming another way (a
// sync, the cloud handlers) leave a folder alone while a page unpacks into it.
class FolderReads
{
public:
    FolderReads() = default;
    FolderReads(const FolderReads &) = delete;
    FolderReads &operator=(const FolderReads &) = delete;
    // Reads still counted here stop counting process-wide.
    ~FolderReads();

    // Counts a read of the package's folder; returns that folder.
    QString begin(const QString &package);
    // Ends one read of the folder; once its last read ended, the deletes held for it,
    // in the order they were asked.
    QStringList end(const QString &folder);
    bool busy(const QString &folder) const { return m_counts.contains(folder); }
    // Holds the delete of key while the folder is being read (once per key); false when
    // no read runs there and the delete can be taken now.
    bool holdRemoval(const QString &folder, const QString &key);

    // The folder a read of the package would begin, the key of the counts.
    static QString folderOf(const QString &package);
    // Whether any page reads the folder now. Any thread.
    static bool reading(const QString &folder);
    // Whether any page reads any folder now. Any thread.
    static bool readingAny();
    // Runs act while no read can begin; act is given reading() for the folders it may
    // touch, and leaves alone those being read. Any thread; act must not begin a read.
    static void excludingReads(const std::function<void(const std::function<bool(const QString &)> &)> &act);

private:
    QHash<QString, int> m_counts;
    QHash<QString, QStringList> m_held;
};
