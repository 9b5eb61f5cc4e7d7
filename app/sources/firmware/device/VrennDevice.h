#pragma once

#include "firmware/device/CableDevice.h"
#include "firmware/device/VrennTimings.h"

class Communication;
class Locker;

// Fixtures of the Vrenn family on the cable (device type "RARO"; worker:
// VrennDevicePrivate).
class VrennDevice : public CableDevice
{
    Q_OBJECT
public:
    explicit VrennDevice(Locker *locker, VrennTimings timings = {}, Communication *cable = nullptr);
};
