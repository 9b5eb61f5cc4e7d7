#include "library/LibraryIndexFacts.h"

#include <array>

const LibraryIndexFacts &LibraryIndexFacts::of(LibraryPaths::Library library)
{
    // By LibraryPaths::Library: firmware, fixture files, parts finder.
    static const std::array<LibraryIndexFacts, 3> rows{{
        {.listKey = QStringLiteral("firmwarefiles"),
         .keySuffix = QStringLiteral(".TovrekFirmware"),
         .entryWord = QStringLiteral("firmware"),
         .entryLogName = QStringLiteral("fwEntry"),
         .pathNames = 3,
         .sourceField = 4,
         .marksDeleted = true},
        // The version is in the key; a fixture's folder holds all its versions.
        {.listKey = QStringLiteral("fixturefiles"),
         .keySuffix = QStringLiteral(".TovrekFixture"),
         .entryWord = QStringLiteral("fixture-file"),
         .entryLogName = QStringLiteral("fixEntry"),
         .pathNames = 2,
         .sourceField = 1},
        {.listKey = QStringLiteral("partsfinderfiles"),
         .keySuffix = QStringLiteral(".TovrekPartsFinder"),
         .entryWord = QStringLiteral("parts-finder"),
         .entryLogName = QStringLiteral("pfEntry"),
         .pathNames = 3,
         .sourceField = 4,
         .marksDeleted = true,
         .requiresTokenKey = true,
         .keepsTreeWithoutList = true,
         .resetsNewPackagePosition = true,
         .logsFirstEntry = true},
    }};
    return rows.at(std::size_t(library));
}
