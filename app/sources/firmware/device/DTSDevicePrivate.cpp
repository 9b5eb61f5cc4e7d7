#include "firmware/device/DTSDevicePrivate.h"

#include <QThread>

#include <array>
#include <cstring>

#include "LogMacros.h"
#include "firmware/filehandler/DTSPacket.h"
#include "firmware/filehandler/BaseFileHandler.h"

bool DTSDevicePrivate::countUpload(QStringList &files)
{
    return handler()->computeTotalSize(files);
}

CableDevicePrivate::Step DTSDevicePrivate::uploadCurrentFile()
{
    static constexpr uint8_t kBreakBefore[3] = {0x00, 0x01, 0x80};
    static constexpr uint8_t kBreakPacket[3] = {0x00, 0x03, 0xE8};
    static constexpr uint8_t kBreakAfter[3] = {0x00, 0x75, 0x30};

    LOG_INFO("void __cdecl DTSDevicePrivate::onWriteData(void)", QThread::currentThread());
    selectAlternateSetting(0);
    // Their results are not looked at: the cable facade reports a failure itself.
    controlWord(0, 0x2100);
    controlWord(0, 0x2101);
    std::array<uint8_t, DTSPacket::kSlice> slice{};
    lineSettings(LineSettings{250000, 8, 2, 0, 0, 0});

    const uint8_t id1 = handler()->getIdentifierByte1();
    const uint8_t id2 = handler()->getIdentifierByte2();
    const QByteArray start = DTSPacket::startCommand(id1, id2);
    if (!sendBreak(0, kBreakBefore)
        || !bulkWrite(2, reinterpret_cast<const uint8_t *>(start.constData()), uint32_t(start.size())))
        return failedOrStopped();
    restartClock();
    if (!waitFor(m_timings.prepare))
        return Step::Stopped;

    const QByteArray file = handler()->getFileData();
    const auto *bytes = reinterpret_cast<const uint8_t *>(file.constData());
    for (qsizetype offset = 0; offset < file.size(); offset += DTSPacket::kSlice) {
        if (stopRequested())
            return Step::Stopped;
        if (!sendBreak(0, kBreakBefore) || !sendBreak(0x100, kBreakPacket))
            return failedOrStopped();
        // A cancel that came with the opening breaks keeps the packet back.
        if (stopRequested())
            return Step::Stopped;
        // The tail of the last slice is zeros, never the bytes of the slice before.
        slice.fill(0);
        std::memcpy(slice.data(), bytes + offset, size_t(qMin<qsizetype>(DTSPacket::kSlice, file.size() - offset)));
        const QByteArray packet = DTSPacket::dataPacket(id1, id2, quint32(offset), slice.data());
        LOG_INFO(QStringLiteral("Firmware Packet size: "), packet.size());
        if (!bulkWrite(2, reinterpret_cast<const uint8_t *>(packet.constData()), uint32_t(packet.size())))
            return failedOrStopped();
        // A packet that went is closed by its break whatever stop came with it: the
        // fixture is never left inside a packet, and after the last one it holds the
        // whole file.
        if (!closeWithBreak(0x100, kBreakAfter))
            return failedOrStopped();
        // After the file's last packet and its closing break the gap paces nothing
        // more: a cancel in it takes nothing back from the fixture, which has the file.
        const bool last = offset + DTSPacket::kSlice >= file.size();
        if (!waitFor(m_timings.packetGap) && !last)
            return Step::Stopped;
        unitSent(DTSPacket::kSlice);
    }
    return Step::Sent;
}
