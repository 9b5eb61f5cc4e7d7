#pragma once

#include "firmware/device/CableFamilyPrivate.h"
#include "firmware/device/GoldenSeaTimings.h"
#include "firmware/device/Packet37DevicePrivate.h"

// The GoldenSea worker. One file: the line set-up, the identification packet every
// identificationGap until identificationPhase has passed, the product information,
// every data packet followed by packetGap, then the end packet; after the end
// packet of the last file, the finish packet. Every write, the product information
// and finish packets included, must succeed for the upload to succeed.
//
// Progress: one unit per data packet.
class GoldenSeaPrivate
    : public CableFamilyPrivate<GoldenSeaPrivate, Packet37DevicePrivate, GoldenSeaTimings, "GoldenSea", 532>
{
    Q_OBJECT
public:
    using CableFamilyPrivate::CableFamilyPrivate;

protected:
    Step uploadCurrentFile() override;
};
