#pragma once

// A place in a three-level library tree: the indexes of the top level, the middle
// level below it and the leaf below that; -1 where a level was not found.
struct TreePosition
{
    int top = -1;
    int middle = -1;
    int leaf = -1;
    bool found() const { return top >= 0 && middle >= 0 && leaf >= 0; }
};
