#pragma once

#include "TestFamilyTimings.h"
#include "firmware/device/CableDevice.h"

class Communication;
class Locker;

// The device of the test family (worker: TestFamilyDevicePrivate).
class TestFamilyDevice : public CableDevice
{
    Q_OBJECT
public:
    TestFamilyDevice(Locker *locker, Communication *cable, TestFamilyTimings timings = {});
};
