#pragma once

#include <QList>
#include <QString>

#include "library/Range.h"
#include "library/Series.h"

// The three levels of a library tree as the list models walk them: the top entries
// (series, ranges), their middle entries (fixtures, products) and the package rows
// below those (versions, components). Which middle rows stand for the same entry, and
// the name a package row is found by, are the library's own.
template<typename Field>
struct TreeLevelField;

template<typename Owner, typename Type>
struct TreeLevelField<Type Owner::*>
{
    using Entry = Owner;
};

// The fields that hold the levels: the middle entries of a top entry, the package rows
// of a middle entry and the name a package row is found by.
template<auto middlesField, auto leavesField, auto leafNameField>
struct TreeLevelFields
{
    using Top = typename TreeLevelField<decltype(middlesField)>::Entry;
    using Middle = typename TreeLevelField<decltype(leavesField)>::Entry;
    using Leaf = typename TreeLevelField<decltype(leafNameField)>::Entry;
    static const QList<Middle> &middles(const Top &top) { return top.*middlesField; }
    static const QList<Leaf> &leaves(const Middle &middle) { return middle.*leavesField; }
    static const QString &leafName(const Leaf &leaf) { return leaf.*leafNameField; }
};

template<typename Top>
struct LibraryTreeLevels;

template<>
struct LibraryTreeLevels<Series> : TreeLevelFields<&Series::fixtures, &SeriesFixture::versions, &FixtureVersion::versionName>
{
    static bool sameMiddle(const SeriesFixture &a, const SeriesFixture &b) { return a.name == b.name; }
};

template<>
struct LibraryTreeLevels<Range> : TreeLevelFields<&Range::products, &PfProductEntry::components, &PfComponentEntry::component>
{
    // Name and device model IDs text; the components do not count.
    static bool sameMiddle(const PfProductEntry &a, const PfProductEntry &b)
    {
        return a.name == b.name && a.deviceModelIDs == b.deviceModelIDs;
    }
};
