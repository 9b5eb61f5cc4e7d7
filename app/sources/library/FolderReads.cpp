#include "library/FolderReads.h"

#include <QDir>
#include <QFileInfo>

QString FolderReads::begin(const QString &package)
{
    const QString folder = QDir::cleanPath(QFileInfo(package).absolutePath());
    ++m_counts[folder];
    return folder;
}

QStringList FolderReads::end(const QString &folder)
{
    const auto it = m_counts.find(folder);
    if (it == m_counts.end() || --it.value() > 0)
        return {};
    m_counts.erase(it);
    return m_held.take(folder);
}

bool FolderReads::holdRemoval(const QString &folder, const QString &key)
{
    if (!busy(folder))
        return false;
    QStringList &waiting = m_held[folder];
    if (!waiting.contains(key))
        waiting.append(key);
    return true;
}
