/*
 * Puts a simulated cable with a bootloader attached behind a Communication object, and writes
 * numbered firmware files into a temporary folder.
 */
#include "SimCableRig.h"

#include <QFile>

#include "SimulatedCable.h"
#include "communication/Communication.h"

SimCableRig::SimCableRig(SimBootloader *bootloader)
{
    auto device = std::make_unique<SimulatedCable>();
    // Taken before the move: comm owns the device afterwards, so this pointer is valid only while
    // comm lives.
    cable = device.get();
    comm = std::make_unique<Communication>(std::move(device), CableTimings{600000, 600000});
    cable->attachBootloader(bootloader);
}

SimCableRig::~SimCableRig()
{
    cable->attachBootloader(nullptr);
}

QString SimCableRig::write(const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("fw%1.bin").arg(++m_files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}
