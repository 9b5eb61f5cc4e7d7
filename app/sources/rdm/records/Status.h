#pragma once

#include <QList>

#include "rdm/records/StatusEntry.h"

// The status messages a device reported.
struct Status
{
    quint8 hasMessages = 0;  // 1 when the reply carried data
    QList<StatusEntry> messages;
    // Messages may be missing: a part of the answer never came, or an exchange went wrong
    // in a way that leaves unknown whether an answer was dropped as a repeat.
    bool incomplete = false;

    bool operator==(const Status &other) const = default;
};
