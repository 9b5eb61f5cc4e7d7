#pragma once

#include <QByteArray>

#include "firmware/device/CableFamilyPrivate.h"
#include "firmware/device/VrennTimings.h"

// The Vrenn worker. One file: the line switched to 250,000 baud with 9 data bits,
// a burst of empty packets to wake the bootloaders, then per block its data in
// slices of 512 bytes (the first slice sent firstSliceRepeats times, every later
// one sliceRepeats times) and a closing packet with the block's size and code, and
// after the last block a closing burst of empty packets. Every packet is 561 bytes,
// sent padded with a marker byte after each of its bytes (1122 bytes).
//
// Progress: 512 units per data slice, the last slice of a block too; the upload's
// total is the sum of the block sizes (the device caps current at it).
class VrennDevicePrivate : public CableFamilyPrivate<VrennDevicePrivate, CableDevicePrivate, VrennTimings, "Vrenn", 561>
{
    Q_OBJECT
public:
    static constexpr int kPacketSize = kFrameSize; // one packet a frame
    static constexpr int kPaddedSize = 2 * kPacketSize;
    static constexpr int kSlice = 512;
    static constexpr quint32 kClosingOffset = 0xFFFFFFFF;

    // The packet layout: offset and size of each field (multi-byte numbers
    // little-endian).
    struct Field
    {
        int offset;
        int size;
    };
    static constexpr Field kPrefix{0, 3};      // F9 06 01
    static constexpr Field kProductId{3, 3};   // the file header's product ID
    static constexpr Field kTag{6, 1};         // the block's tag
    static constexpr Field kSubtag{7, 1};      // the block's subtag
    static constexpr Field kSliceOffset{8, 4}; // in the block; all ones in a closing packet
    static constexpr Field kSliceLength{12, 2};
    static constexpr Field kPayload{14, kSlice};
    static constexpr Field kHeaderSum{526, 1}; // 8-bit sum of bytes 0 to 13
    static constexpr Field kChunkSums{527, 32}; // byte k: 8-bit sum of payload bytes 16k to 16k + 15
    static constexpr Field kSum{559, 2};       // 16-bit sum of bytes 0 to 525
    static constexpr int kChunk = 16;

    // What one packet says; the sums are computed when it is built.
    struct Content
    {
        QByteArray productId; // 3 bytes, zeros when empty
        uint8_t tag = 0;
        uint8_t subtag = 0;
        quint32 sliceOffset = 0;
        quint16 sliceLength = 0;
        QByteArray payload; // at most 512 bytes, zero-padded
    };

    static Content emptyContent();
    static Content dataContent(const QByteArray &productId, uint8_t tag, uint8_t subtag, quint32 offset,
                               const QByteArray &slice);
    // 504 zeros, then the block size in 24 bits, the code in 32 bits and the subtag.
    static Content closingContent(const QByteArray &productId, uint8_t tag, uint8_t subtag, quint32 blockSize,
                                  quint32 code);
    // The 561 bytes of a packet.
    static QByteArray buildPacket(const Content &content);
    // 0x00 after the first byte, 0x01 after every other byte.
    static void padBytes(QByteArray *input, QByteArray *paddedOutput);

    using CableFamilyPrivate::CableFamilyPrivate;

protected:
    Step uploadCurrentFile() override;
    bool countUpload(QStringList &files) override;

private:
    // Each returns false when a send failed or the upload was stopped.
    bool writeZeroPacket();
    bool writeFirmwarePacket(const QByteArray &productId, uint8_t tag, uint8_t subtag, const QByteArray &data);
    bool writeLastPacket(const QByteArray &productId, uint8_t tag, uint8_t subtag, quint32 size, quint32 code);
    bool send(const Content &content);

    QByteArray m_padded;
};
