#pragma once

#include <QString>

// Keeps the program to one running instance per user session. The guard is an
// exclusive lock on a file named after the hashed key in the user's runtime folder:
// the kernel drops the lock when its holder ends, however it ends, so a crashed or
// killed instance never locks the program out, and two processes starting together
// cannot both win.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString &key);
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // True when this process now holds the guard; false when another holder (another
    // process, or another guard of this one) has it, or when this guard already does.
    bool tryToRun();
    // Gives the guard up; also run by the destructor.
    void release();
    // The holder tells later starts that it is closing (its close may take a while).
    void markClosing();
    // What a start refused by tryToRun tells the user: the holder runs, or is closing.
    QString refusalText() const;

    // Lower-case hexadecimal SHA-1 (40 characters) of the UTF-8 key followed by the
    // UTF-8 suffix.
    static QString generateKeyHash(const QString &key, const QString &suffix);

    QString memLockKey() const { return m_memLockKey; }
    QString sharedmemKey() const { return m_sharedmemKey; }
    // The file whose lock is the guard.
    QString lockFilePath() const { return m_lockFilePath; }

private:
    const QString m_key;
    const QString m_memLockKey;
    const QString m_sharedmemKey;
    const QString m_lockFilePath;
    int m_fd = -1;
};
