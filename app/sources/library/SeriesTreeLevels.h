#pragma once

#include "library/LibraryIndexLevels.h"
#include "library/Series.h"

// The levels of a series tree: series / fixture / version, versions newest first by
// the version order.
using SeriesTreeLevels = LibraryIndexLevels<&Series::fixtures, &SeriesFixture::versions, &Series::name,
                                           &SeriesFixture::name, &FixtureVersion::versionName,
                                           &FixtureVersion::fileSource, &FixtureVersion::key, true>;
