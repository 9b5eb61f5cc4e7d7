#pragma once

#include "TestFamilyTimings.h"
#include "firmware/device/CableDevicePrivate.h"

// The worker of the test family. Per file: alternate setting 0, control word
// (0, 0x2000), line settings 250,000 baud 8 bits (byte 8 = 2), a break with index
// 1, the start marker 55 55 55 55 on pipe 4, every unit on pipe 2 at least unitGap
// after the one before, and the end marker EE EE EE EE on pipe 4.
class TestFamilyDevicePrivate : public CableDevicePrivate
{
    Q_OBJECT
public:
    static inline const QByteArray kStartMarker = QByteArray(4, char(0x55));
    static inline const QByteArray kEndMarker = QByteArray(4, char(0xEE));

    TestFamilyDevicePrivate(Locker *locker, Communication *cable, TestFamilyTimings timings);

protected:
    Step uploadCurrentFile() override;

private:
    const TestFamilyTimings m_timings;
};
