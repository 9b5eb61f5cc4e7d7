/*
 * Corrects a requested index from the row count and the previously stored index, under a rule
 * looked up in a table.
 */
#include "library/models/IndexClamp.h"

int IndexClamp::clamp(int requested, int count, int stored, bool search, Beyond beyond)
{
    if (count <= 0)
        return -1;
    if (stored == -1)
        return 0;
    // With 3 rows, stored 5 and no search, AtOrAfterEnd gives 2, while AtEnd matches only stored 3
    // and returns the requested index.
    const bool isBeyond = beyond == Beyond::AtOrAfterEnd ? stored >= count : stored == count;
    if (isBeyond && !search)
        return count - 1;
    return requested;
}

namespace {
struct IndexClampRuleRow
{
    IndexClamp::Rule rule;
    IndexClamp::Beyond beyond;
    bool keepCounts;
};
constexpr IndexClampRuleRow indexClampRules[] = {
    {IndexClamp::Rule::A, IndexClamp::Beyond::AtOrAfterEnd, true},
    {IndexClamp::Rule::B, IndexClamp::Beyond::AtEnd, true},
    {IndexClamp::Rule::C, IndexClamp::Beyond::AtOrAfterEnd, false},
};
} // namespace

int IndexClamp::apply(Rule rule, int requested, int count, int stored, bool keep)
{
    for (const IndexClampRuleRow &row : indexClampRules) {
        // Rule C ignores keep: stored 4 with 3 rows gives 2, where rule A with keep set returns
        // the requested index.
        if (row.rule == rule)
            return clamp(requested, count, stored, row.keepCounts && keep, row.beyond);
    }
    return -1;
}
