// Whole sync runs against the blob emulator, each beside the bare transfer of the
// same bytes:
// - one 50 MB firmware package fetched by a run (manifest, four lists, the package
//   streamed to disk, checked, renamed in and registered) against one plain GET of
//   the blob;
// - 200 new packages of a 10,000-entry firmware list against a 10,000-entry local
//   index (merge, comparison, 200 fetches and 200 registrations) against GETs of the
//   same 200 blobs in a loop. The difference per package is the cost of storing and
//   registering one package.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>

#include "BlobEmulator.h"
#include "FakeReachability.h"
#include "RecordingGdtfLibrary.h"
#include "communication/NetworkChecker.h"
#include "cloud/DownloaderPrivate.h"
#include "utility/FileLoader.h"
#include "library/FwToken.h"
#include "utility/LibraryPaths.h"

namespace {
// Measures a cloud sync worker end to end against an in-process blob store, with plain reads of
// the same blobs as the baseline. All benchmarks share one lazily built environment, and each
// publishes its own blobs before its loop, which also refills the shared list of blob names that
// the baselines read. The sync benchmarks then publish a manifest, reset the local library and
// start a worker, in that order, because the worker begins a run as soon as it starts. Each timed
// iteration resets the library off the clock and requests one more run.
const QString Container = QStringLiteral("orbanis");
constexpr int BigPackageBytes = 50 * 1024 * 1024;
constexpr int IndexEntries = 10000;
constexpr int NewPackages = 200;

// Everything derives from n, so the cloud list, the local index and the blob names agree on a
// package. For n = 523 this gives Series3, Fixture23 and version 1.523. The version carries n
// itself, which keeps keys unique although series and fixtures repeat.
FwToken token(int n, Enums::FileSource source)
{
    FwToken t;
    t.series = QStringLiteral("Series%1").arg(n % 20);
    t.fixture = QStringLiteral("Fixture%1").arg(n % 500);
    t.version = QStringLiteral("1.%1").arg(n);
    t.path = "/" + t.series + "/" + t.fixture + "/" + t.version;
    t.key = t.series + "_" + t.fixture + "_" + t.version + ".TovrekFirmware";
    t.manufacturer = QStringLiteral("Tovrek");
    t.fileSource = source;
    t.deviceModelID = QStringLiteral("0x0101");
    return t;
}

// The timestamp is the same fixed text in every list, so documents built here differ only in their
// key and entries.
QByteArray listDocument(const QString &listKey, const QJsonObject &entries)
{
    return QJsonDocument(QJsonObject{{listKey, entries}, {"Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT"}}).toJson();
}

// Tests the condition before the clock, so one that already holds returns at once. Between tests
// it spins a local event loop for about 5 ms, which keeps this thread's events flowing but can add
// up to that much to a measured run.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Lives as long as the process, so the raw network and library pointers handed to a worker outlast
// it.
struct Cloud
{
    QTemporaryDir data;
    BlobEmulator emulator;
    bool up = false;
    QString why;
    std::unique_ptr<NetworkChecker> network;
    std::unique_ptr<RecordingGdtfLibrary> gdtf;
    QByteArray bigIndexBytes;
    QStringList newBlobs;

    Cloud()
    {
        // Set before the rest of the setup, so that library paths, which resetLibrary deletes
        // recursively, lead into the temporary folder.
        qputenv("ProgramData", data.path().toUtf8());
        // The container is opened for public reads only once the emulator runs. Every benchmark
        // tests this flag first and skips itself when it is false.
        up = emulator.start(&why) && emulator.setPublicRead(Container);
        network = std::make_unique<NetworkChecker>(new FakeReachability(QNetworkInformation::Reachability::Online));
        gdtf = std::make_unique<RecordingGdtfLibrary>();
        QSettings store(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
        // With automatic download a run fetches new firmware without anyone selecting it, which is
        // the work being measured.
        store.setValue("firmwarefiles_SyncMode", "Auto-Download All");
        store.setValue("partsfinderfiles_SyncMode", "Manual Download Only");
    }

    // Only the firmware list varies between benchmarks. The other three lists are published empty,
    // so they cost a fetch but bring no files.
    void putManifest(const QString &firmwareList)
    {
        const QString container = emulator.endpoint().containerUrl().toString();
        // Both values go into one arg call, which substitutes them in a single pass, so a percent
        // sequence in the container URL is not taken for a placeholder.
        const QString xml = QStringLiteral(
            "<Quarvo><Revision Version=\"1.0.0\" FirmwareEntries_v220Url=\"%1/lists/%2\" "
            "FixtureEntriesUrl=\"%1/lists/FixtureEntries.json\" GDTFEntriesUrl=\"%1/lists/GDTFEntries.json\" "
            "PartsFinderEntriesUrl=\"%1/lists/PartsFinderEntries.json\" FirmwareBasePath=\"Firmwares\" "
            "FixtureBasePath=\"Fixtures\" PartsFinderBasePath=\"PartsFinders\" GDTFBasePath=\"GDTFs\"/></Quarvo>")
                                .arg(container, firmwareList);
        emulator.putBlob(Container, "Quarvo.xml", xml.toUtf8());
        emulator.putBlob(Container, "lists/FixtureEntries.json", listDocument("fixturefiles", {}));
        emulator.putBlob(Container, "lists/GDTFEntries.json", listDocument("gdtffiles", {}));
        emulator.putBlob(Container, "lists/PartsFinderEntries.json", listDocument("partsfinderfiles", {}));
    }

    void prepareBigPackage()
    {
        const FwToken t = token(0, Enums::CLOUD);
        emulator.putBlob(Container, "lists/Big.json", listDocument("firmwarefiles", {{t.key, t.toEntry()}}));
        // The path already starts with a slash, giving Firmwares/Series0/Fixture0/1.0/ and then
        // the key. The first part must match FirmwareBasePath in the manifest.
        emulator.putBlob(Container, "Firmwares" + t.path + "/" + t.key, QByteArray(BigPackageBytes, 'b'));
        newBlobs = {"Firmwares" + t.path + "/" + t.key};
    }

    // The cloud list gets 10,200 entries and the local index the first 10,000 of them. Only
    // numbers 10,000 to 10,199 have a blob behind them, so a run has to recognise the others as
    // already present.
    void prepareManyPackages()
    {
        QJsonObject cloud;
        QJsonObject local;
        // The environment is shared and this is called by two benchmarks; without clearing, the
        // second would see 400 names.
        newBlobs.clear();
        for (int n = 0; n < IndexEntries + NewPackages; ++n) {
            const FwToken t = token(n, Enums::CLOUD);
            cloud.insert(t.key, t.toEntry());
            if (n < IndexEntries) {
                local.insert(t.key, token(n, Enums::DOWNLOADED).toEntry());
            } else {
                const QString blob = "Firmwares" + t.path + "/" + t.key;
                emulator.putBlob(Container, blob, QByteArray(16 * 1024, 'p'));
                newBlobs.append(blob);
            }
        }
        emulator.putBlob(Container, "lists/Many.json", listDocument("firmwarefiles", cloud));
        bigIndexBytes = listDocument("firmwarefiles", local);
    }

    // Forgets what earlier runs downloaded.
    void resetLibrary(const QByteArray &index)
    {
        QDir(LibraryPaths::dataFolder() + "/Tovrek_Firmwares").removeRecursively();
        QDir(LibraryPaths::indexFolder()).removeRecursively();
        QDir().mkpath(LibraryPaths::indexFolder());
        // An empty index leaves no file at all, so the next run starts from a library that has
        // never stored anything.
        if (!index.isEmpty())
            FileLoader::writeBufToFile(LibraryPaths::indexFile(LibraryPaths::Library::Firmware), index);
    }

    // One run of the worker, from the request to "Synchronization Complete".
    bool run(DownloaderPrivate &worker)
    {
        // set on the worker's thread
        std::atomic<bool> complete{false};
        std::atomic<bool> failed{false};
        // A direct connection runs the lambda on the emitting thread, hence the atomic flags.
        QMetaObject::Connection status = QObject::connect(&worker, &DownloaderPrivate::cloudSyncStatus, &worker,
                                                          [&](QString msg, int, int) {
                                                              if (msg == QLatin1String("Synchronization Complete"))
                                                                  complete = true;
                                                          },
                                                          Qt::DirectConnection);
        QMetaObject::Connection error = QObject::connect(&worker, &DownloaderPrivate::error, &worker,
                                                         [&](QString) { failed = true; }, Qt::DirectConnection);
        emit worker.newCloudsync();
        // An error also ends the wait, so a failed run does not sit out the ten-minute limit.
        const bool ended = waitFor([&] { return complete || failed; }, 600000);
        // Both lambdas hold references to locals of this call, so they must be disconnected before
        // it returns.
        QObject::disconnect(status);
        QObject::disconnect(error);
        return ended && complete;
    }
};

Cloud &cloud()
{
    static Cloud instance;
    return instance;
}

// Connects before starting the thread, so the end of the first run cannot be missed. An error
// counts as over too, and the outcome is not reported: a lasting failure shows up in the first
// measured run instead.
std::unique_ptr<DownloaderPrivate> startedWorker(Cloud &c)
{
    auto worker = std::make_unique<DownloaderPrivate>(DownloaderTimings{}, c.emulator.endpoint(), c.network.get(),
                                                      c.gdtf.get(), false);
    // The first run starts with the thread; it is waited for and not measured.
    std::atomic<bool> firstRunOver{false};
    const QMetaObject::Connection status = QObject::connect(
        worker.get(), &DownloaderPrivate::cloudSyncStatus, worker.get(),
        [&](QString msg, int, int) {
            if (msg == QLatin1String("Synchronization Complete"))
                firstRunOver = true;
        },
        Qt::DirectConnection);
    const QMetaObject::Connection error = QObject::connect(
        worker.get(), &DownloaderPrivate::error, worker.get(), [&](QString) { firstRunOver = true; }, Qt::DirectConnection);
    worker->start();
    waitFor([&] { return firstRunOver.load(); }, 600000);
    QObject::disconnect(status);
    QObject::disconnect(error);
    return worker;
}

void BM_BareGet50MB(benchmark::State &state)
{
    Cloud &c = cloud();
    if (!c.up) {
        state.SkipWithError(qPrintable(c.why));
        return;
    }
    c.prepareBigPackage();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.emulator.getBlob(Container, c.newBlobs.first()).size());
    state.SetBytesProcessed(state.iterations() * qint64(BigPackageBytes));
}
BENCHMARK(BM_BareGet50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Run50MBPackage(benchmark::State &state)
{
    Cloud &c = cloud();
    if (!c.up) {
        state.SkipWithError(qPrintable(c.why));
        return;
    }
    // Published again here so that this benchmark also works when it is run alone through a
    // filter.
    c.prepareBigPackage();
    c.putManifest("Big.json");
    // Must come before the worker starts, since its first run already reads the library.
    c.resetLibrary({});
    auto worker = startedWorker(c);
    for (auto _ : state) {
        state.PauseTiming();
        // The previous run, including the unmeasured first one, has stored the package. Without
        // this reset there would be nothing left to download.
        c.resetLibrary({});
        state.ResumeTiming();
        if (!c.run(*worker)) {
            state.SkipWithError("the run did not complete");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(BigPackageBytes));
}
// Real time is needed because the work happens on the worker's thread, which the CPU time of the
// benchmark's own thread would leave out.
BENCHMARK(BM_Run50MBPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_BareGet200Packages(benchmark::State &state)
{
    Cloud &c = cloud();
    if (!c.up) {
        state.SkipWithError(qPrintable(c.why));
        return;
    }
    // Building the lists and blobs stays outside the loop, so only the 200 reads are timed.
    c.prepareManyPackages();
    for (auto _ : state)
        for (const QString &blob : std::as_const(c.newBlobs))
            benchmark::DoNotOptimize(c.emulator.getBlob(Container, blob).size());
}
BENCHMARK(BM_BareGet200Packages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Run200PackagesInto10000Index(benchmark::State &state)
{
    Cloud &c = cloud();
    if (!c.up) {
        state.SkipWithError(qPrintable(c.why));
        return;
    }
    c.prepareManyPackages();
    c.putManifest("Many.json");
    c.resetLibrary(c.bigIndexBytes);
    auto worker = startedWorker(c);
    for (auto _ : state) {
        state.PauseTiming();
        // Puts back the 10,000-entry index, since the last run registered the 200 new packages in
        // it.
        c.resetLibrary(c.bigIndexBytes);
        state.ResumeTiming();
        if (!c.run(*worker)) {
            state.SkipWithError("the run did not complete");
            return;
        }
    }
    // A plain count, the divisor for turning the difference from the bare reads into a cost per
    // package.
    state.counters["packages"] = NewPackages;
}
BENCHMARK(BM_Run200PackagesInto10000Index)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace
