// Arrival of a 10,000-entry firmware list against a 10,000-entry local index: the
// worker's merge (read both, merge, synced rewrite, tree reload) and its comparison
// (diff both ways, latest-only resolver) against the plain cost of the same bytes:
// parsing both files and one synced write of each. Then a list whose every key is new
// and falls between the keys the local index has, at two sizes: the merge's time grows
// with the entries, not with their square.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "cloud/DownloaderPrivate.h"
#include "gdtf/GdtfLibraryLink.h"
#include "utility/FileLoader.h"
#include "library/FwToken.h"
#include "utility/LibraryPaths.h"

namespace {
QByteArray listBytes(Enums::FileSource source, int offset, int count = 10000)
{
    QJsonObject list;
    for (int i = 0; i < count; ++i) {
        FwToken t;
        const int n = i + offset;
        t.series = QStringLiteral("Series%1").arg(n % 20);
        t.fixture = QStringLiteral("Fixture%1").arg(n % 500);
        t.version = QStringLiteral("%1.%2").arg(n % 7).arg(n);
        t.path = "/" + t.series + "/" + t.fixture + "/" + t.version;
        t.key = t.series + "_" + t.fixture + "_" + t.version + ".TovrekFirmware";
        t.manufacturer = QStringLiteral("Tovrek RDM");
        t.fileSource = source;
        t.deviceModelID = QStringLiteral("0x0101");
        list.insert(t.key, t.toEntry());
    }
    return QJsonDocument(QJsonObject{{"firmwarefiles", list}, {"Last-Modified", "x"}}).toJson();
}

struct Setup
{
    QTemporaryDir dir;
    QByteArray cloud;
    QByteArray local;
    QString cloudPath;
    QString localPath;
    Setup()
    {
        qputenv("ProgramData", dir.path().toUtf8());
        QDir().mkpath(LibraryPaths::indexFolder());
        cloud = listBytes(Enums::CLOUD, 500);     // 500 new, 500 gone, 9,500 shared
        local = listBytes(Enums::DOWNLOADED, 0);
        cloudPath = LibraryPaths::indexFolder() + "/FirmwareEntries.tmp";
        localPath = LibraryPaths::indexFile(LibraryPaths::Library::Firmware);
    }
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

void BM_ParseBothAndWriteBoth(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        const QJsonDocument a = QJsonDocument::fromJson(s.cloud);
        const QJsonDocument b = QJsonDocument::fromJson(s.local);
        FileLoader::writeBufToFile(s.cloudPath, s.cloud);
        FileLoader::writeBufToFile(s.localPath, b.toJson());
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_ParseBothAndWriteBoth)->Unit(benchmark::kMillisecond);

void BM_ListArrival(benchmark::State &state)
{
    Setup &s = setup();
    // The list work touches no GDTF file: the link's logging base stands in for the library.
    GdtfLibraryLink gdtf;
    DownloaderPrivate worker(DownloaderTimings{}, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), nullptr, &gdtf);
    worker.setSyncModes(Enums::CloudSyncMode::AUTO_DOWNLOAD_LATEST, Enums::PfCloudSyncMode::AUTO_DOWNLOAD_ALL);
    for (auto _ : state) {
        state.PauseTiming();
        FileLoader::writeBufToFile(s.localPath, s.local);
        state.ResumeTiming();
        FileLoader::writeBufToFile(s.cloudPath, s.cloud);
        worker.mergeCloudAndLocalFiles(s.cloudPath, s.localPath, "firmwarefiles");
        worker.compareMap(s.cloudPath, s.localPath, "firmwarefiles", false);
        benchmark::DoNotOptimize(worker.toDownload(DownloaderPrivate::Firmware).size());
    }
}
BENCHMARK(BM_ListArrival)->Unit(benchmark::kMillisecond);

void BM_MergeOfNewKeys(benchmark::State &state)
{
    Setup &s = setup();
    const int count = int(state.range(0));
    // The same names with other version numbers: each cloud key sorts among the local ones.
    const QByteArray cloud = listBytes(Enums::CLOUD, count, count);
    const QByteArray local = listBytes(Enums::DOWNLOADED, 0, count);
    GdtfLibraryLink gdtf;
    DownloaderPrivate worker(DownloaderTimings{}, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), nullptr, &gdtf);
    for (auto _ : state) {
        state.PauseTiming();
        FileLoader::writeBufToFile(s.localPath, local);
        FileLoader::writeBufToFile(s.cloudPath, cloud);
        state.ResumeTiming();
        benchmark::DoNotOptimize(worker.mergeCloudAndLocalFiles(s.cloudPath, s.localPath, "firmwarefiles"));
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_MergeOfNewKeys)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();
} // namespace
