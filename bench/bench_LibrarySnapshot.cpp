// Export plus import of a library snapshot of 2,000 firmware packages (~300 MB),
// against packing and unpacking the same tree with the package container alone: the
// ratio is what staging, filtering, the copies and the swap cost on top.
// ORBANIS_BENCH_PACKAGES changes the number of packages.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <map>

#include "main/LibrarySnapshot.h"
#include "utility/FolderCompressor.h"
#include "utility/LibraryPaths.h"

namespace {
struct Library
{
    QTemporaryDir dir;
    qint64 bytes = 0;

    Library()
    {
        // A subfolder of dir, so that the snapshot, the container and the unpacked copy, which are
        // written next to it, never become part of the tree being packed.
        qputenv("ProgramData", dir.filePath(QStringLiteral("ProgramData")).toLocal8Bit());
        // A value that is not a number reads as 0, which leaves a library of just an empty index.
        const int packages = qEnvironmentVariableIsSet("ORBANIS_BENCH_PACKAGES")
                                 ? qEnvironmentVariableIntValue("ORBANIS_BENCH_PACKAGES")
                                 : 2000;
        // The fixed seed gives the same package bytes on every run, and random data leaves
        // compression little to gain.
        QRandomGenerator generator(2026);
        auto add = [&](const QString &path, const QByteArray &data) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                qFatal("cannot write the bench library");
            bytes += data.size();
        };
        const QString firmwares = LibraryPaths::dataFolder() + QStringLiteral("/Tovrek_Firmwares");
        QByteArray index = "{\"firmwarefiles\":{";
        for (int i = 0; i < packages; ++i) {
            QByteArray package(150 * 1024, Qt::Uninitialized);
            // fillRange counts in 32-bit words: 153,600 bytes are 38,400 words. The size must stay
            // a multiple of 4, or the last bytes would be left uninitialized.
            generator.fillRange(reinterpret_cast<quint32 *>(package.data()), package.size() / 4);
            // 20 divides 100, so each F number falls under one S number, and i alone keeps the
            // keys unique: i = 123 gives S3_F23_1.123.
            const QString key = QStringLiteral("S%1_F%2_1.%3.TovrekFirmware").arg(i % 20).arg(i % 100).arg(i);
            add(firmwares + QStringLiteral("/S%1/F%2/1.%3/").arg(i % 20).arg(i % 100).arg(i) + key, package);
            index += (i ? "," : "") + QByteArray("\"") + key.toUtf8() + "\":\"/S/F/1|3|x\"";
        }
        add(LibraryPaths::dataFolder() + QStringLiteral("/cloud/FirmwareEntries.json"), index + "}}");
    }
};

Library &library()
{
    static Library instance;
    return instance;
}

// Seconds per iteration by full benchmark name, filled in ReportRuns and read in Finalize.
std::map<std::string, double> g_realSeconds;

void BM_SnapshotExportImport(benchmark::State &state)
{
    Library &lib = library();
    const QString snapshot = lib.dir.filePath(QStringLiteral("lib.TovrekCloudSnapshot"));
    LibrarySnapshot task([](const QString &, int, int) {});
    // Reports 2^50 free bytes, so that the run does not depend on the space the machine really
    // has.
    task.freeBytes = [] { return quint64(1) << 50; };
    for (auto _ : state) {
        if (!task.exportTo(snapshot).ok)
            state.SkipWithError("export failed");
        // Imports into the same library the export read, so the next round, and the container
        // benchmark after it, work on the tree this import leaves.
        if (!task.importFrom(snapshot).ok)
            state.SkipWithError("import failed");
    }
    state.SetBytesProcessed(state.iterations() * lib.bytes);
}

void BM_ContainerPackUnpack(benchmark::State &state)
{
    Library &lib = library();
    const QString container = lib.dir.filePath(QStringLiteral("plain.container"));
    const QString destination = lib.dir.filePath(QStringLiteral("out"));
    FolderCompressor compressor;
    for (auto _ : state) {
        if (!compressor.packFolderToFile(LibraryPaths::dataFolder(), container))
            state.SkipWithError("pack failed");
        if (!compressor.unpackFileToFolder(container, destination))
            state.SkipWithError("unpack failed");
        // Removing the copy is not timed; without it the second round would unpack over the files
        // of the first.
        state.PauseTiming();
        QDir(destination).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * lib.bytes);
}

// UseRealTime and Iterations(2) become part of the benchmark's name, which Finalize looks up
// literally. Change them here and there together, or the ratio line silently disappears.
BENCHMARK(BM_SnapshotExportImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ContainerPackUnpack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Prints the usual console table and, after the last run, the ratio of the two benchmarks' times.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Skips aggregates and failed runs. The accumulated time covers all iterations, so it
            // is divided by their number.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                g_realSeconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto snapshot = g_realSeconds.find("BM_SnapshotExportImport/iterations:2/real_time");
        const auto plain = g_realSeconds.find("BM_ContainerPackUnpack/iterations:2/real_time");
        // The ratio needs both times: if a filter left one benchmark out or a run failed, no line
        // is printed. 6 s against 4 s would print 1.50.
        if (snapshot != g_realSeconds.end() && plain != g_realSeconds.end() && plain->second > 0)
            std::printf("Snapshot export+import / container pack+unpack of the same %.1f MB: %.2f\n",
                        double(library().bytes) / (1024.0 * 1024.0), snapshot->second / plain->second);
    }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Builds the library up front, so that writing the packages falls into no benchmark's time.
    library();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
