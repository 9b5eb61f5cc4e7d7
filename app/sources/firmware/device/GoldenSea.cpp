/*
 * Constructs the GoldenSea worker from the given locker, timings and cable and hands it to
 * CableDevice.
 */
#include "firmware/device/GoldenSea.h"

#include "LogMacros.h"
#include "firmware/device/GoldenSeaPrivate.h"

GoldenSea::GoldenSea(Locker *locker, GoldenSeaTimings timings, Communication *cable)
    : CableDevice(new GoldenSeaPrivate(locker, timings, cable))
{
    LOG_INFO("__cdecl GoldenSea::GoldenSea(class Locker *,class QObject *)");
}
