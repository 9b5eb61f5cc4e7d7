#include "firmware/device/ablelightPrivate.h"

#include <QThread>

#include "LogMacros.h"
#include "firmware/filehandler/BaseFileHandler.h"

std::array<uint8_t, 2> ablelightPrivate::paddingFirstByte(uint8_t byte)
{
    return {byte, 0x00};
}

std::array<uint8_t, 522> ablelightPrivate::paddingLastByte(const uint8_t *packet)
{
    std::array<uint8_t, 522> line{};
    for (size_t k = 0; k < 261; ++k) {
        line[2 * k] = packet[k];
        line[2 * k + 1] = 0x01;
    }
    return line;
}

bool ablelightPrivate::sync()
{
    const auto line = paddingFirstByte(m_syncByte);
    return bulkWrite(2, line.data(), uint32_t(line.size()));
}

bool ablelightPrivate::sendData(const uint8_t *packet)
{
    const auto line = paddingLastByte(packet);
    return bulkWrite(2, line.data(), uint32_t(line.size()));
}

CableDevicePrivate::Step ablelightPrivate::commandPhase()
{
    const auto shortWait = m_timings.shortWait;
    const auto longWait = m_timings.longWait;
    BaseFileHandler *h = handler();
    // A packet the bootloader did not get makes the upload fail: it must not end in
    // a success report. Every wait ends early on a cancel.
    if (!sync() || !waitFor(shortWait) || !sendCommand(h->getFirstPacket()) || !waitFor(longWait))
        return failedOrStopped();
    if (!sync() || !waitFor(longWait) || !sendCommand(h->getCompanyPacket()) || !waitFor(shortWait))
        return failedOrStopped();
    if (!sync() || !waitFor(longWait) || !sendCommand(h->getVersionPacket()))
        return failedOrStopped();
    if (!h->isDelayRequired() && !waitFor(longWait))
        return Step::Stopped;
    if (!waitFor(longWait) || !sync() || !waitFor(longWait) || !sendCommand(h->getHeaderPacket())
        || !waitFor(shortWait))
        return failedOrStopped();
    if (!sync() || !waitFor(longWait) || !sendCommand(h->getHeaderPacket()) || !waitFor(m_timings.beforeData))
        return failedOrStopped();
    return Step::Sent;
}

CableDevicePrivate::Step ablelightPrivate::dataPhase(int count)
{
    for (int i = 1; i < count; ++i) {
        const uint8_t *packet = handler()->getDataPacket(i);
        const auto before = i <= m_timings.slowPackets ? m_timings.longWait : m_timings.shortWait;
        const auto after = m_timings.pauseEvery > 0 && i % m_timings.pauseEvery == 0 ? m_timings.longWait
                                                                                      : m_timings.shortWait;
        for (int copy = 0; copy < 2; ++copy) {
            if (!sync())
                return failedOrStopped();
            if (stopRequested() || !waitFor(before))
                return Step::Stopped;
            if (!sendData(packet))
                return failedOrStopped();
            if (stopRequested() || !waitFor(after))
                return Step::Stopped;
        }
        unitSent(1);
    }
    return Step::Sent;
}

CableDevicePrivate::Step ablelightPrivate::uploadCurrentFile()
{
    LOG_INFO("void __cdecl ablelightPrivate::onWriteData(void)", QThread::currentThread());
    lineSetUp();
    const int count = handler()->getBlockCount();
    restartClock();
    Step step = commandPhase();
    if (step != Step::Sent)
        return step;
    step = dataPhase(count);
    if (step != Step::Sent)
        return step;
    const auto shortWait = m_timings.shortWait;
    // The end packet, then the finish packet: every write must go through.
    const uint8_t *end = handler()->getEndPacket();
    if (!waitFor(shortWait) || !sync() || !waitFor(shortWait) || !sendCommand(end) || stopRequested())
        return failedOrStopped();
    const uint8_t *finish = handler()->getFinishPacket();
    if (!waitFor(shortWait) || !sync() || !waitFor(m_timings.longWait) || !sendCommand(finish))
        return failedOrStopped();
    // The finish packet went: the fixture has the whole upload, and a cancel now
    // takes nothing back.
    return Step::Sent;
}

bool ablelightPrivate::countUpload(QStringList &files)
{
    if (files.size() != 1) {
        LOG_ERROR(QStringLiteral("AbleLight takes one file per upload; the package lists %1").arg(files.size()), files);
        return false;
    }
    return CableFamilyPrivate::countUpload(files);
}
