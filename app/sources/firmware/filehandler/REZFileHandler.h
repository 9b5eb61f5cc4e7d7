#pragma once

#include "firmware/filehandler/REZTimings.h"
#include "firmware/filehandler/GoldenSeaFileHandler.h"

// Firmware files of the REZ family: the GoldenSea layout and packets, plus the
// reset packet (99 AE, the identification pattern, sum 0x41) and the file's
// variant, read from the descrambled product information:
//   position 11 "K" and 13 "N": new; position 20 "S", "M" or other picks its wait;
//   anything else: old.
// The variant and its wait belong to the file parsed last.
class REZFileHandler : public GoldenSeaFileHandler
{
    Q_OBJECT
public:
    REZFileHandler();

    bool parseFirmwareFile(const QString &path) override;
    const uint8_t *getResetPacket() override;
    bool isNewFormat() override;
    // The design's wait after the product information, in milliseconds.
    int getPacketDelay() override;

    REZTimings::Variant variant() const { return m_variant; }
    // The variant of a descrambled product information (32 bytes).
    static REZTimings::Variant variantOf(const uint8_t *productInfo32);

private:
    Packet37::Bytes m_reset{};
    REZTimings::Variant m_variant = REZTimings::Variant::Old;
    bool m_newFormat = false;
    int m_packetDelay = 0;
};
