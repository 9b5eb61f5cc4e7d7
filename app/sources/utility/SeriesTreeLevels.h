#pragma once

#include "LibraryTreeLevels.h"
#include "Series.h"

// The levels of a series tree: series / fixture / version.
using SeriesTreeLevels = LibraryTreeLevels<&Series::fixtures, &SeriesFixture::versions, &Series::name,
                                           &SeriesFixture::name, &FixtureVersion::versionName,
                                           &FixtureVersion::fileSource>;
