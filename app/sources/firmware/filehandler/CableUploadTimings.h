#pragma once

#include <chrono>
#include <tuple>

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

// The base of a family's timings struct: the shared waits in `common`, and
// scaled(), which scales them and each wait the family lists in its kWaits (a tuple
// of pointers to its members); counts and repeats stay as they are.
template <class Family>
struct CableFamilyTimings
{
    CableUploadTimings common;

    Family scaled(double factor) const
    {
        Family t = static_cast<const Family &>(*this);
        t.common = common.scaled(factor);
        std::apply([&](auto... waits) { ((t.*waits = scaledDuration(t.*waits, factor)), ...); }, Family::kWaits);
        return t;
    }
};
