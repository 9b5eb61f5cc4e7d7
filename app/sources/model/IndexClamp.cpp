/*
 * Corrects a requested row index by the stored one: count 3, stored 3, requested 0, no search
 * gives 2.
 */
#include "IndexClamp.h"

int IndexClamp::clamp(int requested, int count, int stored, bool search, Beyond beyond)
{
    if (count <= 0)
        return -1;
    if (stored == -1)
        return 0;
    const bool isBeyond = beyond == Beyond::AtOrAfterEnd ? stored >= count : stored == count;
    if (isBeyond && !search)
        return count - 1;
    return requested;
}
