#pragma once

#include <QList>
#include <QString>

#include "library/Range.h"
#include "library/Series.h"

// The three levels of a library tree as the list models walk them: the top entries
// (series, ranges), their middle entries (fixtures, products) and the package rows
// below those (versions, components). Which middle rows stand for the same entry, and
// the name a package row is found by, are the library's own.
template<typename Top>
struct LibraryTreeLevels;

template<>
struct LibraryTreeLevels<Series>
{
    using Middle = SeriesFixture;
    using Leaf = FixtureVersion;
    static const QList<SeriesFixture> &middles(const Series &series) { return series.fixtures; }
    static const QList<FixtureVersion> &leaves(const SeriesFixture &fixture) { return fixture.versions; }
    static bool sameMiddle(const SeriesFixture &a, const SeriesFixture &b) { return a.name == b.name; }
    static const QString &leafName(const FixtureVersion &version) { return version.versionName; }
};

template<>
struct LibraryTreeLevels<Range>
{
    using Middle = PfProductEntry;
    using Leaf = PfComponentEntry;
    static const QList<PfProductEntry> &middles(const Range &range) { return range.products; }
    static const QList<PfComponentEntry> &leaves(const PfProductEntry &product) { return product.components; }
    // Name and device model IDs text; the components do not count.
    static bool sameMiddle(const PfProductEntry &a, const PfProductEntry &b)
    {
        return a.name == b.name && a.deviceModelIDs == b.deviceModelIDs;
    }
    static const QString &leafName(const PfComponentEntry &component) { return component.component; }
};
