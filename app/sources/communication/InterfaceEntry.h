#pragma once

#include "communication/InterfacesTypes.h"

#include <QString>

// One line of the adapter list; the default values are those of the no-adapter entry.
struct InterfaceEntry
{
    QString name = QStringLiteral("None");
    QString ipAddress = QStringLiteral("0.0.0.0");
    QString subnetMask = QStringLiteral("0.0.0.0");
    bool isUp = false;
    int ipAssignment = InterfacesTypes::NONE;
    int interfaceIndex = -1;
    QString macAddress;
};
