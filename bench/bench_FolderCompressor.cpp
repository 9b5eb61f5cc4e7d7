// Packing and unpacking a 50 MB tree of mixed files with the package container,
// against qCompress/qUncompress of the same bytes in memory: the ratio is the
// container's own cost (file system, records, streaming inflate) on top of zlib.
// Beside it, what the firmware page's file lists (bank, K7, read-me) cost on a
// package of a given size: each list unpacks the whole package first.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <map>

#include "library/ImportFileFromLocal.h"
#include "utility/FolderCompressor.h"

namespace {
struct MixedTree
{
    QTemporaryDir dir;
    QString source;
    QList<QByteArray> contents;
    qint64 bytes = 0;

    MixedTree()
    {
        source = dir.filePath(QStringLiteral("tree"));
        QRandomGenerator generator(2026);
        const QByteArray words = "fixture dimmer pan tilt gobo shutter zoom focus prism colour wheel ";
        auto add = [&](const QString &path, const QByteArray &data) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                qFatal("cannot write the bench tree");
            contents.append(data);
            bytes += data.size();
        };
        // 20 MB of text-like data in 200 files over 10 folders.
        for (int i = 0; i < 200; ++i) {
            QByteArray text;
            while (text.size() < 100 * 1024)
                text += words.mid(int(generator.bounded(words.size() - 10)), 20) + QByteArray::number(i);
            add(source + QStringLiteral("/text%1/f%2.xml").arg(i % 10).arg(i), text.left(100 * 1024));
        }
        // 20 MB of incompressible firmware-like data in 10 files.
        for (int i = 0; i < 10; ++i) {
            QByteArray noise(2 * 1024 * 1024, Qt::Uninitialized);
            generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
            add(source + QStringLiteral("/firmware/image%1.bin").arg(i), noise);
        }
        // 8 MB of highly compressible data, and 2 MB in 2000 small files.
        add(source + QStringLiteral("/zeros.bin"), QByteArray(8 * 1024 * 1024, '\0'));
        for (int i = 0; i < 2000; ++i) {
            QByteArray small(1024, Qt::Uninitialized);
            for (char &c : small)
                c = char('a' + generator.bounded(8));
            add(source + QStringLiteral("/small/%1/s%2.txt").arg(i % 40).arg(i), small);
        }
    }
};

MixedTree &tree()
{
    static MixedTree instance;
    return instance;
}

std::map<std::string, double> g_realSeconds;

void BM_ContainerPackUnpack(benchmark::State &state)
{
    MixedTree &t = tree();
    const QString container = t.dir.filePath(QStringLiteral("tree.TovrekFirmware"));
    const QString destination = t.dir.filePath(QStringLiteral("out"));
    FolderCompressor compressor;
    for (auto _ : state) {
        if (!compressor.packFolderToFile(t.source, container))
            state.SkipWithError("pack failed");
        if (!compressor.unpackFileToFolder(container, destination))
            state.SkipWithError("unpack failed");
        state.PauseTiming();
        QDir(destination).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
}

void BM_QCompressQUncompress(benchmark::State &state)
{
    MixedTree &t = tree();
    for (auto _ : state) {
        for (const QByteArray &data : t.contents) {
            const QByteArray packed = qCompress(data);
            const QByteArray unpacked = qUncompress(packed);
            benchmark::DoNotOptimize(unpacked.constData());
        }
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
}

// A package of one firmware image of the given size (MB, incompressible when the
// second argument is 1, zeros when 0), a read-me and a bank file, with its
// descriptor; unpacked beside itself as the library's packages are.
struct FirmwarePackage
{
    QTemporaryDir dir;
    QString container;
    QString folder;

    FirmwarePackage(qint64 megabytes, bool noise)
    {
        const QString source = dir.filePath(QStringLiteral("source"));
        folder = dir.filePath(QStringLiteral("Series/Fixture/1.0"));
        QDir().mkpath(source);
        QDir().mkpath(folder);
        auto add = [&](const QString &name, const QByteArray &data) {
            QFile file(source + QLatin1Char('/') + name);
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                qFatal("cannot write the bench package");
        };
        add(QStringLiteral("pkg.xml"),
            "<root><FirmwareDetails DeviceModelID=\"0x0101\" FirmwareVersion=\"1.0\"/>"
            "<FirmwareFile Name=\"/Series/Fixture/1.0/fw.bin\"/><BankFile Name=\"/Series/Fixture/1.0/fw.bank\"/>"
            "<K7FWFile Name=\"/Series/Fixture/1.0/fw.k7\"/><SupportFile Name=\"/Series/Fixture/1.0/ReadMe.txt\"/>"
            "</root>");
        add(QStringLiteral("ReadMe.txt"), QByteArray(4096, 'r'));
        add(QStringLiteral("fw.bank"), QByteArray(64 * 1024, 'b'));
        add(QStringLiteral("fw.k7"), QByteArray(64 * 1024, 'k'));
        QByteArray image(int(megabytes * 1024 * 1024), '\0');
        if (noise)
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / 4);
        add(QStringLiteral("fw.bin"), image);
        container = folder + QStringLiteral("/pkg.TovrekFirmware");
        FolderCompressor compressor;
        if (!compressor.packFolderToFile(source, container))
            qFatal("cannot pack the bench package");
    }
};

// One list as the page asks for it when a version is selected: the package unpacked,
// its descriptor read.
void BM_PackageFileList(benchmark::State &state)
{
    FirmwarePackage package(state.range(0), state.range(1) != 0);
    ImportFileFromLocal importer;
    for (auto _ : state) {
        const QStringList files = importer.extractReadMeFiles(package.container, package.folder);
        if (files.isEmpty())
            state.SkipWithError("no read-me listed");
        benchmark::DoNotOptimize(files.constData());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024 * 1024);
}

BENCHMARK(BM_PackageFileList)
    ->ArgsProduct({{16, 256}, {0, 1}})
    ->ArgNames({"MB", "noise"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ContainerPackUnpack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QCompressQUncompress)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then the ratio of the two.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                g_realSeconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto container = g_realSeconds.find("BM_ContainerPackUnpack/real_time");
        const auto zlib = g_realSeconds.find("BM_QCompressQUncompress/real_time");
        if (container != g_realSeconds.end() && zlib != g_realSeconds.end() && zlib->second > 0)
            std::printf("Container pack+unpack / qCompress+qUncompress of the same %.1f MB: %.2f\n",
                        double(tree().bytes) / (1024.0 * 1024.0), container->second / zlib->second);
    }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
