/*
 * Builds the cable device for this family around a VrennDevicePrivate worker, handing over locker,
 * timings and cable.
 */
#include "firmware/device/VrennDevice.h"

#include "LogMacros.h"
#include "firmware/device/VrennDevicePrivate.h"

VrennDevice::VrennDevice(Locker *locker, VrennTimings timings, Communication *cable)
    : CableDevice(new VrennDevicePrivate(locker, timings, cable))
{
    LOG_INFO("__cdecl VrennDevice::VrennDevice(class Locker *,class QObject *)");
}
