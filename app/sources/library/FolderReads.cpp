#include "library/FolderReads.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {
// Every instance's reads together, by folder. Never destroyed: an instance held by an
// object torn down at exit (after the statics of this file) still reaches them.
struct Shared
{
    QMutex lock;
    QHash<QString, int> counts;
};
Shared &shared()
{
    static Shared *const all = new Shared;
    return *all;
}
QMutex &sharedLock()
{
    return shared().lock;
}
QHash<QString, int> &sharedCounts()
{
    return shared().counts;
}
} // namespace

QString FolderReads::folderOf(const QString &package)
{
    return QDir::cleanPath(QFileInfo(package).absolutePath());
}

bool FolderReads::reading(const QString &folder)
{
    QMutexLocker lock(&sharedLock());
    return sharedCounts().contains(QDir::cleanPath(folder));
}

bool FolderReads::readingAny()
{
    QMutexLocker lock(&sharedLock());
    return !sharedCounts().isEmpty();
}

void FolderReads::excludingReads(const std::function<void(const std::function<bool(const QString &)> &)> &act)
{
    QMutexLocker lock(&sharedLock());
    const QHash<QString, int> &counts = sharedCounts();
    act([&counts](const QString &folder) { return counts.contains(QDir::cleanPath(folder)); });
}

FolderReads::~FolderReads()
{
    QMutexLocker lock(&sharedLock());
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
        const auto shared = sharedCounts().find(it.key());
        if (shared != sharedCounts().end() && (shared.value() -= it.value()) <= 0)
            sharedCounts().erase(shared);
    }
}

QString FolderReads::begin(const QString &package)
{
    const QString folder = folderOf(package);
    {
        QMutexLocker lock(&sharedLock());
        ++sharedCounts()[folder];
    }
    ++m_counts[folder];
    return folder;
}

QStringList FolderReads::end(const QString &folder)
{
    const auto it = m_counts.find(folder);
    if (it == m_counts.end())
        return {};
    {
        QMutexLocker lock(&sharedLock());
        const auto shared = sharedCounts().find(folder);
        if (shared != sharedCounts().end() && --shared.value() <= 0)
            sharedCounts().erase(shared);
    }
    if (--it.value() > 0)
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
