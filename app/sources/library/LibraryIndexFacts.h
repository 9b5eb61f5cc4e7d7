#pragma once

#include <QString>

#include "utility/LibraryPaths.h"

// What sets one package library's index apart from the others', as data: the index
// member of its entries, the end of its package keys, how its log lines name an entry,
// how many names an entry path holds, and the rules its entries follow. The library
// engine reads its library's row; the handlers hold no copy of these facts.
struct LibraryIndexFacts
{
    QString listKey;          // "firmwarefiles", "fixturefiles", "partsfinderfiles"
    QString keySuffix;        // ".TovrekFirmware", ...
    QString entryWord;        // "firmware": "Refused firmware entry: ..."
    QString entryLogName;     // "fwEntry": "fwEntry value is not a string"
    int pathNames = 0;        // names in an entry path
    int sourceField = 0;      // the entry field that holds the file source
    bool marksDeleted = false;            // removing a CLOUD/DOWNLOADED/DELETED entry marks it DELETED
    bool requiresTokenKey = false;        // an entry whose token has no key is refused
    bool keepsTreeWithoutList = false;    // an index without listKey leaves the tree as it was
    bool resetsNewPackagePosition = false;  // a new package not found clears the levels not found
    bool logsFirstEntry = false;          // an addition that creates the index says so

    // The row of a library.
    static const LibraryIndexFacts &of(LibraryPaths::Library library);
};
