#pragma once

#include <QStringList>

class QTextStream;

// The firmware part of the hand-run simulated rig: fixtures of the maker that take
// firmware over RDM (SimFirmwareTarget).
//   --firmware [--fixtures N] [--image-bytes B] [--keep-old I]
// On the cable it runs one whole upload to N fixtures with an image of B bytes,
// answering every prompt as the page does, prints each dialog tuple and whether
// each fixture ended with the image byte for byte and the new version; fixture I
// keeps its old version once (the retry pass). Exit code 0 when all did.
// With --artnet the nodes' fixtures are firmware targets instead (SimArtNetProgram).
class SimFirmwareProgram
{
public:
    static bool handles(const QStringList &arguments) { return arguments.contains(QStringLiteral("--firmware")); }
    static int runCable(const QStringList &arguments, QTextStream &out);
    static QString usage();

    // What a firmware target of the rig is: models and versions.
    static constexpr uint16_t kModel = 0x0101;
    static constexpr uint16_t kBootModel = 0xB101;
    static constexpr uint32_t kOldVersion = 0x01000000;
    static constexpr uint32_t kNewVersion = 0x02010700;
    static constexpr uint16_t kManufacturer = 0x7FF4;
};
