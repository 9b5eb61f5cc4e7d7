#pragma once

#include "rdm/records/ETH_Packet.h"
#include "rdm/transport/Fixture_ConnectionType.h"

// How the parameter workers reach one device of a fixture: the Art-Net node that hosts
// it (a default record on the cable) and the kind of link, which picks the transport.
struct FixtureConnection
{
    ETH_Packet eth;
    Fixture_ConnectionType connectionType = USB_CABLE;

    bool operator==(const FixtureConnection &other) const = default;
};
