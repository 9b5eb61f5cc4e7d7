#pragma once

#include <QList>

#include <shared_mutex>

#include "platform/UsbDevice.h"
#include "platform/UsbDeviceId.h"
#include "platform/UsbTimings.h"

struct libusb_context;
struct libusb_device_handle;

// The cable over libusb-1.0: the first device whose IDs are in the list is used,
// interface 0 only. Transfers hold the handle lock shared, close() holds it
// exclusively, so a close waits for a transfer in flight (bounded by the
// time-outs) instead of freeing the handle under it.
class LibUsbDevice : public UsbDevice
{
public:
    explicit LibUsbDevice(QList<UsbDeviceId> ids = UsbDeviceId::cableIds(), UsbTimings timings = {});
    ~LibUsbDevice() override;

    bool isPresent() override;
    int open(bool *noDevice) override;
    bool isOpen() const override;
    bool isOpenHandleStale() const override;
    void close() override;
    int readDeviceDescriptor(uint8_t *descriptor, int *received) override;
    int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t *data,
                        uint16_t length, uint32_t *transferred) override;
    int bulkWrite(uint8_t pipe, const uint8_t *data, uint32_t length, uint32_t *transferred) override;
    int bulkRead(uint8_t pipe, uint8_t *data, uint32_t length, uint32_t *transferred) override;
    int setAlternateSetting(int setting) override;

private:
    // Whether any device with one of the IDs is attached.
    static bool anyAttached(libusb_context *context, const QList<UsbDeviceId> &ids);
    void closeLocked();

    QList<UsbDeviceId> m_ids;
    UsbTimings m_timings;
    libusb_context *m_context = nullptr;
    mutable std::shared_mutex m_handleLock;
    libusb_device_handle *m_handle = nullptr;
};
