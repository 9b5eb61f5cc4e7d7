#pragma once

#include <QByteArray>
#include <QString>

#include "firmware/filehandler/Packet37.h"
#include "firmware/filehandler/WholeFileHandler.h"

// Firmware files of the GoldenSea family (layout: Packet37File). Parsing reads the
// file, checks its size, derives the key byte and builds the identification and
// product-information packets; the data, end and finish packets are built on
// request in one shared buffer, valid until the next such request.
//
// Used on the GoldenSea worker's thread.
class GoldenSeaFileHandler : public WholeFileHandler
{
    Q_OBJECT
public:
    GoldenSeaFileHandler();

    bool parseFirmwareFile(const QString &path) override;
    int getBlockCount() override;
    bool computeTotalBlocks(QStringList &files) override;
    const uint8_t *getIdentificationPacket() override;
    const uint8_t *getProductInfoPacket() override;
    const uint8_t *getDataPacket(int block) override;
    const uint8_t *getEndPacket() override;
    const uint8_t *getFinishPacket() override;

    uint8_t key() const { return m_key; }

protected:
    // The data blocks of the current file (count - 1).
    uint16_t lastBlockNumber() const { return uint16_t(qMax(0, getBlockCountConst() - 1)); }
    int getBlockCountConst() const;
    Packet37::Bytes &sharedPacket() { return m_shared; }

private:
    uint8_t m_key = 0;
    uint16_t m_blockNumber = 0;
    Packet37::Bytes m_identification{};
    Packet37::Bytes m_productInfo{};
    Packet37::Bytes m_shared{};
};
