// The GDTF library when n converted folders all describe one fixture in n versions,
// all claiming one RDM device model: each folder is read and linked as the fixture
// table's preparation does, the library is loaded (the versions of the fixture listed
// in their order), then every folder is unloaded, oldest first, as a sync that takes
// them away does. Reported per file: the viewer reading alone (the floor), the
// reading with the link, the load, and the unload. Filing or dropping a folder among
// those of its model, or a version among those of its fixture, costs no more than the
// logarithm of their number, so every per-file time stays flat from 2,000 to 20,000
// folders (the complexity fit reads N or NlgN, never N^2).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "GdtfBuilder.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "gdtf/GdtfLibrary.h"

namespace {
constexpr quint16 model = 0x00A3;

QByteArray claimingDescription()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\"><FixtureType Name=\"Spot\">"
           "<DMXModes/><Protocols><FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x00A3\"/></Protocols>"
           "</FixtureType></GDTF>";
}

// The names of n converted folders of one fixture, oldest version first.
QStringList writeFolders(int n)
{
    const QByteArray xml = claimingDescription();
    QStringList names;
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("Maker@Spot@1.%1").arg(i);
        if (!GdtfBuilder().description(xml).writeFolder(GdtfLibrary::convertedFolder() + QLatin1Char('/') + name))
            qFatal("cannot write the bench folders");
        names.append(name);
    }
    return names;
}

void BM_OneFixtureInManyVersions(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    qputenv("ProgramData", dir.path().toUtf8());
    const QStringList names = writeFolders(n);
    const QString newest = GdtfLibrary::convertedFolder() + QLatin1Char('/') + names.last();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &name : names) {
            const auto reading =
                GdtfDescriptionReader::readView(GdtfLibrary::convertedFolder() + QLatin1Char('/') + name, name);
            benchmark::DoNotOptimize(reading.hasRdm);
        }
        const double readUs = timer.nsecsElapsed() / 1e3;

        GdtfLibrary library;
        timer.restart();
        for (const QString &name : names) {
            gdtfModelViewStruct view;
            view.name = name;
            library.extractView(&view, false, true);
        }
        const double linkUs = timer.nsecsElapsed() / 1e3;
        if (library.linkedFolder(model) != newest || library.linkMap().size() != 1) {
            state.SkipWithError("not linked to the newest folder");
            return;
        }

        timer.restart();
        library.loadGDTFView();
        const double loadUs = timer.nsecsElapsed() / 1e3;
        if (library.library().value(QStringLiteral("Spot")).versions.value(QStringLiteral("Spot")).size() != n) {
            state.SkipWithError("versions not listed");
            return;
        }

        timer.restart();
        for (const QString &name : names)
            library.unloadFile(name);
        QCoreApplication::processEvents();
        const double unloadUs = timer.nsecsElapsed() / 1e3;
        if (!library.linkedFolder(model).isEmpty() || !library.linkMap().isEmpty() || !library.library().isEmpty()) {
            state.SkipWithError("links or versions left after the unloads");
            return;
        }
        state.SetIterationTime((linkUs + loadUs + unloadUs) / 1e6);
        state.counters["read_us_per_file"] = readUs / n;
        state.counters["read_and_link_us_per_file"] = linkUs / n;
        state.counters["load_us_per_file"] = loadUs / n;
        state.counters["unload_us_per_file"] = unloadUs / n;
    }
    state.SetComplexityN(n);
}
} // namespace

BENCHMARK(BM_OneFixtureInManyVersions)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
