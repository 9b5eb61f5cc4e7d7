#pragma once

#include <chrono>

#include "firmware/filehandler/CableUploadTimings.h"

// The waits and repeats of the ZID upload; the defaults are the design's values.
struct ZIDTimings
{
    CableUploadTimings common;
    // After every identification, product-information and data packet, and after
    // the end packet of a file.
    std::chrono::microseconds packetGap = std::chrono::milliseconds(100);
    int identificationPackets = 11;

    ZIDTimings scaled(double factor) const
    {
        return scaledFamilyTimings(*this, factor, &ZIDTimings::packetGap);
    }
};
