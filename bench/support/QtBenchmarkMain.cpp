// The benchmarks' one main: the application object the measured Qt classes need, the
// metatypes their queued connections carry, then the benchmarks themselves. A
// benchmark that needs another application object keeps its own main, which the
// linker then takes instead of this one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "hub/RDM_MetaTypes.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RDM_MetaTypes::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
