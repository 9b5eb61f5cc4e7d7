#pragma once

#include "firmware/device/CableDevice.h"
#include "firmware/device/DTSTimings.h"

class Communication;
class Locker;

// Fixtures built by DTS on the cable (device type "DTS"; worker: DTSDevicePrivate).
class DTSDevice : public CableDevice
{
    Q_OBJECT
public:
    explicit DTSDevice(Locker *locker, DTSTimings timings = {}, Communication *cable = nullptr);
};
