#pragma once

#include <QMetaType>

// How a fixture is reached: 0 the USB interface cable, 1 and 2 Ethernet (Art-Net;
// discovery over Art-Net reports 2). Any other value selects no transport.
// A fixed underlying type: values other than 0 to 2 arrive from tables and records and
// must stay representable (they select no transport).
enum Fixture_ConnectionType : int {
    USB_CABLE = 0,
    ETHERNET = 1,
    ETHERNET_ARTNET = 2
};

inline bool isCableConnection(int type) { return type == USB_CABLE; }
inline bool isEthernetConnection(int type) { return type == ETHERNET || type == ETHERNET_ARTNET; }

Q_DECLARE_METATYPE(Fixture_ConnectionType)
