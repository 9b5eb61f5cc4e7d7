#pragma once

#include <chrono>

#include "firmware/filehandler/CableUploadTimings.h"

// The waits of the DTS upload; the defaults are the design's values.
struct DTSTimings : CableFamilyTimings<DTSTimings>
{
    // From the start command to the first data packet: the fixture prepares.
    std::chrono::microseconds prepare = std::chrono::milliseconds(6500);
    // After each data packet.
    std::chrono::microseconds packetGap = std::chrono::milliseconds(30);

    static constexpr std::tuple kWaits{&DTSTimings::prepare, &DTSTimings::packetGap};
};
