#include "firmware/device/Packet37DevicePrivate.h"

#include "LogMacros.h"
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
    if (!waitFor(gap) || !sendPacket(handler()->getEndPacket()))
        return failedOrStopped();
    // The finish packet closes the whole upload, after the end packet of its last file.
    if (fileIndex() == files().size() - 1)
        return finishAfterTheLastEnd(gap);
    return waitFor(gap) ? Step::Sent : Step::Stopped;
}

CableDevicePrivate::Step Packet37DevicePrivate::finishAfterTheLastEnd(std::chrono::nanoseconds gap)
{
    // The fixture holds the whole image and waits only for the finish packet. A stop
    // now takes nothing back from it; leaving out the finish would only leave its
    // bootloader waiting for a packet that never comes. So the finish goes, and the
    // upload is completed only when it went.
    if (!holdFor(gap))
        return Step::Stopped;
    if (stopRequested())
        LOG_INFO(QStringLiteral("%1: stop after the last end packet; the finish packet still goes").arg(className()));
    return sendPacket(handler()->getFinishPacket()) ? Step::Sent : Step::Failed;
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
