/*
 * Sends one firmware file over the cable: line setup, break, start marker, the handler's units and
 * the end marker. The constructor gives the base class a factory for the file handler that later
 * supplies the units.
 */
#include "TestFamilyDevicePrivate.h"

#include "TestFamilyFileHandler.h"

TestFamilyDevicePrivate::TestFamilyDevicePrivate(Locker *locker, Communication *cable, TestFamilyTimings timings)
    : CableDevicePrivate(locker, TestFamilyFileHandler::kType, 532, timings.common, cable,
                         FileHandlerFactory({{TestFamilyFileHandler::kType,
                                              [] { return std::make_shared<TestFamilyFileHandler>(); }}})),
      m_timings(timings)
{
}

CableDevicePrivate::Step TestFamilyDevicePrivate::uploadCurrentFile()
{
    selectAlternateSetting(0);
    controlWord(0, 0x2000);
    lineSettings(LineSettings{250000, 8, 0, 0, 0, 2});
    const uint8_t breakData[3] = {0, 0, 0};
    // A break can fail because of a stop request, which must not be reported as a failed upload.
    if (!sendBreak(1, breakData))
        return stopRequested() ? Step::Stopped : Step::Failed;
    if (!bulkWrite(4, reinterpret_cast<const uint8_t *>(kStartMarker.constData()), uint32_t(kStartMarker.size())))
        return Step::Failed;
    restartClock();
    const int units = handler()->getBlockCount();
    for (int i = 0; i < units; ++i) {
        // Due times count from restartClock(), not from the unit before: with a gap of 2 ms, unit
        // 3 is due at 6 ms.
        if (!waitUntil(m_timings.unitGap * i))
            return Step::Stopped;
        const int length = handler()->getBufferLength(i);
        handler()->getBufferData(i, 0, length, frame(), frameSize());
        if (!bulkWrite(2, frame(), uint32_t(length)))
            return Step::Failed;
        unitSent(1);
    }
    if (!bulkWrite(4, reinterpret_cast<const uint8_t *>(kEndMarker.constData()), uint32_t(kEndMarker.size())))
        return Step::Failed;
    return Step::Sent;
}
