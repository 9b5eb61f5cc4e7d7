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
} // namespace

bool DiskSync::syncPath(const QString &path)
{
    const int fd = openForSync(path);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool DiskSync::syncFilesystem(const QString &path)
{
    const int fd = openForSync(path);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}
