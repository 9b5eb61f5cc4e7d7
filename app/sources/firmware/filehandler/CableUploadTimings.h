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
