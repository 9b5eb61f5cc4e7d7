#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The package folders a page is reading (unpacking release notes or files into them),
// each with its count of reads whose answers have not come back, and the deletes asked
// for meanwhile: a delete taken while a read still writes into the folder would leave
// what that read writes afterwards, so it is held until the folder's last read ended.
// GUI thread only.
class FolderReads
{
public:
    // Counts a read of the package's folder; returns that folder.
    QString begin(const QString &package);
    // Ends one read of the folder; once its last read ended, the deletes held for it,
    // in the order they were asked.
    QStringList end(const QString &folder);
    bool busy(const QString &folder) const { return m_counts.contains(folder); }
    // Holds the delete of key while the folder is being read (once per key); false when
    // no read runs there and the delete can be taken now.
    bool holdRemoval(const QString &folder, const QString &key);

private:
    QHash<QString, int> m_counts;
    QHash<QString, QStringList> m_held;
};
