#pragma once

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
    // Whether index is a row of a list of count rows.
    static bool inside(int index, int count) { return index >= 0 && index < count; }
};
