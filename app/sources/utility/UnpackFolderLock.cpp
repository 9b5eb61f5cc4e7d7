/*
 * Keeps one table, shared by all threads, from folder path to holding thread and depth. The
 * constructor blocks until the path is free or already its own thread's, and the destructor gives
 * one level back.
 */
#include "utility/UnpackFolderLock.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

namespace {
struct Holder
{
    Qt::HANDLE thread = nullptr;
    int depth = 0;
};
struct Turns
{
    QMutex mutex;
    QWaitCondition released;
    QHash<QString, Holder> held; // guarded by mutex
};
Turns &turns()
{
    static Turns instance;
    return instance;
}
} // namespace

UnpackFolderLock::UnpackFolderLock(const QString &folder)
    : m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
    Turns &t = turns();
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker locker(&t.mutex);
    for (;;) {
        const auto it = t.held.find(m_folder);
        if (it == t.held.end()) {
            t.held.insert(m_folder, Holder{self, 1});
            return;
        }
        if (it->thread == self) {
            ++it->depth;
            return;
        }
        // Waiting gives up the mutex, so holders can release. wakeAll wakes waiters for other
        // folders too, hence the fresh lookup on each turn.
        t.released.wait(&t.mutex);
    }
}

UnpackFolderLock::~UnpackFolderLock()
{
    Turns &t = turns();
    QMutexLocker locker(&t.mutex);
    const auto it = t.held.find(m_folder);
    if (it == t.held.end() || --it->depth > 0)
        return;
    t.held.erase(it);
    t.released.wakeAll();
}
