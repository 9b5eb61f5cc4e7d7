#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// The Art-Net node that hosts a fixture. Fixtures on the cable carry a default record.
struct ETH_Packet
{
    qint64 MAC = 0;              // node's MAC address in the low 48 bits
    quint16 universe = 0;        // RDM universe of the fixture's port plus 1; 0 = not yet known
    qint16 OEM = 0;              // node's OEM code
    QList<qint64> UIDs;          // UIDs the node reported in its tables of devices
    QString longName;            // node's long name
    QString IP;                  // node's IPv4 address, dotted decimal

    bool operator==(const ETH_Packet &other) const = default;
};

Q_DECLARE_METATYPE(ETH_Packet)
