#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Keeps the program to one running instance per machine. The existence of an 8-byte
// shared-memory segment is the whole signal; a system semaphore serialises creating,
// attaching and detaching it so that two processes starting together cannot both win.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString &key);
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // True when this process now owns the segment.
    bool tryToRun();
    // Detaches from the segment under the semaphore; also run by the destructor.
    void release();

    // Lower-case hexadecimal SHA-1 (40 characters) of the UTF-8 key followed by the
    // UTF-8 suffix.
    static QString generateKeyHash(const QString &key, const QString &suffix);

    QString memLockKey() const { return m_memLockKey; }
    QString sharedmemKey() const { return m_sharedmemKey; }

private:
    const QString m_key;
    const QString m_memLockKey;
    const QString m_sharedmemKey;
    QSharedMemory m_sharedMem;
    QSystemSemaphore m_memLock;
};
