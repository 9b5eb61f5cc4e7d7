#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "firmware/device/Locker.h"

class Communication;
class SimBootloader;
class SimulatedCable;

// A cable-road family's test bench: the simulated cable behind its own facade
// (presence poll idle), a bootloader attached to it, the stop flag and a folder
// for firmware files. Lives on the test's (GUI) thread.
class SimCableRig
{
public:
    explicit SimCableRig(SimBootloader *bootloader);
    ~SimCableRig();

    // Writes a firmware file of these bytes and returns its path.
    QString write(const QByteArray &bytes);

    SimulatedCable *cable = nullptr;
    std::unique_ptr<Communication> comm;
    Locker locker;
    QTemporaryDir dir;

private:
    int m_files = 0;
};
