#pragma once

#include "firmware/device/CableFamilyPrivate.h"
#include "firmware/device/DTSTimings.h"

// The DTS worker. One file: control words (0, 0x2100) and (0, 0x2101), the line
// switched to 250,000 baud (8 data bits, byte 4 = 2), a break and the start
// command, `prepare` for the fixture, then the whole file in data packets of 96
// bytes (DTSPacket), each preceded by the breaks (0, 00 01 80) and (0x100,
// 00 03 E8) and followed by the break (0x100, 00 75 30) and packetGap. The last
// packet's bytes past the end of the file are zeros. A cancel keeps back a packet
// whose data have not gone; one whose data have gone is closed by its break first,
// so that a cancel with the last packet leaves the fixture with the whole file, and
// the upload ends completed.
//
// Breaks are tried a bounded number of times; one the cable never takes ends the
// upload as failed. Progress: 96 units per packet; the total is the files' bytes.
class DTSDevicePrivate : public CableFamilyPrivate<DTSDevicePrivate, CableDevicePrivate, DTSTimings, "DTS", 532>
{
    Q_OBJECT
public:
    using CableFamilyPrivate::CableFamilyPrivate;

protected:
    Step uploadCurrentFile() override;
    bool countUpload(QStringList &files) override;
};
