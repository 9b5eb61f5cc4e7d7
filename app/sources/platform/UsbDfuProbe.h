#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

// Tells whether the interface cable sits in its DFU boot mode: the cable then
// enumerates as a plain STM32 boot device (0483:DF11) instead of the interface.
// Only the bus listing is read; the device is never opened, so asking is cheap and
// safe while the programmer tool has the device open.
class UsbDfuProbe
{
public:
    struct UsbId
    {
        quint16 vendorId = 0;
        quint16 productId = 0;
    };
    // Lists the vendor and product IDs of the attached USB devices.
    using Enumerator = std::function<std::vector<UsbId>()>;

    static constexpr quint16 DfuVendorId = 0x0483;
    static constexpr quint16 DfuProductId = 0xDF11;

    // Reads the bus through libusb.
    UsbDfuProbe();
    // Reads the IDs from the given lister (tests, simulated cables).
    explicit UsbDfuProbe(Enumerator enumerator);

    bool isPresent() const;

    // The libusb listing; empty when libusb cannot be initialised.
    static std::vector<UsbId> enumerateWithLibusb();

private:
    Enumerator m_enumerator;
};
