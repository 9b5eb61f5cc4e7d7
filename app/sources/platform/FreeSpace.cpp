/*
 * Reads a volume's free bytes and turns them into download room, with -1 passed on as unknown.
 */
#include "platform/FreeSpace.h"

#include <algorithm>

#include <QStorageInfo>

qint64 FreeSpace::systemAvailable(const QString &path)
{
    const QStorageInfo volume(path);
    if (!volume.isValid() || !volume.isReady())
        return -1;
    return volume.bytesAvailable();
}

qint64 FreeSpace::room(qint64 free)
{
    // With 100 MiB free the answer is 36 MiB, with 10 MiB it is 0.
    return free < 0 ? -1 : std::max<qint64>(0, free - MarginBytes);
}
