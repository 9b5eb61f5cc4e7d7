/*
 * Builds the cable device around its worker and passes the two boot-mode requests on as worker
 * signals, each carrying the current upload generation.
 */
#include "firmware/device/TovrekDevice.h"

#include "LogMacros.h"
#include "firmware/device/TovrekDevicePrivate.h"

TovrekDevice::TovrekDevice(Locker *locker, TovrekTimings timings, Communication *cable)
    : CableDevice(new TovrekDevicePrivate(locker, timings, cable))
{
    LOG_INFO("__cdecl TovrekDevice::TovrekDevice(class Locker *,class QObject *)");
}

void TovrekDevice::writeBootModeData()
{
    LOG_INFO("void __cdecl TovrekDevice::writeBootModeData(void)");
    // The cast relies on the constructor having installed a TovrekDevicePrivate.
    emit static_cast<TovrekDevicePrivate *>(worker())->bootModeData(uploadGeneration());
}

void TovrekDevice::writeBootModeControl()
{
    LOG_INFO("void __cdecl TovrekDevice::writeBootModeControl(void)");
    emit static_cast<TovrekDevicePrivate *>(worker())->bootModeControl(uploadGeneration());
}
