// A firmware index of 10,000 entries: rebuilding the tree from the file
// (updateCloudModel) and adding one entry (addToEntry: read, change, synced rewrite,
// tree update) against the plain cost of the same bytes: QJsonDocument parse and
// serialise plus one synced write. The ratios are the handler's own cost.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "utility/FileLoader.h"
#include "library/FwFilehandler.h"
#include "utility/LibraryPaths.h"

namespace {
// Times a firmware index handler against bare JSON and file work on the same data. The index is
// generated once, kept in memory for the baseline and written to a temporary library folder for
// the handler benchmarks. They share that file, so the entry added by the last benchmark stays in
// it for whatever runs afterwards.
struct Library
{
    QTemporaryDir dir;
    QByteArray bytes;

    Library()
    {
        qputenv("ProgramData", dir.path().toUtf8());
        QDir().mkpath(LibraryPaths::indexFolder());
        QJsonObject list;
        for (int i = 0; i < 10000; ++i) {
            FwToken t;
            t.series = QStringLiteral("Series%1").arg(i % 20);
            t.fixture = QStringLiteral("Fixture%1").arg(i % 500);
            // The last part is i itself, which keeps every key unique: i = 10 gives 3.10.10.
            t.version = QStringLiteral("%1.%2.%3").arg(i % 7).arg(i % 13).arg(i);
            t.path = "/" + t.series + "/" + t.fixture + "/" + t.version;
            t.key = t.series + "_" + t.fixture + "_" + t.version + ".TovrekFirmware";
            t.manufacturer = QStringLiteral("Tovrek RDM");
            t.fileSource = Enums::CLOUD;
            // Cycles through 1 to 900 as four hex digits: i = 899 gives 0x0384 and i = 900 starts
            // again at 0x0001.
            t.deviceModelID = QStringLiteral("0x%1").arg(i % 900 + 1, 4, 16, QLatin1Char('0'));
            list.insert(t.key, t.toEntry());
        }
        QJsonObject index;
        index.insert(QStringLiteral("firmwarefiles"), list);
        bytes = QJsonDocument(index).toJson(QJsonDocument::Indented);
        FileLoader::writeBufToFile(LibraryPaths::indexFile(LibraryPaths::Library::Firmware), bytes);
    }
};

Library &library()
{
    static Library instance;
    return instance;
}

void BM_JsonParseSerialiseAndSyncedWrite(benchmark::State &state)
{
    Library &lib = library();
    // A file of its own, so the baseline never touches the index the handler reads.
    const QString path = lib.dir.filePath(QStringLiteral("plain.json"));
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(lib.bytes);
        const QByteArray out = doc.toJson(QJsonDocument::Indented);
        FileLoader::writeBufToFile(path, out);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_JsonParseSerialiseAndSyncedWrite)->Unit(benchmark::kMillisecond);

void BM_UpdateCloudModel(benchmark::State &state)
{
    // Called for its side effect: the index file must exist before the handler loads it.
    library();
    FwFilehandler handler;
    for (auto _ : state) {
        handler.updateCloudModel();
        benchmark::DoNotOptimize(handler.getLatestVersion(1));
    }
}
BENCHMARK(BM_UpdateCloudModel)->Unit(benchmark::kMillisecond);

void BM_AddToEntry(benchmark::State &state)
{
    library();
    FwFilehandler handler;
    // Loads the tree off the clock, so the loop times only the additions.
    handler.updateCloudModel();
    FwToken t;
    t.series = QStringLiteral("Series3");
    t.fixture = QStringLiteral("Fixture3");
    // Generated versions have three parts, so this entry is new at first. Later rounds rewrite the
    // same key, and the index stays at 10,001 entries.
    t.version = QStringLiteral("99.0");
    t.path = QStringLiteral("/Series3/Fixture3/99.0");
    t.key = QStringLiteral("Series3_Fixture3_99.0.TovrekFirmware");
    t.deviceModelID = QStringLiteral("0x0004");
    int round = 0;
    for (auto _ : state) {
        // Alternate the source so that every call writes.
        t.fileSource = (++round % 2) ? Enums::CLOUD : Enums::DOWNLOADED;
        benchmark::DoNotOptimize(handler.addToEntry(t.key, t));
    }
}
BENCHMARK(BM_AddToEntry)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
