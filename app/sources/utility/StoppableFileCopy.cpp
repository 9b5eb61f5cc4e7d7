#include "utility/StoppableFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "LogMacros.h"
#include "utility/LineText.h"

namespace StoppableFileCopyDetail {
// Small enough that a stop finds the copying thread between two writes soon, even on
// a slow memory stick.
constexpr qint64 kChunkBytes = 64 * 1024;
// Names tried for the temporary file before the copy gives up.
constexpr int kNameAttempts = 16;
} // namespace StoppableFileCopyDetail

StoppableFileCopy::StoppableFileCopy(ChunkWritten chunkWritten) : m_chunkWritten(std::move(chunkWritten)) {}

void StoppableFileCopy::dropTemporary()
{
    if (m_temporary.isEmpty())
        return;
    if (!QFile::remove(m_temporary) && QFileInfo::exists(m_temporary))
        LOG_WARN("File copy: its temporary file could not be removed: ", LineText::escaped(m_temporary));
    m_temporary.clear();
}

bool StoppableFileCopy::stop(int lockWaitMs)
{
    m_stopped.storeRelease(1);
    if (!m_lock.tryLock(lockWaitMs)) {
        LOG_WARN("File copy: not stopped in time, its file is being put in place");
        return false;
    }
    dropTemporary();
    // rmdir takes only an empty folder: a copy already in place, or a file of the
    // user's, keeps it.
    if (!m_madeFolder.isEmpty())
        QDir().rmdir(m_madeFolder);
    m_lock.unlock();
    return true;
}

void StoppableFileCopy::setMadeFolder(const QString &folder)
{
    QMutexLocker lock(&m_lock);
    m_madeFolder = folder;
}

bool StoppableFileCopy::copy(const QString &from, const QString &to, QString *error)
{
    const auto fail = [&](const QString &why) {
        {
            QMutexLocker lock(&m_lock);
            dropTemporary();
        }
        if (error)
            *error = why;
        return false;
    };
    const QString stopped = QStringLiteral("stopped before it was complete");
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    const QFileInfo target(to);
    QFile out;
    // fail takes m_lock itself: it is called only once the lock is let go here.
    bool stoppedFirst = false;
    bool made = false;
    {
        QMutexLocker lock(&m_lock);
        stoppedFirst = m_stopped.loadAcquire();
        for (int attempt = 0; !stoppedFirst && attempt < StoppableFileCopyDetail::kNameAttempts && !made;
             ++attempt) {
            const QString name = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
                                 + QString::number(QRandomGenerator::global()->generate(), 36)
                                 + QStringLiteral(".part");
            out.setFileName(name);
            // NewOnly: never a file of someone else's that happens to bear the name.
            made = out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
            if (made)
                m_temporary = name;
            else if (!QFileInfo::exists(name))
                break;
        }
    }
    if (stoppedFirst)
        return fail(stopped);
    if (!made)
        return fail(out.errorString());
    qint64 written = 0;
    QByteArray chunk;
    while (!in.atEnd()) {
        if (m_stopped.loadAcquire())
            return fail(stopped);
        chunk = in.read(StoppableFileCopyDetail::kChunkBytes);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(in.errorString());
        if (out.write(chunk) != chunk.size() || !out.flush())
            return fail(out.errorString());
        written += chunk.size();
        if (m_chunkWritten)
            m_chunkWritten(written);
    }
    // On the disk before it takes the target's name: a stick pulled out after the export
    // said it succeeded must hold the whole file.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return fail(out.isOpen() && out.error() == QFileDevice::NoError ? QString::fromLocal8Bit(std::strerror(errno))
                                                                          : out.errorString());
    out.close();
    if (out.error() != QFileDevice::NoError)
        return fail(out.errorString());

    QMutexLocker lock(&m_lock);
    if (m_stopped.loadAcquire()) {
        lock.unlock();
        return fail(stopped);
    }
    // rename(2) replaces an earlier file of the target's name in one step.
    if (std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(to).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        lock.unlock();
        return fail(why);
    }
    m_temporary.clear();
    return true;
}
