#pragma once

#include <chrono>

#include "firmware/filehandler/CableUploadTimings.h"

// The waits and repeats of the ZID upload; the defaults are the design's values.
struct ZIDTimings : CableFamilyTimings<ZIDTimings>
{
    // After every identification, product-information and data packet, and after
    // the end packet of a file.
    std::chrono::microseconds packetGap = std::chrono::milliseconds(100);
    int identificationPackets = 11;

    static constexpr std::tuple kWaits{&ZIDTimings::packetGap};
};
