#pragma once

#include "firmware/device/CableDevice.h"
#include "firmware/device/TovrekTimings.h"

class Communication;
class FileHandlerFactory;
class Locker;

// The maker's own fixtures on the cable (worker: TovrekDevicePrivate), in normal
// and in boot mode.
class TovrekDevice : public CableDevice
{
    Q_OBJECT
public:
    explicit TovrekDevice(Locker *locker, TovrekTimings timings = {}, Communication *cable = nullptr);

    void writeBootModeData() override;
    void writeBootModeControl() override;
};
