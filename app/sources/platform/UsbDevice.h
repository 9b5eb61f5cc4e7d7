#pragma once

#include <cstdint>

// The operating-system side of the interface cable: one USB device found by its
// vendor and product IDs, with the few operations the cable needs. Implemented
// over libusb for a real cable and by the simulated cable in the tests.
//
// Results are 0 on success, else a negative error code (libusb's numbering).
// Every implementation must allow close() while another thread is inside a
// transfer: the transfer ends (with an error at worst) and nothing is used after
// it was released. Transfers never wait without a time-out.
class UsbDevice
{
public:
    enum Error {
        Ok = 0,
        ErrorIo = -1,
        ErrorInvalidParam = -2,
        ErrorAccess = -3,
        ErrorNoDevice = -4,
        ErrorNotFound = -5,
        ErrorBusy = -6,
        ErrorTimeout = -7,
        ErrorPipe = -9,
        ErrorNotSupported = -12,
        ErrorOther = -99
    };

    static constexpr int kDeviceDescriptorSize = 18;

    virtual ~UsbDevice() = default;

    // Looks for the cable without opening it (the presence poll). A cable in
    // its firmware-update mode has other IDs and is not found here.
    virtual bool isPresent() = 0;
    // Opens the first cable found and claims interface 0. noDevice is set when
    // no cable was found at all (as opposed to one that could not be opened).
    virtual int open(bool *noDevice) = 0;
    virtual bool isOpen() const = 0;
    // True when a cable is open but the device behind its handle has gone (pulled out,
    // perhaps put back since, or restarted in another mode): every transfer on that
    // handle fails until the cable is opened again. isPresent() may already see the
    // cable that came back.
    virtual bool isOpenHandleStale() const = 0;
    virtual void close() = 0;

    // Reads the 18-byte device descriptor; received gets the byte count.
    virtual int readDeviceDescriptor(uint8_t *descriptor, int *received) = 0;
    // A control transfer on the default pipe; the direction is bit 7 of requestType.
    virtual int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                uint8_t *data, uint16_t length, uint32_t *transferred) = 0;
    // A bulk write on the given OUT pipe (pipe 2 = endpoint 0x02).
    virtual int bulkWrite(uint8_t pipe, const uint8_t *data, uint32_t length, uint32_t *transferred) = 0;
    // A bulk read on the given IN pipe (endpoint pipe | 0x80).
    virtual int bulkRead(uint8_t pipe, uint8_t *data, uint32_t length, uint32_t *transferred) = 0;
    virtual int setAlternateSetting(int setting) = 0;
};
