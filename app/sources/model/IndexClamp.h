#pragma once

#include <climits>

#include <QtGlobal>

// The correction every selection of the firmware list models makes to a requested
// index before storing it. Which stored index counts as beyond the list is the one
// difference between the models' selections, kept as data.
class IndexClamp
{
public:
    enum class Beyond {
        AtOrAfterEnd,  // stored >= count
        AtEnd,         // stored == count (the last row was just removed)
    };

    // count 0 -> -1; stored -1 -> 0; stored beyond the list without a search ->
    // count - 1; otherwise the requested index.
    static int clamp(int requested, int count, int stored, bool search, Beyond beyond);
    // The parts-finder lists' repair rule, which looks at the current index, not at
    // the requested one: count 0 -> -1; current -1 -> 0; current at or beyond the
    // end -> count - 1; otherwise the requested index, unchecked (it may name no row,
    // so every read of a stored index goes through inside()).
    static int repair(int requested, int count, int current)
    {
        return clamp(requested, count, current, false, Beyond::AtOrAfterEnd);
    }
    // The three rules of the cloud administration lists, one table: A and B keep a
    // stored index beyond the list while a search runs (B moves only an index equal
    // to the count); C has no keep flag.
    enum class Rule { A, B, C };
    static int apply(Rule rule, int requested, int count, int stored, bool keep);
    // An index QML handed in as unsigned: -1 arrives as 4294967295; anything beyond
    // the int range designates no row.
    static int fromQml(uint index) { return index > uint(INT_MAX) ? -1 : int(index); }
    // Whether index is a row of a list of count rows.
    static bool inside(int index, int count) { return index >= 0 && index < count; }
};
