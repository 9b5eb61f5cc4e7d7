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

CableDevicePrivate::Step Packet37DevicePrivate::sendIdentification(std::chrono::nanoseconds gap)
{
    if (stopRequested())
        return Step::Stopped;
    if (!sendPacket(handler()->getIdentificationPacket()))
        return failedOrStopped();
    return waitFor(gap) ? Step::Sent : Step::Stopped;
}

CableDevicePrivate::Step Packet37DevicePrivate::sendEndAndFinish(std::chrono::nanoseconds gap)
{
    if (!waitFor(gap) || !sendPacket(handler()->getEndPacket()) || !waitFor(gap))
        return failedOrStopped();
    // The finish packet closes the whole upload, after the end packet of its last file.
    if (fileIndex() == files().size() - 1 && !sendPacket(handler()->getFinishPacket()))
        return failedOrStopped();
    return Step::Sent;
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
