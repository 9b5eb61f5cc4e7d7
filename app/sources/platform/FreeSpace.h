#pragma once

#include <functional>

#include <QString>

// The room left on the disk that holds a path: the bytes this user may still write
// there, as the system says. Writers of large downloads ask it before the first byte,
// so that a file the disk cannot hold is refused before it fills the disk that every
// other program needs too. Tests hand in their own query instead of filling a disk.
class FreeSpace
{
public:
    // Bytes available on the disk of path; -1 when it cannot be told.
    using Query = std::function<qint64(const QString &path)>;

    // Room a download leaves free on its disk: one that would leave less is refused
    // before its first byte, so that the program's own index writes and every other
    // program still find room.
    static constexpr qint64 MarginBytes = 64LL * 1024 * 1024;

    // What a download may take on a disk that has free bytes left (a query's answer):
    // free less the margin, never below 0; -1 when the disk cannot tell.
    static qint64 room(qint64 free);

    // The system's answer (the mounted volume's bytes available to this user).
    static qint64 systemAvailable(const QString &path);
};
