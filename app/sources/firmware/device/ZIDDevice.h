#pragma once

#include "firmware/device/CableDevice.h"
#include "firmware/device/ZIDTimings.h"

class Communication;
class Locker;

// Fixtures of the ZID family on the cable (device type "ZID"; worker: ZIDPrivate).
class ZIDDevice : public CableDevice
{
    Q_OBJECT
public:
    explicit ZIDDevice(Locker *locker, ZIDTimings timings = {}, Communication *cable = nullptr);
};
