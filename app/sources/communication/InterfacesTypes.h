#pragma once

#include <QObject>

// How an adapter gets its IPv4 address. Carried as a plain int by properties and operations.
namespace InterfacesTypes {
Q_NAMESPACE
enum IpAssignment {
    DHCP = 0,
    MANUAL = 1,
    ART_NET_DEFAULT = 2,
    NONE = 3,
};
Q_ENUM_NS(IpAssignment)
}
