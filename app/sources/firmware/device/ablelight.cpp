#include "firmware/device/ablelight.h"

#include "LogMacros.h"
#include "firmware/device/ablelightPrivate.h"

ablelight::ablelight(Locker *locker, AbleLightTimings timings, Communication *cable)
    : CableDevice(new ablelightPrivate(locker, timings, cable))
{
    LOG_INFO("__cdecl ablelight::ablelight(class Locker *,class QObject *)");
    // Connected first, so the line precedes every other receiver of the success.
    connect(this, &BaseDevice::deviceStatus, this, [](int status) {
        if (status == BaseDevice::UpdateSuccess)
            LOG_INFO(QStringLiteral("on upload completed"));
    });
}
