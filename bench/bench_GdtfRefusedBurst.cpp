// A burst of n GDTF archives that cannot be unpacked (n files of the user's folder that
// are no archives), as a library folder or a cloud sync brings them: each refusal reaches
// the GUI thread on its own, and the GDTF page reads the whole list of refused files
// through the selection table each time it is told the list changed. Measured: the time
// the GUI thread spends taking the refusals in, with the page's reading of the list, and
// how often the page was told. Reported with n of 1,000 and 4,000: the page is told once
// per burst, so the time per refusal stays flat (the complexity fit reads N or NlgN,
// never N^2).
// The same for a library of n files read to their end but not whole (a channel past the
// universe in each): the time the GUI thread spends reading the library and taking the
// files in, with the page's reading of the list of partly read files, and how often the
// page was told.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "gdtf/GdtfLibrary.h"
#include "standalone/RDM_SelectTableModel.h"

namespace {
// Starts the library's work and runs the event loop until it has nothing left to take in;
// the time that took, in microseconds.
template<typename Start>
double untilIdle(GdtfLibrary &library, Start start)
{
    QElapsedTimer timer;
    timer.start();
    start();
    do
        QCoreApplication::processEvents();
    while (library.pendingWork() > 0);
    return timer.nsecsElapsed() / 1e3;
}

// One iteration's figures: its time, the time per item and how often the page was told.
void record(benchmark::State &state, double takenUs, int n, const char *perItem, int told)
{
    state.SetIterationTime(takenUs / 1e6);
    state.counters[perItem] = takenUs / n;
    state.counters["page_told"] = told;
}

void BM_BurstOfRefusedArchives(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    qputenv("ProgramData", dir.path().toUtf8());
    if (!QDir().mkpath(GdtfLibrary::userFolder()))
        qFatal("cannot make the user folder");
    QStringList archives;
    for (int i = 0; i < n; ++i) {
        archives.append(QStringLiteral("Maker@Spot@1.%1.gdtf").arg(i));
        QFile file(GdtfLibrary::userFolder() + QLatin1Char('/') + archives.last());
        if (!file.open(QIODevice::WriteOnly) || file.write("not an archive") < 0)
            qFatal("cannot write the bench archives");
    }
    for (auto _ : state) {
        GdtfLibrary library;
        RDM_SelectTableModel table(nullptr, nullptr);
        table.setGdtfLibrary(&library);
        int told = 0;
        qsizetype shown = 0;
        // What the page's list does when told: it reads every line anew.
        QObject::connect(&table, &RDM_SelectTableModel::refusedGdtfFilesChanged, &table, [&] {
            ++told;
            shown = table.refusedGdtfFiles().size();
        });
        // The unpacks run off the GUI thread's clock: only taking their refusals in is measured.
        for (const QString &archive : std::as_const(archives))
            library.unzipGDTF(archive, GdtfLibrary::userFolder());
        const double takenUs = untilIdle(library, [] {});
        if (shown != n || library.refusedFiles().size() != n) {
            state.SkipWithError("not every archive shown as refused");
            return;
        }
        record(state, takenUs, n, "us_per_refusal", told);
    }
    state.SetComplexityN(n);
}

void BM_BurstOfPartlyReadFiles(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    qputenv("ProgramData", dir.path().toUtf8());
    const QByteArray description =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
        "<FixtureType Name=\"Part\" Manufacturer=\"Maker\"><Geometries><Geometry Name=\"Base\"/></Geometries>"
        "<DMXModes><DMXMode Name=\"Standard\" Geometry=\"Base\"><DMXChannels>"
        "<DMXChannel Offset=\"1\" Geometry=\"Base\"><LogicalChannel Attribute=\"Dimmer\">"
        "<ChannelFunction Name=\"Dimmer\" DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
        "<DMXChannel Offset=\"600\" Geometry=\"Base\"><LogicalChannel Attribute=\"Pan\">"
        "<ChannelFunction Name=\"Pan\" DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
        "</DMXChannels></DMXMode></DMXModes></FixtureType></GDTF>";
    for (int i = 0; i < n; ++i) {
        const QString folder = GdtfLibrary::convertedFolder() + QStringLiteral("/Maker@Part@1.%1").arg(i);
        QFile file(folder + QStringLiteral("/description.xml"));
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(description) < 0)
            qFatal("cannot write the bench folders");
    }
    for (auto _ : state) {
        GdtfLibrary library;
        RDM_SelectTableModel table(nullptr, nullptr);
        table.setGdtfLibrary(&library);
        int told = 0;
        qsizetype shown = 0;
        QObject::connect(&table, &RDM_SelectTableModel::partlyReadGdtfFilesChanged, &table, [&] {
            ++told;
            shown = table.partlyReadGdtfFiles().size();
        });
        const double takenUs = untilIdle(library, [&library] { library.loadGDTFView(); });
        if (shown != n || library.partlyReadFiles().size() != n) {
            state.SkipWithError("not every file shown as partly read");
            return;
        }
        record(state, takenUs, n, "us_per_file", told);
    }
    state.SetComplexityN(n);
}
} // namespace

BENCHMARK(BM_BurstOfPartlyReadFiles)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK(BM_BurstOfRefusedArchives)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
