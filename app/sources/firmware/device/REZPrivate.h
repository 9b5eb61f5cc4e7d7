#pragma once

#include "firmware/device/CableFamilyPrivate.h"
#include "firmware/device/Packet37DevicePrivate.h"
#include "firmware/filehandler/REZTimings.h"

// The REZ worker. Every file: the line set-up; for the first file of the upload
// only, the breaks (1, 00 01 5E) and (0, 00 00 B1) and resetPackets reset packets
// (01 after every byte); then beforeIdentification, identificationPackets
// identification packets, the product information twice back to back, the
// variant's wait, the data packets each followed by the variant's gap, and the end
// packet; after the end packet of the last file, the finish packet. Every packet
// write, both product-information copies and the finish packet included, must
// succeed for the upload to succeed.
//
// The wait before the identification packets and the variant's wait after the
// product information are not cut short by a cancel: the bootloader is given its
// time, and the cancel is acted on at the next check after it.
//
// Progress: one unit per data packet.
class REZPrivate : public CableFamilyPrivate<REZPrivate, Packet37DevicePrivate, REZTimings, "REZ", 532>
{
    Q_OBJECT
public:
    using CableFamilyPrivate::CableFamilyPrivate;

protected:
    Step uploadCurrentFile() override;

private:
    // Sends the packet `count` times, each followed by packetGap, logging each
    // success with `text`; false when stopped or a write failed.
    bool sendRepeated(const uint8_t *packet, Encoding encoding, int count, const QString &text);
    REZTimings::Variant currentVariant() const;
};
