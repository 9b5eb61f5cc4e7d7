#pragma once

#include <array>

#include "Series.h"

// The levels of a series tree (series / fixture / version) as the library engine
// walks them: each level's type, its list of the level below, its name and the
// version's file source.
struct SeriesTreeLevels
{
    using Top = Series;
    using Middle = SeriesFixture;
    using Leaf = FixtureVersion;
    static constexpr auto middles = &Series::fixtures;
    static constexpr auto leaves = &SeriesFixture::versions;
    static constexpr auto topName = &Series::name;
    static constexpr auto middleName = &SeriesFixture::name;
    static constexpr auto leafName = &FixtureVersion::versionName;
    static constexpr auto leafSource = &FixtureVersion::fileSource;
};
