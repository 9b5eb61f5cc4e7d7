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
        if (stopRequested())
            return Step::Stopped;
        if (!sendPacket(handler()->getIdentificationPacket()))
            return failedOrStopped();
        if (!waitFor(m_timings.identificationGap))
            return Step::Stopped;
    }
    if (!sendInformationAndData(m_timings.packetGap))
        return failedOrStopped();
    if (!waitFor(m_timings.packetGap) || !sendPacket(handler()->getEndPacket()) || !waitFor(m_timings.packetGap))
        return failedOrStopped();
    // The finish packet closes the whole upload, after the end packet of its last file.
    if (fileIndex() == files().size() - 1 && !sendPacket(handler()->getFinishPacket()))
        return failedOrStopped();
    return Step::Sent;
}
