#pragma once

#include <cstdint>

// One output port of an Art-Net node as its ArtPollReply told it: the reply's BindIndex
// (0 from Art-Net 3 nodes, 1.. from Art-Net 4 nodes; 0 and 1 both mean the root
// device), NetSwitch, SubSwitch, the port's SwOut, and the port's place in its reply
// (0-3; the Art-Net 3 Port field of its ArtTodData is this plus one). All are unsigned
// bytes: a bind index above 127 stays positive.
struct ArtNetPortInfo
{
    uint8_t port = 0; // BindIndex
    uint8_t net = 0;
    uint8_t subNet = 0;
    uint8_t address = 0;
    uint8_t index = 0;

    // The 15-bit port-address, net << 8 | subNet << 4 | address.
    uint16_t portAddress() const { return uint16_t((net << 8 | subNet << 4 | address) & 0x7FFF); }
    // The one-byte Address field of the packets sent to the port.
    uint8_t addressByte() const { return uint8_t((subNet << 4 | address) & 0xFF); }
    // The bind index with Art-Net 3's 0 read as the root device's 1.
    uint8_t bindIndex() const { return port == 0 ? 1 : port; }
    // The RDM port ID of requests to the port (never 0): the bind index of an Art-Net 4
    // node's further bound ports, else the port's number on its node (1-4).
    uint8_t rdmPortId() const { return bindIndex() > 1 ? bindIndex() : uint8_t(index + 1); }

    // What tells the node's ports apart: the port-address, then the bind index (0 read
    // as 1) and the place in the reply, for ports that share a port-address.
    int key() const { return portAddress() << 10 | bindIndex() << 2 | (index & 3); }

    bool operator==(const ArtNetPortInfo &) const = default;
};
