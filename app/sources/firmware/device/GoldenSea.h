#pragma once

#include "firmware/device/CableDevice.h"
#include "firmware/device/GoldenSeaTimings.h"

class Communication;
class Locker;

// Fixtures of the GoldenSea family on the cable (device type "Golden Sea"; worker:
// GoldenSeaPrivate).
class GoldenSea : public CableDevice
{
    Q_OBJECT
public:
    explicit GoldenSea(Locker *locker, GoldenSeaTimings timings = {}, Communication *cable = nullptr);
};
