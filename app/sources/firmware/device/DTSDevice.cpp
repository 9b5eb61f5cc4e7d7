/*
 * Constructs the DTS worker from the given locker, timings and cable and hands it to CableDevice.
 */
#include "firmware/device/DTSDevice.h"

#include "LogMacros.h"
#include "firmware/device/DTSDevicePrivate.h"

DTSDevice::DTSDevice(Locker *locker, DTSTimings timings, Communication *cable)
    : CableDevice(new DTSDevicePrivate(locker, timings, cable))
{
    LOG_INFO("__cdecl DTSDevice::DTSDevice(class Locker *,class QObject *)");
}
