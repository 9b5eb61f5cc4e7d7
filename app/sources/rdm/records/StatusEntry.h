#pragma once

#include <QtGlobal>

// One status message of a device: its status type and the low byte of its message ID.
struct StatusEntry
{
    quint8 type = 0;
    quint16 messageId = 0;

    bool operator==(const StatusEntry &other) const = default;
};
