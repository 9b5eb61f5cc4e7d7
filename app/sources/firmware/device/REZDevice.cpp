/*
 * Constructs the REZ worker from the given locker, timings and cable and hands it to CableDevice.
 */
#include "firmware/device/REZDevice.h"

#include "LogMacros.h"
#include "firmware/device/REZPrivate.h"

REZDevice::REZDevice(Locker *locker, REZTimings timings, Communication *cable)
    : CableDevice(new REZPrivate(locker, timings, cable))
{
    LOG_INFO("__cdecl REZDevice::REZDevice(class Locker *,class QObject *)");
}
