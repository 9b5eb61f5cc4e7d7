#pragma once

#include <chrono>

#include "utility/TimingScale.h"

// Waits every cable-road worker shares; the defaults are the design's values.
// A family's own waits live in its own timings struct.
struct CableUploadTimings
{
    // The pause after the last unit of an upload, before the success report.
    std::chrono::microseconds finalPause = std::chrono::milliseconds(500);
    // How often a break request is tried before the step counts as failed.
    int breakTries = 100;

    CableUploadTimings scaled(double factor) const
    {
        CableUploadTimings t = *this;
        t.finalPause = scaledDuration(finalPause, factor);
        return t;
    }
};

// A family's timings with its shared waits and each of the named waits scaled by the
// factor; counts and repeats stay as they are.
template <class FamilyTimings, class... Waits>
FamilyTimings scaledFamilyTimings(const FamilyTimings &timings, double factor, Waits FamilyTimings::*...waits)
{
    FamilyTimings t = timings;
    t.common = timings.common.scaled(factor);
    ((t.*waits = scaledDuration(t.*waits, factor)), ...);
    return t;
}
