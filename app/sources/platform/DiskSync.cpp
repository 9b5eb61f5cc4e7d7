/*
 * Flushes written data by opening the path read-only and running a sync call on the descriptor.
 * The two public methods differ only in the call they hand to syncWith.
 */
#include "platform/DiskSync.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {
int openForSync(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Opens the path, runs the sync call on it and closes it again.
bool syncWith(const QString &path, int (*sync)(int))
{
    const int fd = openForSync(path);
    if (fd < 0)
        return false;
    // The result is kept before the descriptor is closed, so a failed sync still releases it.
    const bool ok = sync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace

bool DiskSync::syncPath(const QString &path)
{
    return syncWith(path, ::fsync);
}

bool DiskSync::syncFilesystem(const QString &path)
{
    return syncWith(path, ::syncfs);
}
