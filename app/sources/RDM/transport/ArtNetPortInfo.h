#pragma once

#include <cstdint>

// What an Art-Net node told about one of its ports: the port key (ArtPollReply
// BindIndex or ArtTodData Port), NetSwitch, SubSwitch and the output universe.
// All four are unsigned bytes: a bind index above 127 stays a positive key.
struct ArtNetPortInfo
{
    uint8_t port = 0;
    uint8_t net = 0;
    uint8_t subNet = 0;
    uint8_t address = 0;

    // The 15-bit port-address, net << 8 | subNet << 4 | address.
    uint16_t portAddress() const { return uint16_t((net << 8 | subNet << 4 | address) & 0xFFFF); }
    // The one-byte Address field of the packets sent to the port.
    uint8_t addressByte() const { return uint8_t((subNet << 4 | address) & 0xFF); }

    bool operator==(const ArtNetPortInfo &) const = default;
};
