#include "firmware/device/ZIDPrivate.h"

#include <QThread>

#include "LogMacros.h"
#include "firmware/filehandler/BaseFileHandler.h"

CableDevicePrivate::Step ZIDPrivate::uploadCurrentFile()
{
    static constexpr uint8_t kBreakOne[3] = {0x00, 0x01, 0x5E};
    static constexpr uint8_t kBreakZero[3] = {0x00, 0x00, 0xB1};

    LOG_INFO("void __cdecl ZIDPrivate::onWriteData(void)", QThread::currentThread());
    lineSetUp();
    // Their results are not looked at; each is tried a bounded number of times.
    sendBreak(1, kBreakOne);
    sendBreak(0, kBreakZero);
    if (stopRequested())
        return Step::Stopped;
    if (!sendPacket(handler()->getStartDataTransferPacket(), Encoding::Zid))
        return failedOrStopped();
    for (int i = 0; i < m_timings.identificationPackets; ++i) {
        if (const Step step = sendIdentification(m_timings.packetGap); step != Step::Sent)
            return step;
    }
    if (!sendInformationAndData(m_timings.packetGap))
        return failedOrStopped();
    if (!sendPacket(handler()->getEndPacket()))
        return failedOrStopped();
    if (fileIndex() == files().size() - 1)
        return finishAfterTheLastEnd(m_timings.packetGap);
    if (!waitFor(m_timings.packetGap))
        return Step::Stopped;
    // Between files: built now, from the file just sent; a failure is not looked at.
    sendPacket(handler()->getContinueTransferPacket());
    return Step::Sent;
}
