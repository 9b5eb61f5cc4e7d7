#pragma once

#include "firmware/device/CableFamilyPrivate.h"
#include "firmware/device/TovrekTimings.h"

// The Tovrek worker. A normal upload of one file: empty DMX frames on pipes 2 and
// 4 for zeroFlood, frames carrying the boot header for headerFlood, the line
// switched to the bootloader's 125,000 baud, then the image's blocks on pipe 2 in
// slices of at most 512 bytes, each block no earlier than the one before plus its
// delay, closed by 512 zero bytes and closingPause. The boot-mode road sets the
// cable up without frames and streams the blocks bootModeFirstBlock after it is
// told to.
class TovrekDevicePrivate
    : public CableFamilyPrivate<TovrekDevicePrivate, CableDevicePrivate, TovrekTimings, "Tovrek", 532>
{
    Q_OBJECT
public:
    static constexpr int kBlockSlice = 512;

    TovrekDevicePrivate(Locker *locker, TovrekTimings timings = {}, Communication *cable = nullptr,
                        FileHandlerFactory factory = FileHandlerFactory());

    // The empty DMX frame: nine chunks of 64 bytes (the last cut to 20), chunk c
    // starting with 62·c little-endian, byte 531 = 0x02.
    static void buildZeroFrame(uint8_t *frame);

signals:
    void bootModeData(quint64 generation);
    void bootModeControl(quint64 generation);

public slots:
    void onBootModeDataWrite(quint64 generation);
    void onWriteBootModeControl(quint64 generation);

protected:
    Step uploadCurrentFile() override;

private:
    bool flood(std::chrono::nanoseconds until);
    bool controlWords(std::initializer_list<std::pair<uint16_t, uint16_t>> words);
    bool bootLineSettings();
    // Blocks from the deadline on, then the closing zeros and pause.
    Step sendBlocks(std::chrono::nanoseconds deadline);
};
