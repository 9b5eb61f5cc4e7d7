#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The firmware file layout shared by the GoldenSea, ZID and REZ families: a 96-byte
// header (which yields the key byte and is never sent), 32 bytes of product
// information at offset 96, then the firmware in 32-byte blocks from offset 128
// (the last may be short). Everything sent is scrambled by a bytewise XOR with the
// key byte.
//
// Blocks: 0 is the product information, 1 to count - 1 the data packets. Block
// numbers travel in 16 bits, so a file may hold at most 65,535 data blocks.
class Packet37File
{
public:
    static constexpr int kHeaderSize = 96;
    static constexpr int kProductInfoOffset = 96;
    static constexpr int kDataOffset = 128;
    static constexpr int kBlock = 32;
    static constexpr int kMaxDataBlocks = 65535;
    static constexpr qint64 kMaxSize = kDataOffset + qint64(kBlock) * kMaxDataBlocks;

    // Empty when the bytes are a file of the layout, else why not.
    static QString check(const QByteArray &bytes);
    // The number of blocks of a file of that size (1 up to 128 bytes).
    static int blockCount(qint64 size);
    // The key byte of a file: the XOR of the header bytes at kKeyOffsets. The one
    // place the derivation lives; every family of the layout uses it.
    static uint8_t deriveKey(const QByteArray &bytes);
    static constexpr int kKeyOffsets[5] = {0x05, 0x1B, 0x31, 0x47, 0x5D};
    // 32 bytes from the file offset, each XORed with the key; zeros (not XORed)
    // past the end of the file.
    static void descramble(const QByteArray &bytes, qint64 offset, uint8_t key, uint8_t *out32);
};
