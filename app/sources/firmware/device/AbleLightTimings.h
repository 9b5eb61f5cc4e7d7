#pragma once

#include <chrono>

#include "firmware/filehandler/CableUploadTimings.h"

// The waits of the AbleLight upload; the defaults are the design's values.
struct AbleLightTimings : CableFamilyTimings<AbleLightTimings>
{
    // Between a sync and its packet, and after packets, where the bootloader is quick.
    std::chrono::microseconds shortWait = std::chrono::milliseconds(10);
    // The command phase's waits, and the data phase's for the slow packets and pauses.
    std::chrono::microseconds longWait = std::chrono::milliseconds(1000);
    // After the second header packet, before the first data packet.
    std::chrono::microseconds beforeData = std::chrono::milliseconds(2000);
    // Data packets 1 to slowPackets get longWait between their sync and their send.
    int slowPackets = 10;
    // Every pauseEvery-th data packet is followed by longWait after each of its sends.
    int pauseEvery = 257;

    static constexpr std::tuple kWaits{&AbleLightTimings::shortWait, &AbleLightTimings::longWait,
                                       &AbleLightTimings::beforeData};
};
