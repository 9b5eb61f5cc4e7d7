#pragma once

#include "firmware/device/CableDevicePrivate.h"
#include "firmware/filehandler/Packet37.h"

// The worker base of the families whose bootloaders take 37-byte packets over the
// DMX line (GoldenSea, and the families after it): the line set-up before every
// file and the sending of one packet in either line encoding.
class Packet37DevicePrivate : public CableDevicePrivate
{
    Q_OBJECT
public:
    using CableDevicePrivate::CableDevicePrivate;

protected:
    enum class Encoding { Byte, Zid };

    // Alternate setting 0, control words (0, 0x2100) and (0, 0x2101), line settings
    // 00 03 D0 90 00 00 09 00 00 (250,000 baud, 9 data bits). Results are not looked
    // at: the cable facade reports a failure itself.
    void lineSetUp();
    // One packet as 74 line bytes on pipe 2; false when the transfer failed.
    bool sendPacket(const uint8_t *packet, Encoding encoding = Encoding::Byte);
    // The product information, then every data packet of the current file, each
    // followed by `gap`; one unit per data packet. False when stopped or a write failed.
    bool sendInformationAndData(std::chrono::nanoseconds gap);
    // One identification packet followed by `gap`: Sent, or how the upload ends.
    Step sendIdentification(std::chrono::nanoseconds gap);
    // `gap`, the end packet, `gap`, and after the last file the finish packet: Sent,
    // or how the upload ends.
    Step sendEndAndFinish(std::chrono::nanoseconds gap);
    // After the end packet of the upload's last file: `gap`, then the finish packet,
    // whatever stop comes meanwhile (only the worker's shutdown ends it early).
    Step finishAfterTheLastEnd(std::chrono::nanoseconds gap);
};
