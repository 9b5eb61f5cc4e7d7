#include "firmware/device/ZIDDevice.h"

#include "LogMacros.h"
#include "firmware/device/ZIDPrivate.h"

ZIDDevice::ZIDDevice(Locker *locker, ZIDTimings timings, Communication *cable)
    : CableDevice(new ZIDPrivate(locker, timings, cable))
{
    LOG_INFO("__cdecl ZIDDevice::ZIDDevice(class Locker *,class QObject *)");
}
