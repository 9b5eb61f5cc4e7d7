#pragma once

#include <chrono>

#include "firmware/filehandler/CableUploadTimings.h"

// The waits of the Tovrek upload; the defaults are the design's values.
struct TovrekTimings : CableFamilyTimings<TovrekTimings>
{
    // Empty DMX frames before the boot header.
    std::chrono::microseconds zeroFlood = std::chrono::milliseconds(6000);
    // Frames carrying the boot header.
    std::chrono::microseconds headerFlood = std::chrono::milliseconds(700);
    // From the end of the header frames to the first block.
    std::chrono::microseconds firstBlock = std::chrono::milliseconds(4500);
    // After the closing zero transfer of a file.
    std::chrono::microseconds closingPause = std::chrono::milliseconds(3000);
    // Boot mode: from writeBootModeData to the first block.
    std::chrono::microseconds bootModeFirstBlock = std::chrono::milliseconds(2000);

    static constexpr std::tuple kWaits{&TovrekTimings::zeroFlood, &TovrekTimings::headerFlood,
                                       &TovrekTimings::firstBlock, &TovrekTimings::closingPause,
                                       &TovrekTimings::bootModeFirstBlock};
};
