#include "firmware/device/GoldenSeaPrivate.h"

#include <QThread>

#include "LogMacros.h"
#include "firmware/filehandler/BaseFileHandler.h"

GoldenSeaPrivate::GoldenSeaPrivate(Locker *locker, GoldenSeaTimings timings, Communication *cable,
                                   FileHandlerFactory factory)
    : Packet37DevicePrivate(locker, QStringLiteral("GoldenSea"), 532, timings.common, cable, std::move(factory)),
      m_timings(timings)
{
    LOG_INFO("__cdecl GoldenSeaPrivate::GoldenSeaPrivate(class Locker *,class QObject *)");
}

CableDevicePrivate::Step GoldenSeaPrivate::uploadCurrentFile()
{
    LOG_INFO("void __cdecl GoldenSeaPrivate::onWriteData(void)", QThread::currentThread());
    lineSetUp();

    restartClock();
    const auto identificationEnd = elapsed() + m_timings.identificationPhase;
    while (elapsed() < identificationEnd) {
        if (const Step step = sendIdentification(m_timings.identificationGap); step != Step::Sent)
            return step;
    }
    if (!sendInformationAndData(m_timings.packetGap))
        return failedOrStopped();
    return sendEndAndFinish(m_timings.packetGap);
}
