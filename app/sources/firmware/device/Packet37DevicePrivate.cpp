#include "firmware/device/Packet37DevicePrivate.h"

#include "firmware/filehandler/BaseFileHandler.h"

void Packet37DevicePrivate::lineSetUp()
{
    selectAlternateSetting(0);
    controlWord(0, 0x2100);
    controlWord(0, 0x2101);
    lineSettings(LineSettings{250000, 9, 0, 0, 0, 0});
}

bool Packet37DevicePrivate::sendPacket(const uint8_t *packet, Encoding encoding)
{
    const Packet37::Line line =
        encoding == Encoding::Byte ? Packet37::bytePadding(packet) : Packet37::zidBytePadding(packet);
    return bulkWrite(2, line.data(), uint32_t(line.size()));
}

bool Packet37DevicePrivate::sendInformationAndData(std::chrono::nanoseconds gap)
{
    if (!sendPacket(handler()->getProductInfoPacket()) || !waitFor(gap))
        return false;
    const int count = handler()->getBlockCount();
    for (int block = 1; block < count; ++block) {
        if (stopRequested() || !sendPacket(handler()->getDataPacket(block)) || !waitFor(gap))
            return false;
        unitSent(1);
    }
    return true;
}
