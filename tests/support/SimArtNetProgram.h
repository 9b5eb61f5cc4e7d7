#pragma once

#include <QStringList>

#include <cstdint>
#include <memory>

class SimRdmBus;
class SimStandAloneModel;

// The Art-Net part of the hand-run simulated rig: simulated nodes on loopback
// with fixtures behind them, serving until the process is stopped.
//   --artnet [--nodes N] [--fixtures M] [--port P] [--first-host H] [--broadcast-replies] [--firmware]
//            [--stand-alone-capable [--presets P]]
// Node i listens at 127.0.0.(H+i) on UDP port P (default 6454) with one port on
// universe i and M fixtures of manufacturer 0x5452. With --firmware the fixtures
// are the maker's firmware targets instead (SimFirmwareProgram's models and
// versions), each reporting its node's hardware address. With --stand-alone-capable
// they are the maker's full fixtures with stand-alone parameters (SimStandAloneModel,
// P presets, default 8), for the stand-alone page over Art-Net.
class SimArtNetProgram
{
public:
    static bool handles(const QStringList &arguments) { return arguments.contains(QStringLiteral("--artnet")); }
    static int run(const QStringList &arguments);
    static QString usage();
    // The number after `name` (decimal or 0x...), or fallback.
    static int option(const QStringList &arguments, const QString &name, int fallback);

    // The maker's manufacturer ID of its stand-alone fixtures.
    static constexpr uint16_t kStandAloneManufacturer = 0x7FF4;
    // One of the maker's full fixtures with its stand-alone parameters on `bus`, as the
    // rig runs it: device `serial`, the full model in its "Standard" mode, `presets`
    // presets, a manual output of one value per channel of its current mode, and the
    // hardware address `mac` (its node's).
    static std::unique_ptr<SimStandAloneModel> addStandAloneFixture(SimRdmBus &bus, int serial, int presets,
                                                                    qint64 mac);
};
