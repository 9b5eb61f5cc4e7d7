#pragma once

#include <array>
#include <cstdint>

// The 37-byte packet that the GoldenSea, ZID and REZ bootloaders take over the DMX
// line: a start byte, a command, a 16-bit big-endian block number, 32 payload bytes
// and the 8-bit sum of bytes 0 to 35. On the cable every packet byte is followed by
// a marker byte (74 line bytes), in one of two encodings.
class Packet37
{
public:
    static constexpr int kSize = 37;
    static constexpr int kLineSize = 2 * kSize;
    static constexpr int kPayload = 32;
    static constexpr int kBody = 34; // bytes 2 to 35

    static constexpr uint8_t kStart = 0xA9;
    // The start byte of ZID's start-data-transfer and REZ's reset packet.
    static constexpr uint8_t kStartAlternate = 0x99;

    enum Command : uint8_t {
        Identification = 0xA8,
        ProductInformation = 0xA9,
        Data = 0xAA,
        EndOfData = 0xAB,
        Finish = 0xAC,
        ContinueTransfer = 0xAD,
        StartOrReset = 0xAE
    };

    using Bytes = std::array<uint8_t, kSize>;
    using Line = std::array<uint8_t, kLineSize>;

    // Start byte, command, block number, the payload (null: zeros), the sum.
    static Bytes build(uint8_t start, uint8_t command, uint16_t block, const uint8_t *payload);
    // Start byte, command, the identification pattern as bytes 2 to 35
    // (AA A8 AB A8 ... BA A8), the sum.
    static Bytes withPattern(uint8_t start, uint8_t command);
    static uint8_t sum(const uint8_t *packet);

    // Marker 0x00 after byte 0 and 0x01 after every other byte.
    static Line bytePadding(const uint8_t *packet);
    // Marker 0x01 after every byte, byte 0 included.
    static Line zidBytePadding(const uint8_t *packet);
};
