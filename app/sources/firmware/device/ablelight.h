#pragma once

#include "firmware/device/AbleLightTimings.h"
#include "firmware/device/CableDevice.h"

class Communication;
class Locker;

// Fixtures of the AbleLight family on the cable (device type "AbleLight"; worker:
// ablelightPrivate). The bootloader takes one file per upload: the worker refuses
// a longer list before anything is sent.
class ablelight : public CableDevice
{
    Q_OBJECT
public:
    explicit ablelight(Locker *locker, AbleLightTimings timings = {}, Communication *cable = nullptr);
};
