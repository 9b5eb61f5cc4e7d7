#pragma once

#include "library/models/IndexClamp.h"
#include "library/models/ListRowsModel.h"

// How one list of a library tree behaves, as data: the clamp rule that corrects the
// index it keeps for each level of the tree (top: series or range; middle: fixture or
// product; row: version or component), how it swaps its rows, and, for a middle list,
// how it updates them in place.
struct TreeListRules
{
    IndexClamp::Rule top = IndexClamp::Rule::C;
    IndexClamp::Rule middle = IndexClamp::Rule::C;
    IndexClamp::Rule row = IndexClamp::Rule::C;
    RowSteps steps = RowSteps::Block;
    RowMerge merge = RowMerge::InListOrder;
    bool mergeWhileSearching = false;  // whether a search may update in place too
    int sourceRole = -1;               // the role that shows a package row's file source
};
