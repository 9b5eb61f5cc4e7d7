#pragma once

#include "firmware/device/CableFamilyPrivate.h"
#include "firmware/device/Packet37DevicePrivate.h"
#include "firmware/device/ZIDTimings.h"

// The ZID worker. One file: the line set-up, the breaks (1, 00 01 5E) and (0,
// 00 00 B1), the start-data-transfer packet (01 after every byte), the
// identification packet identificationPackets times, the product information,
// the data packets and the end packet, each followed by packetGap; then, between
// files, the continue-transfer packet of the file just sent, or after the last
// file the finish packet. The product-information and finish packets must go
// through for the upload to succeed.
//
// Progress: one unit per data packet.
class ZIDPrivate : public CableFamilyPrivate<ZIDPrivate, Packet37DevicePrivate, ZIDTimings, "ZID", 532>
{
    Q_OBJECT
public:
    using CableFamilyPrivate::CableFamilyPrivate;

protected:
    Step uploadCurrentFile() override;
};
