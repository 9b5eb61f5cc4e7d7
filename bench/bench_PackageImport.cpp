// Importing a firmware package with a 50 MB payload: unpack into the import folder,
// read the descriptor, place the package in the local library (the part the
// controllers run on their import worker); against unpacking the same package with
// the archiver plus one file copy. The time grows with the package: a package at the
// unpacking's cap (2 GiB) takes about forty times as long.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "utility/FolderCompressor.h"
#include "library/ImportFileFromLocal.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"

namespace {
struct Package
{
    QTemporaryDir dir;
    QString path;
    Package()
    {
        qputenv("ProgramData", dir.filePath(QStringLiteral("data")).toUtf8());
        QDir().mkpath(LibraryPaths::localRoot(LibraryPaths::Library::Firmware));
        const QString work = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
        ParseXML::FirmwareDescription d;
        d.series = QStringLiteral("S");
        d.fixture = QStringLiteral("F");
        d.version = QStringLiteral("1.0");
        d.manufacturer = QStringLiteral("Tovrek RDM");
        d.firmwareFiles = QStringList{QStringLiteral("/S/F/1.0/image.bin")};
        QFile descriptor(work + QStringLiteral("/S_F_1.0.xml"));
        descriptor.open(QIODevice::WriteOnly);
        descriptor.write(ParseXML::descriptorText(ParseXML::firmwareDescriptor(d)));
        descriptor.close();
        // Half noise, half text-like: 50 MB.
        QByteArray payload(50 * 1024 * 1024, 'x');
        QRandomGenerator generator(2026);
        generator.fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 8);
        QFile image(work + QStringLiteral("/image.bin"));
        image.open(QIODevice::WriteOnly);
        image.write(payload);
        image.close();
        QDir().mkpath(dir.filePath(QStringLiteral("picked")));
        path = dir.filePath(QStringLiteral("picked/S_F_1.0.TovrekFirmware"));
        FolderCompressor compressor;
        compressor.packFolderToFile(work, path);
    }
};

Package &package()
{
    static Package instance;
    return instance;
}

void BM_UnpackAndCopy(benchmark::State &state)
{
    Package &p = package();
    const QString out = p.dir.filePath(QStringLiteral("plain"));
    FolderCompressor compressor;
    for (auto _ : state) {
        QDir(out).removeRecursively();
        compressor.unpackFileToFolder(p.path, out);
        QFile::copy(p.path, out + QStringLiteral("/copy.TovrekFirmware"));
    }
}
BENCHMARK(BM_UnpackAndCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Import(benchmark::State &state)
{
    Package &p = package();
    ImportFileFromLocal importer;
    const QString placed =
        LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + QStringLiteral("/S/F/1.0/S_F_1.0.TovrekFirmware");
    for (auto _ : state) {
        QFile::remove(placed);  // every round places the package anew
        benchmark::DoNotOptimize(importer.importLocalFile(p.path));
    }
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

BENCHMARK_MAIN();
