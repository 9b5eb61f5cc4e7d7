#pragma once

#include <chrono>

#include "firmware/filehandler/CableUploadTimings.h"

// The waits and repeats of the Vrenn upload; the defaults are the design's values.
struct VrennTimings : CableFamilyTimings<VrennTimings>
{
    // After each empty packet of a wake-up or closing burst, and after each send of
    // a block's first slice.
    std::chrono::microseconds packetGap = std::chrono::milliseconds(25);
    // After the opening burst.
    std::chrono::microseconds afterWakeUp = std::chrono::milliseconds(100);
    // Before a block's data and again before its closing packet.
    std::chrono::microseconds blockGap = std::chrono::milliseconds(165);
    // Before each send of a block's later slices.
    std::chrono::microseconds repeatGap = std::chrono::milliseconds(82);
    // After the closing burst of a file.
    std::chrono::microseconds afterClosingBurst = std::chrono::milliseconds(500);
    // Empty packets per burst.
    int burstPackets = 150;
    // Sends of a block's first slice, and of each later slice.
    int firstSliceRepeats = 81;
    int sliceRepeats = 3;

    static constexpr std::tuple kWaits{&VrennTimings::packetGap, &VrennTimings::afterWakeUp, &VrennTimings::blockGap,
                                       &VrennTimings::repeatGap, &VrennTimings::afterClosingBurst};
};
