#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

#include "firmware/filehandler/WholeFileHandler.h"

// Firmware files of the AbleLight family: a 112-byte header (which yields the key
// byte and is never sent), a 32-byte header block at 112, then the firmware in
// 256-byte blocks from 144 (the last may be short). Everything sent is scrambled
// by a bytewise XOR with the key byte.
//
// Packets: four 37-byte command packets (first, company, version, header) built at
// parse, 261-byte data packets built on request, and the end and finish packets,
// which repeat the first 32 data bytes of the last data packet built. Command
// packets are 00, command, 00, 32 payload bytes and a 16-bit big-endian sum (plus
// 0x55); data packets 00, a 16-bit little-endian sequence number (16 for the first
// packet of a file), 256 data bytes and the same kind of sum.
//
// Used on the AbleLight worker's thread.
class Ablelightfilehandler : public WholeFileHandler
{
    Q_OBJECT
public:
    static constexpr int kHeaderSize = 112;
    static constexpr int kHeaderBlockOffset = 112;
    static constexpr int kDataOffset = 144;
    static constexpr int kBlock = 256;
    static constexpr int kCommandSize = 37;
    static constexpr int kDataPacketSize = 261;
    static constexpr uint16_t kFirstSequence = 15;
    // Sequence numbers 16 to 65535: one past that, numbers would repeat.
    static constexpr int kMaxDataPackets = 0xFFFF - kFirstSequence;
    static constexpr qint64 kMaxSize = kDataOffset + qint64(kBlock) * kMaxDataPackets;

    using Command = std::array<uint8_t, kCommandSize>;
    using DataPacket = std::array<uint8_t, kDataPacketSize>;

    enum CommandCode : uint8_t { First = 1, Company = 2, Version = 3, Header = 4, End = 5, Finish = 6 };

    Ablelightfilehandler();

    bool parseFirmwareFile(const QString &path) override;
    int getBlockCount() override;
    bool computeTotalBlocks(QStringList &files) override;
    const uint8_t *getFirstPacket() override;
    const uint8_t *getCompanyPacket() override;
    const uint8_t *getVersionPacket() override;
    const uint8_t *getHeaderPacket() override;
    const uint8_t *getDataPacket(int packet) override;
    const uint8_t *getEndPacket() override;
    const uint8_t *getFinishPacket() override;
    bool isDelayRequired() override;
    int isNextICPresent() override;

    uint8_t key() const { return m_key; }

    // --- the layout, as pure functions
    // Empty when the bytes are a file of the layout, else why not.
    static QString check(const QByteArray &bytes);
    // 1 plus the number of data blocks of a file of that size (1 up to 144 bytes).
    static int blockCount(qint64 size);
    // The key byte of a file: the XOR of the header bytes at kKeyOffsets. The one
    // place the derivation lives.
    static uint8_t getFileKey(const QByteArray &bytes);
    static constexpr int kKeyOffsets[4] = {0x0B, 0x2C, 0x4D, 0x6E};
    // The sum of the bytes plus 0x55, modulo 65536.
    static uint16_t checksum(const uint8_t *bytes, int count);
    static Command command(uint8_t code, const uint8_t *payload32);
    // Data packet `packet` (1 based) of the file with that sequence number: the file
    // bytes XOR key, the key itself at the offset equal to the file's size, zeros past it.
    static DataPacket dataPacket(const QByteArray &bytes, uint8_t key, uint16_t sequence, int packet);

private:
    void createfirstPacket();
    uint8_t descrambled(int offset) const;

    uint8_t m_key = 0;
    uint16_t m_sequence = kFirstSequence;
    Command m_first{};
    Command m_company{};
    Command m_version{};
    Command m_header{};
    Command m_endFinish{};
    DataPacket m_data{};
};
