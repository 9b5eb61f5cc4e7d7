#pragma once

#include <QString>

// Unpackings into one folder take turns, process-wide: the firmware page's reads, an
// upload's over the cable or over RDM may unpack the same package beside itself at the
// same moment. Each tells afterwards which files it made, and a refused one takes
// exactly those back; run side by side, both would count a file as their own, and the
// refused one would remove a file the other goes on using. Held for the unpacking and
// whatever reads or takes back its files; a thread that holds a folder's turn may take
// it again (the turn ends with its outermost holder). Different folders never wait for
// each other.
class UnpackFolderLock
{
public:
    explicit UnpackFolderLock(const QString &folder);
    ~UnpackFolderLock();
    UnpackFolderLock(const UnpackFolderLock &) = delete;
    UnpackFolderLock &operator=(const UnpackFolderLock &) = delete;

private:
    QString m_folder;
};
