// The GDTF library's unloads when n archives could not be unpacked: n archives of the
// user's folder that are no archives are imported (each named as refused), then the
// converted folder of each is unloaded, as a sync that takes those files away does;
// each unload takes the refusal of its archive along. Reported per unload, with n of
// 1,000 and 4,000: an unload finds its folder's archives among those named without
// looking at every one of them, so the time per unload stays flat (the complexity fit
// reads N or NlgN, never N^2).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "gdtf/GdtfLibrary.h"

namespace {
void BM_UnloadsOfRefusedArchives(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    qputenv("ProgramData", dir.path().toUtf8());
    if (!QDir().mkpath(GdtfLibrary::userFolder()))
        qFatal("cannot make the user folder");
    QStringList stems;
    for (int i = 0; i < n; ++i) {
        stems.append(QStringLiteral("Maker@Spot@1.%1").arg(i));
        QFile file(GdtfLibrary::userFolder() + QLatin1Char('/') + stems.last() + QStringLiteral(".gdtf"));
        if (!file.open(QIODevice::WriteOnly) || file.write("not an archive") < 0)
            qFatal("cannot write the bench archives");
    }
    for (auto _ : state) {
        GdtfLibrary library;
        QEventLoop loop;
        QObject::connect(&library, &GdtfLibraryLink::reparseFinished, &loop, &QEventLoop::quit);
        library.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        loop.exec();
        if (library.refusedFiles().size() != n) {
            state.SkipWithError("not every archive named as refused");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        for (const QString &stem : std::as_const(stems))
            library.unloadFile(stem);
        QCoreApplication::processEvents();
        const double unloadUs = timer.nsecsElapsed() / 1e3;
        if (!library.refusedFiles().isEmpty()) {
            state.SkipWithError("refusals left after the unloads");
            return;
        }
        state.SetIterationTime(unloadUs / 1e6);
        state.counters["unload_us_per_file"] = unloadUs / n;
    }
    state.SetComplexityN(n);
}
} // namespace

BENCHMARK(BM_UnloadsOfRefusedArchives)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
