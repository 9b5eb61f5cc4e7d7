#include "firmware/filehandler/Packet37.h"

#include <cstring>

uint8_t Packet37::sum(const uint8_t *packet)
{
    uint8_t s = 0;
    for (int i = 0; i < kSize - 1; ++i)
        s = uint8_t(s + packet[i]);
    return s;
}

Packet37::Bytes Packet37::build(uint8_t start, uint8_t command, uint16_t block, const uint8_t *payload)
{
    Bytes p{};
    p[0] = start;
    p[1] = command;
    p[2] = uint8_t(block >> 8);
    p[3] = uint8_t(block);
    if (payload)
        std::memcpy(p.data() + 4, payload, kPayload);
    p[kSize - 1] = sum(p.data());
    return p;
}

Packet37::Bytes Packet37::withPattern(uint8_t start, uint8_t command)
{
    Bytes p{};
    p[0] = start;
    p[1] = command;
    for (int k = 0; k < kBody / 2; ++k) {
        p[2 + 2 * k] = uint8_t(0xAA + k);
        p[3 + 2 * k] = 0xA8;
    }
    p[kSize - 1] = sum(p.data());
    return p;
}

Packet37::Line Packet37::bytePadding(const uint8_t *packet)
{
    Line line{};
    for (int k = 0; k < kSize; ++k) {
        line[size_t(2 * k)] = packet[k];
        line[size_t(2 * k + 1)] = k == 0 ? 0x00 : 0x01;
    }
    return line;
}

Packet37::Line Packet37::zidBytePadding(const uint8_t *packet)
{
    Line line{};
    for (int k = 0; k < kSize; ++k) {
        line[size_t(2 * k)] = packet[k];
        line[size_t(2 * k + 1)] = 0x01;
    }
    return line;
}
