/*
 * Uploads one file in a normal run or in two separate boot-mode steps, both ending in sendBlocks.
 * The normal run fills the shared frame buffer, floods it on both pipes for a set time, switches
 * the line settings and then streams the image. Pacing rests on one clock: restartClock starts it,
 * and flood and sendBlocks take absolute points on it, not durations. The boot-mode steps go
 * through runStep with the generation they were requested for.
 */
#include "firmware/device/TovrekDevicePrivate.h"

#include <QThread>

#include <cstring>
#include <vector>

#include "LogMacros.h"
#include "firmware/filehandler/BaseFileHandler.h"

namespace TovrekDevicePrivateDetail {
constexpr int kChunk = 64;
constexpr int kChunkData = 62;
constexpr int kChunks = 9;
constexpr uint8_t kPipeData = 2;
constexpr uint8_t kPipeDmx = 4;
} // namespace TovrekDevicePrivateDetail

using namespace TovrekDevicePrivateDetail;

TovrekDevicePrivate::TovrekDevicePrivate(Locker *locker, TovrekTimings timings, Communication *cable,
                                         FileHandlerFactory factory)
    : CableFamilyPrivate(locker, timings, cable, std::move(factory))
{
    // Signal and slot belong to the same object: with Qt's default connection type, an emit from
    // another thread is queued to the thread this object lives in.
    connect(this, &TovrekDevicePrivate::bootModeData, this, &TovrekDevicePrivate::onBootModeDataWrite);
    connect(this, &TovrekDevicePrivate::bootModeControl, this, &TovrekDevicePrivate::onWriteBootModeControl);
}

void TovrekDevicePrivate::buildZeroFrame(uint8_t *frame)
{
    std::memset(frame, 0, kFrameSize);
    // Each chunk opens with the position of its first data byte, low byte first. Chunk 5 starts at
    // frame byte 320 with position 310 (0x0136), written as 36 01.
    for (int c = 0; c < kChunks; ++c) {
        const uint16_t position = uint16_t(kChunkData * c);
        frame[kChunk * c] = uint8_t(position);
        frame[kChunk * c + 1] = uint8_t(position >> 8);
    }
    frame[kFrameSize - 1] = 0x02;
}

bool TovrekDevicePrivate::controlWords(std::initializer_list<std::pair<uint16_t, uint16_t>> words)
{
    // Their results are not looked at: the cable facade reports a failure itself.
    for (const auto &[value, index] : words)
        controlWord(value, index);
    return true;
}

bool TovrekDevicePrivate::bootLineSettings()
{
    return lineSettings(LineSettings{125000, 8, 0, 0, 0, 30});
}

bool TovrekDevicePrivate::flood(std::chrono::nanoseconds until)
{
    // The time is checked only before a pair of writes, so the last pair may end after `until`.
    // False means a cancel or a failed write; the caller tells them apart through failedOrStopped.
    while (elapsed() < until) {
        if (stopRequested())
            return false;
        if (!bulkWrite(kPipeData, frame(), kFrameSize) || !bulkWrite(kPipeDmx, frame(), kFrameSize))
            return false;
    }
    return true;
}

CableDevicePrivate::Step TovrekDevicePrivate::uploadCurrentFile()
{
    LOG_INFO("void __cdecl TovrekDevicePrivate::onWriteData(void)", QThread::currentThread());
    selectAlternateSetting(0);
    buildZeroFrame(frame());
    controlWords({{0, 0x2000}, {0, 0x2001}, {0, 0x1000}, {0, 0x1001}});
    restartClock();
    if (!flood(m_timings.zeroFlood))
        return failedOrStopped();
    LOG_INFO("6 Seconds of 0 DMX over");
    // The header goes into the same buffer that flood sends, so the next flood carries it without
    // further set-up.
    handler()->getBootModeHeader(frame(), frameSize());
    controlWords({{0xBB, 0}, {0xBB, 1}});
    if (!flood(elapsed() + m_timings.headerFlood))
        return failedOrStopped();
    // Taken before the control words, so the time they need counts towards firstBlock and does not
    // lengthen it.
    const auto deadline = elapsed() + m_timings.firstBlock;
    controlWords({{0, 0x2100}, {0, 0x2101}});
    if (!waitUntil(deadline))
        return Step::Stopped;
    bootLineSettings();
    return sendBlocks(deadline);
}

CableDevicePrivate::Step TovrekDevicePrivate::sendBlocks(std::chrono::nanoseconds deadline)
{
    const int count = handler()->getBlockCount();
    std::vector<uint8_t> block(kBlockSlice, 0);
    for (int i = 0; i < count; ++i) {
        if (stopRequested())
            return Step::Stopped;
        std::fill(block.begin(), block.end(), 0);
        const int length = handler()->getBufferLength(i);
        LOG_INFO("Buffer lenght: ", length);
        if (!waitUntil(deadline))
            return Step::Stopped;
        // A length of 1100 goes out as 512, 512 and 76 bytes. A length of 0 still makes one pass,
        // a transfer of 0 bytes, and the break below ends it.
        for (int offset = 0; offset < length || (length == 0 && offset == 0); offset += kBlockSlice) {
            if (stopRequested())
                return Step::Stopped;
            const int slice = qMin(kBlockSlice, length - offset);
            handler()->getBufferData(i, offset, slice, block.data(), kBlockSlice);
            if (!bulkWrite(kPipeData, block.data(), uint32_t(slice)))
                return failedOrStopped();
            if (length == 0)
                break;
        }
        // Delays add up on the deadline, not on the time the write ended. With delays of 100 and
        // 50 ms, the next blocks are due 100 and 150 ms after the first deadline, and a slow write
        // does not shift them.
        deadline += std::chrono::milliseconds(handler()->getBlockDelay(i));
        LOG_INFO("Num of blocks sent", i);
        unitSent(1);
    }
    std::fill(block.begin(), block.end(), 0);
    if (!bulkWrite(kPipeData, block.data(), kBlockSlice))
        return failedOrStopped();
    // Unlike the design's plain pause, a cancel ends this wait too: the next upload
    // must not wait behind it. The file has gone whole all the same: a next file is
    // not sent, but after the last one the fixture has the whole upload.
    if (!waitFor(m_timings.closingPause))
        LOG_INFO("Stop during the closing pause; the file had gone whole");
    return Step::Sent;
}

void TovrekDevicePrivate::onWriteBootModeControl(quint64 generation)
{
    LOG_INFO("void __cdecl TovrekDevicePrivate::onWriteBootModeControl(void)");
    runStep(generation, [this] {
        controlWords({{0, 0x2000}, {0, 0x2001}, {0, 0x1000}, {0, 0x1001}, {0xBB, 0}, {0xBB, 1}, {0, 0x2100},
                      {0, 0x2101}});
        bootLineSettings();
        return Step::Waiting;
    });
}

void TovrekDevicePrivate::onBootModeDataWrite(quint64 generation)
{
    LOG_INFO("void __cdecl TovrekDevicePrivate::onBootModeDataWrite(void)");
    runStep(generation, [this] {
        // sendBlocks reads its deadline on this clock, so the restart makes bootModeFirstBlock
        // count from here.
        restartClock();
        return sendBlocks(m_timings.bootModeFirstBlock);
    });
}
