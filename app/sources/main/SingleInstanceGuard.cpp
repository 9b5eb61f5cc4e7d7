#include "SingleInstanceGuard.h"

#include <QCryptographicHash>

SingleInstanceGuard::SingleInstanceGuard(const QString &key)
    : m_key(key),
      m_memLockKey(generateKeyHash(key, QStringLiteral("_memLockKey"))),
      m_sharedmemKey(generateKeyHash(key, QStringLiteral("_sharedmemKey"))),
      m_sharedMem(m_sharedmemKey),
      m_memLock(m_memLockKey, 1, QSystemSemaphore::Open)
{
    // A holder that was killed leaves its segment behind with nobody attached.
    // Attaching and dropping it again lets the last detach remove it, so a stale
    // segment does not lock the program out.
    m_memLock.acquire();
    {
        QSharedMemory fix(m_sharedmemKey);
        fix.attach(QSharedMemory::ReadWrite);
    }
    m_memLock.release();
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

bool SingleInstanceGuard::tryToRun()
{
    if (m_sharedMem.isAttached())
        return false;

    m_memLock.acquire();
    const bool created = m_sharedMem.create(8, QSharedMemory::ReadWrite);
    m_memLock.release();
    if (created)
        return true;

    m_memLock.acquire();
    if (m_sharedMem.isAttached())
        m_sharedMem.detach();
    m_memLock.release();
    return false;
}

void SingleInstanceGuard::release()
{
    m_memLock.acquire();
    if (m_sharedMem.isAttached())
        m_sharedMem.detach();
    m_memLock.release();
}

QString SingleInstanceGuard::generateKeyHash(const QString &key, const QString &suffix)
{
    QByteArray data = key.toUtf8();
    data.append(suffix.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}
