#pragma once

#include "firmware/device/CableDevice.h"
#include "firmware/filehandler/REZTimings.h"

class Communication;
class Locker;

// Fixtures of the REZ family on the cable (device type "REZ"; worker: REZPrivate).
// A package whose only file holds several parts arrives here already split, one
// part file per entry of the list.
class REZDevice : public CableDevice
{
    Q_OBJECT
public:
    explicit REZDevice(Locker *locker, REZTimings timings = {}, Communication *cable = nullptr);
};
