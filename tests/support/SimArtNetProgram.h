#pragma once

#include <QStringList>

// The Art-Net part of the hand-run simulated rig: simulated nodes on loopback
// with fixtures behind them, serving until the process is stopped.
//   --artnet [--nodes N] [--fixtures M] [--port P] [--first-host H] [--broadcast-replies]
// Node i listens at 127.0.0.(H+i) on UDP port P (default 6454) with one port on
// universe i and M fixtures of manufacturer 0x5452.
class SimArtNetProgram
{
public:
    static bool handles(const QStringList &arguments) { return arguments.contains(QStringLiteral("--artnet")); }
    static int run(const QStringList &arguments);
    static QString usage();
};
