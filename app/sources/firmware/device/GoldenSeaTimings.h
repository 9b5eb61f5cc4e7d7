#pragma once

#include <chrono>

#include "firmware/filehandler/CableUploadTimings.h"

// The waits of the GoldenSea upload; the defaults are the design's values.
struct GoldenSeaTimings : CableFamilyTimings<GoldenSeaTimings>
{
    // The identification packet goes out until this has passed...
    std::chrono::microseconds identificationPhase = std::chrono::milliseconds(4000);
    // ...with this wait after each send.
    std::chrono::microseconds identificationGap = std::chrono::milliseconds(100);
    // After the product information, each data packet and before and after the end packet.
    std::chrono::microseconds packetGap = std::chrono::milliseconds(5);

    static constexpr std::tuple kWaits{&GoldenSeaTimings::identificationPhase, &GoldenSeaTimings::identificationGap,
                                       &GoldenSeaTimings::packetGap};
};
