/*
 * Sends one file in fixed phases, each starting only when the one before has succeeded.
 */
#include "firmware/device/GoldenSeaPrivate.h"

#include <QThread>

#include "LogMacros.h"
#include "firmware/filehandler/BaseFileHandler.h"

CableDevicePrivate::Step GoldenSeaPrivate::uploadCurrentFile()
{
    LOG_INFO("void __cdecl GoldenSeaPrivate::onWriteData(void)", QThread::currentThread());
    lineSetUp();

    restartClock();
    const auto identificationEnd = elapsed() + m_timings.identificationPhase;
    // The end is tested only between sends: with the defaults, a packet begun at 3990 ms still
    // gets its 100 ms gap.
    while (elapsed() < identificationEnd) {
        if (const Step step = sendIdentification(m_timings.identificationGap); step != Step::Sent)
            return step;
    }
    if (!sendInformationAndData(m_timings.packetGap))
        return failedOrStopped();
    return sendEndAndFinish(m_timings.packetGap);
}
