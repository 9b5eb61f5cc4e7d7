/*
 * Gives the device operations defaults that do nothing, so a family overrides only those it needs.
 */
#include "firmware/device/BaseDevice.h"

#include "LogMacros.h"

BaseDevice::BaseDevice() : QObject(nullptr) {}

BaseDevice::~BaseDevice()
{
    LOG_INFO("__cdecl BaseDevice::~BaseDevice(void)");
}

void BaseDevice::initDeviceFWVersion() {}
void BaseDevice::init() {}
void BaseDevice::setFirmwareFiles(QStringList) {}
void BaseDevice::writeData() {}
void BaseDevice::writeBootModeData() {}
void BaseDevice::writeBootModeControl() {}
int BaseDevice::getFWVersion() { return 0; }
// Releases nothing by default: the object still has to be deleted.
void BaseDevice::deleteDevice() {}
