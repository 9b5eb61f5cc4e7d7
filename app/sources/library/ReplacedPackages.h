#pragma once

#include <QJsonObject>
#include <QString>

#include "utility/LibraryPaths.h"

// The packages an import replaces. The package standing at the import's place is
// renamed aside to ".<file name>.replaced" (a number may follow) in its own folder and
// stays there until the import's index entry was or was not written. A process that
// ends in between leaves the aside file behind; the library's first load settles it,
// and the index decides: where the index names the package in place and does not
// describe the replaced one, the replaced one is deleted; everywhere else (the index
// still describes the replaced package, names neither, or the package in place is
// missing or unreadable) the replaced one is renamed back over its place in one step.
//
// An import holds its place while its aside file waits, so a load on another thread
// never settles an import that is still running. Safe on any thread; the hold lock is
// a leaf lock, kept while one place is settled.
class ReplacedPackages
{
public:
    // Holds target for this process and gives a free aside name beside it.
    static QString holdPlace(const QString &target);
    // Lets a place go once its import was settled.
    static void releasePlace(const QString &target);

    // Settles every aside file in the local folder of library that no running import
    // holds, with index (the library's index as it is on disk; empty when missing or
    // unreadable). Only the libraries an import places packages in have aside files.
    static void settle(LibraryPaths::Library library, const QJsonObject &index);
};
