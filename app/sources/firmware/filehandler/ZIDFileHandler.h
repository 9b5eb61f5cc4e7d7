#pragma once

#include "firmware/filehandler/GoldenSeaFileHandler.h"

// Firmware files of the ZID family: the GoldenSea layout and packets, and two more
// packets. The end, finish and continue-transfer packets carry the current file's
// last data block number (its block count - 1); the continue-transfer packet is
// built when it is asked for, from the file just sent.
class ZIDFileHandler : public GoldenSeaFileHandler
{
    Q_OBJECT
public:
    ZIDFileHandler();

    // 99 AE, the identification pattern, the sum (0x41).
    const uint8_t *getStartDataTransferPacket() override;
    const uint8_t *getContinueTransferPacket() override;
    const uint8_t *getEndPacket() override;
    const uint8_t *getFinishPacket() override;

private:
    Packet37::Bytes m_start{};
    Packet37::Bytes m_continue{};
};
