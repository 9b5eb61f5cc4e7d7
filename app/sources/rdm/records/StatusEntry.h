#pragma once

#include <QtGlobal>

// One status message of a device: its status type, its message ID and the device it is
// about (0 the root device; the root answers for its sub-devices too).
struct StatusEntry
{
    quint8 type = 0;
    quint16 messageId = 0;
    quint16 subDevice = 0;

    bool operator==(const StatusEntry &other) const = default;
};
