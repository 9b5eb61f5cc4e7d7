#include "platform/UsbDfuProbe.h"

#include <libusb.h>

#include <atomic>

#include "LogMacros.h"

namespace UsbDfuProbeDetail {
// The probe runs once a second; a machine without USB access would otherwise fill
// the log with the same line.
std::atomic_bool initFailureLogged{false};
}

UsbDfuProbe::UsbDfuProbe()
    : m_enumerator(&UsbDfuProbe::enumerateWithLibusb)
{
}

UsbDfuProbe::UsbDfuProbe(Enumerator enumerator)
    : m_enumerator(enumerator ? std::move(enumerator) : Enumerator(&UsbDfuProbe::enumerateWithLibusb))
{
}

bool UsbDfuProbe::isPresent() const
{
    for (const UsbId &id : m_enumerator()) {
        if (id.vendorId == DfuVendorId && id.productId == DfuProductId)
            return true;
    }
    return false;
}

std::vector<UsbDfuProbe::UsbId> UsbDfuProbe::enumerateWithLibusb()
{
    std::vector<UsbId> ids;
    // A context of its own per listing: the probe runs on pool threads and shares
    // nothing with the cable's open handle.
    libusb_context *context = nullptr;
    const int initResult = libusb_init(&context);
    if (initResult != LIBUSB_SUCCESS) {
        if (!UsbDfuProbeDetail::initFailureLogged.exchange(true))
            LOG_WARN(Q_FUNC_INFO, "libusb_init failed:", libusb_error_name(initResult));
        return ids;
    }
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) == LIBUSB_SUCCESS)
            ids.push_back(UsbId{descriptor.idVendor, descriptor.idProduct});
    }
    if (count >= 0)
        libusb_free_device_list(list, 1);
    libusb_exit(context);
    return ids;
}
