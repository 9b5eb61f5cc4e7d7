/*
 * Finds, opens and drives one USB device through libusb. The constructor creates a context, open()
 * matches attached devices against the ID list and claims the interface, and the transfers use the
 * resulting m_handle until close(). open() and close() take m_handleLock exclusively, while
 * transfers and state queries share it. Negative libusb codes go back to the caller unchanged; a
 * transfer without a handle gives ErrorNoDevice.
 */
#include "platform/LibUsbDevice.h"

#include <libusb.h>

#include <mutex>

#include "LogMacros.h"

LibUsbDevice::LibUsbDevice(QList<UsbDeviceId> ids, UsbTimings timings)
    : m_ids(std::move(ids)), m_timings(timings)
{
    const int rc = libusb_init(&m_context);
    if (rc != LIBUSB_SUCCESS) {
        LOG_ERROR(QStringLiteral("libusb could not be initialised: %1").arg(libusb_error_name(rc)));
        // A null context marks the failed start: isPresent() then answers false and open() gives
        // ErrorNotSupported. Both check it because libusb would read a null context as its default
        // one.
        m_context = nullptr;
    }
}

LibUsbDevice::~LibUsbDevice()
{
    // The handle belongs to the context, so it has to be closed before libusb_exit.
    close();
    if (m_context)
        libusb_exit(m_context);
}

bool LibUsbDevice::anyAttached(libusb_context *context, const QList<UsbDeviceId> &ids)
{
    if (!context)
        return false;
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    bool found = false;
    for (ssize_t i = 0; i < count && !found; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) == LIBUSB_SUCCESS)
            found = ids.contains(UsbDeviceId{descriptor.idVendor, descriptor.idProduct});
    }
    // A negative count is an error code and leaves no list to free. The argument 1 also drops the
    // reference held on each device.
    if (count >= 0)
        libusb_free_device_list(list, 1);
    return found;
}

bool LibUsbDevice::isPresent()
{
    return anyAttached(m_context, m_ids);
}

int LibUsbDevice::open(bool *noDevice)
{
    if (noDevice)
        *noDevice = false;
    if (!m_context)
        return ErrorNotSupported;
    std::unique_lock lock(m_handleLock);
    // The lock is already held and is not recursive, so calling close() here would deadlock. Any
    // earlier handle goes first, which means a failed open leaves the device closed.
    closeLocked();

    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    if (count < 0)
        return int(count);
    // The first ID of the list wins over later ones, then the bus order.
    libusb_device *chosen = nullptr;
    for (const UsbDeviceId &id : std::as_const(m_ids)) {
        for (ssize_t i = 0; i < count && !chosen; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) == LIBUSB_SUCCESS
                && descriptor.idVendor == id.vendor && descriptor.idProduct == id.product)
                chosen = list[i];
        }
        if (chosen)
            break;
    }
    // Stays at this value when no ID matched. Only then is noDevice set, so the caller can tell an
    // absent device from one that is there but cannot be opened or claimed.
    int rc = LIBUSB_ERROR_NOT_FOUND;
    libusb_device_handle *handle = nullptr;
    if (chosen)
        rc = libusb_open(chosen, &handle);
    else if (noDevice)
        *noDevice = true;
    // Freed only after libusb_open, because until then the list's reference keeps the chosen
    // device alive. An open handle holds its own.
    libusb_free_device_list(list, 1);
    if (rc != LIBUSB_SUCCESS)
        return rc;

    // Has to precede the claim, which is when libusb detaches a kernel driver; releasing the
    // interface attaches it again.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    rc = libusb_claim_interface(handle, 0);
    if (rc != LIBUSB_SUCCESS) {
        libusb_close(handle);
        return rc;
    }
    // Stored only once the claim has succeeded, so a non-null m_handle means that interface 0 is
    // claimed.
    m_handle = handle;
    return Ok;
}

bool LibUsbDevice::isOpen() const
{
    std::shared_lock lock(m_handleLock);
    return m_handle != nullptr;
}

bool LibUsbDevice::isOpenHandleStale() const
{
    std::shared_lock lock(m_handleLock);
    if (!m_handle || !m_context)
        return false;
    // The handle keeps its device alive; while that device is attached, the list holds
    // the very same object. One put back in is a new device (a new address).
    libusb_device *opened = libusb_get_device(m_handle);
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    if (count < 0)
        return false; // nothing known: the transfers will tell
    bool attached = false;
    for (ssize_t i = 0; i < count && !attached; ++i)
        attached = list[i] == opened;
    libusb_free_device_list(list, 1);
    return !attached;
}

void LibUsbDevice::close()
{
    std::unique_lock lock(m_handleLock);
    closeLocked();
}

// The caller must hold m_handleLock exclusively. A second call finds a null handle and does
// nothing.
void LibUsbDevice::closeLocked()
{
    if (!m_handle)
        return;
    libusb_release_interface(m_handle, 0);
    libusb_close(m_handle);
    m_handle = nullptr;
}

int LibUsbDevice::readDeviceDescriptor(uint8_t *descriptor, int *received)
{
    *received = 0;
    std::shared_lock lock(m_handleLock);
    if (!m_handle)
        return ErrorNoDevice;
    // The buffer must hold kDeviceDescriptorSize bytes. The device may send fewer, and received
    // tells how many came.
    const int rc = libusb_get_descriptor(m_handle, LIBUSB_DT_DEVICE, 0, descriptor, kDeviceDescriptorSize);
    if (rc < 0)
        return rc;
    *received = rc;
    return Ok;
}

int LibUsbDevice::controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                  uint8_t *data, uint16_t length, uint32_t *transferred)
{
    if (transferred)
        *transferred = 0;
    std::shared_lock lock(m_handleLock);
    if (!m_handle)
        return ErrorNoDevice;
    const int rc = libusb_control_transfer(m_handle, requestType, request, value, index, data, length,
                                           m_timings.controlTimeoutMs);
    // libusb returns the byte count on success, so zero or more is turned into Ok and the count
    // goes out through transferred.
    if (rc < 0)
        return rc;
    if (transferred)
        *transferred = uint32_t(rc);
    return Ok;
}

int LibUsbDevice::bulkWrite(uint8_t pipe, const uint8_t *data, uint32_t length, uint32_t *transferred)
{
    if (transferred)
        *transferred = 0;
    std::shared_lock lock(m_handleLock);
    if (!m_handle)
        return ErrorNoDevice;
    int done = 0;
    // Bit 7 of the endpoint address is the direction, and clearing it forces an OUT transfer: 0x81
    // becomes 0x01. The cast only satisfies libusb's signature, as an OUT transfer reads the
    // buffer.
    const int rc = libusb_bulk_transfer(m_handle, uint8_t(pipe & 0x7F), const_cast<uint8_t *>(data), int(length),
                                        &done, m_timings.bulkTimeoutMs);
    // Reported on failure too, because a transfer that timed out may already have moved some
    // bytes.
    if (transferred)
        *transferred = uint32_t(done);
    return rc;
}

int LibUsbDevice::bulkRead(uint8_t pipe, uint8_t *data, uint32_t length, uint32_t *transferred)
{
    if (transferred)
        *transferred = 0;
    std::shared_lock lock(m_handleLock);
    if (!m_handle)
        return ErrorNoDevice;
    int done = 0;
    // Setting bit 7 forces an IN transfer: 0x02 becomes 0x82.
    const int rc = libusb_bulk_transfer(m_handle, uint8_t(pipe | 0x80), data, int(length), &done,
                                        m_timings.bulkTimeoutMs);
    if (transferred)
        *transferred = uint32_t(done);
    return rc;
}

int LibUsbDevice::setAlternateSetting(int setting)
{
    // The shared lock keeps the handle from being closed meanwhile but does not hold off transfers
    // on other threads.
    std::shared_lock lock(m_handleLock);
    if (!m_handle)
        return ErrorNoDevice;
    return libusb_set_interface_alt_setting(m_handle, 0, setting);
}
