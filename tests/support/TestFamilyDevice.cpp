/*
 * Creates the worker for this family and hands it to CableDevice.
 */
#include "TestFamilyDevice.h"

#include "TestFamilyDevicePrivate.h"

TestFamilyDevice::TestFamilyDevice(Locker *locker, Communication *cable, TestFamilyTimings timings)
    : CableDevice(new TestFamilyDevicePrivate(locker, cable, timings))
{
}
