#pragma once

#include <QStringList>

class QTextStream;

// The stand-alone part of the hand-run simulated rig: the maker's stand-alone
// fixtures (SimStandAloneModel) driven through the program's scene editor.
//   --stand-alone [--fixtures N] [--scenes S] [--link cable|artnet|both]
// Puts N fixtures (spread over both links with "both") into the editor with S scenes
// each, shows the first scene live, captures all scenes and prints, per fixture, the
// output it shows, the presets it holds, whether they equal what was sent, and its
// playback limit. Exit code 0 when every fixture holds every scene.
class SimStandAloneProgram
{
public:
    static bool handles(const QStringList &arguments) { return arguments.contains(QStringLiteral("--stand-alone")); }
    static int run(const QStringList &arguments, QTextStream &out);
};
