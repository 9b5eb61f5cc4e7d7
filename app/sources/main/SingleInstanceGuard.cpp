#include "main/SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDebug>

namespace SingleInstanceGuardDetail {
// The user's runtime folder when there is one (per user and session, like the named
// objects the guard stands for), else the temporary folder.
QString lockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

// The holder's state, written into the lock file for the starts it refuses.
const QByteArray runningState = QByteArrayLiteral("running\n");
const QByteArray closingState = QByteArrayLiteral("closing\n");

void writeState(int fd, const QByteArray &state)
{
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, state.constData(), size_t(state.size()), 0) != state.size())
        qWarning() << "Single-instance state cannot be written";
}
} // namespace SingleInstanceGuardDetail

SingleInstanceGuard::SingleInstanceGuard(const QString &key)
    : m_key(key),
      m_memLockKey(generateKeyHash(key, QStringLiteral("_memLockKey"))),
      m_sharedmemKey(generateKeyHash(key, QStringLiteral("_sharedmemKey"))),
      m_lockFilePath(SingleInstanceGuardDetail::lockFolder() + QStringLiteral("/orbanis-") + m_sharedmemKey
                     + QStringLiteral(".lock"))
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

bool SingleInstanceGuard::tryToRun()
{
    if (m_fd >= 0)
        return false;
    const QByteArray path = QFile::encodeName(m_lockFilePath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Without a lock file there is no way to tell; starting beats refusing to start.
        qWarning() << "Single-instance lock file cannot be opened:" << m_lockFilePath;
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    SingleInstanceGuardDetail::writeState(m_fd, SingleInstanceGuardDetail::runningState);
    return true;
}

void SingleInstanceGuard::markClosing()
{
    if (m_fd >= 0)
        SingleInstanceGuardDetail::writeState(m_fd, SingleInstanceGuardDetail::closingState);
}

QString SingleInstanceGuard::refusalText() const
{
    QFile file(m_lockFilePath);
    // A few bytes at most: the state is one short word.
    const bool closing = file.open(QIODevice::ReadOnly)
        && file.read(SingleInstanceGuardDetail::closingState.size()) == SingleInstanceGuardDetail::closingState;
    return closing ? QStringLiteral("Orbanis Desktop is still closing. Start it again once it has closed.")
                   : QStringLiteral("Orbanis Desktop is already running.");
}

void SingleInstanceGuard::release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

QString SingleInstanceGuard::generateKeyHash(const QString &key, const QString &suffix)
{
    QByteArray data = key.toUtf8();
    data.append(suffix.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}
