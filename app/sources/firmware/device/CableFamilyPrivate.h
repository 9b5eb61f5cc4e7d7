#pragma once

#include <QString>

#include <cstddef>
#include <utility>

#include "LogMacros.h"
#include "firmware/device/CableDevicePrivate.h"

// A text given as a template argument: a family's handler type.
template <std::size_t N>
struct CableFamilyName
{
    constexpr CableFamilyName(const char (&name)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
    char text[N];
};

// What every family worker holds alike: its own timings struct (its shared waits
// go to the cable worker, the rest stay with the family), its handler type and
// frame size, and the one constructor the devices and tests call. A family derives
// from CableFamilyPrivate<itself, its worker base, its timings, handler type, frame
// size>.
//
// A template holds no Q_OBJECT: signals and slots stay on the worker bases and on
// the families themselves.
template <class Family, class Base, class Timings, CableFamilyName HandlerType, int FrameSize>
class CableFamilyPrivate : public Base
{
public:
    static constexpr int kFrameSize = FrameSize;

    // cable: null for the process-wide cable. factory: the file-handler table.
    CableFamilyPrivate(Locker *locker, Timings timings = {}, Communication *cable = nullptr,
                       FileHandlerFactory factory = FileHandlerFactory())
        : Base(locker, QString::fromLatin1(HandlerType.text), FrameSize, timings.common, cable, std::move(factory)),
          m_timings(timings)
    {
        const QString name = QString::fromLatin1(Family::staticMetaObject.className());
        LOG_INFO(QStringLiteral("__cdecl %1::%1(class Locker *,class QObject *)").arg(name));
    }

protected:
    const Timings m_timings;
};
