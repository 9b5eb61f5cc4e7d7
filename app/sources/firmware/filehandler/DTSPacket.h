#pragma once

#include <QByteArray>

#include <cstdint>

// The frames of the DTS bootloader. Inside the escaped fields every byte 0x02,
// 0x03, 0x05 or 0x10 is preceded by an extra 0x10; the checksum is the 8-bit sum
// of the frame from its byte 7 up to and including the closing 0x03, as sent.
class DTSPacket
{
public:
    static constexpr int kStartCommandSize = 16;
    // File bytes per data packet.
    static constexpr int kSlice = 96;
    // The offset travels in 24 bits.
    static constexpr quint32 kMaxOffset = 0xFFFFFF;

    // 33 54 45 C2, the identifier bytes, 02 00 00 32, 55 00 AA FF, 03, checksum.
    static QByteArray startCommand(uint8_t id1, uint8_t id2);
    // 33 54 45 C0, the identifier bytes, 02 00 00 30, offset bits 0-7 and 8-15
    // escaped, 0x60, bits 16-23 escaped, the kSlice bytes escaped, 03, checksum.
    static QByteArray dataPacket(uint8_t id1, uint8_t id2, quint32 offset, const uint8_t *slice);

    static bool needsEscape(uint8_t byte);
    static void appendEscaped(QByteArray &frame, uint8_t byte);
    // The sum from byte 7 to the end of the frame.
    static uint8_t checksum(const QByteArray &frame);
};
