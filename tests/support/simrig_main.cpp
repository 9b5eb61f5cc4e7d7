// The hand-run simulated rig: simulated equipment for trying the program without
// hardware. Each kind of equipment has its own option.
#include <QCoreApplication>

#include <cstdio>

#include "SimArtNetProgram.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (SimArtNetProgram::handles(arguments))
        return SimArtNetProgram::run(arguments);
    std::fprintf(stderr, "usage: %s %s\n", argv[0], qPrintable(SimArtNetProgram::usage()));
    return 2;
}
