#pragma once

#include <QList>

#include "rdm/records/StatusEntry.h"

// The status messages a device reported.
struct Status
{
    quint8 hasMessages = 0;  // 1 when the reply carried data
    QList<StatusEntry> messages;

    bool operator==(const Status &other) const = default;
};
