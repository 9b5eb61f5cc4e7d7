// The registration of a sync run's packages against their bare transfer, in one run of
// this program: 200 new firmware packages of 16 KB, a local index of 10,000 entries.
// - bare transfer: plain GETs of the 200 blobs from the blob emulator, one after the
//   other, as the sync fetches them;
// - registration: the one index write per library the sync makes once the packages
//   are in place (FwFilehandler::addAllToEntries of the 200 tokens: read, parse,
//   insert, rewrite atomically, tree updated);
// - for comparison, the earlier way: one addToEntry per package.
// At the end the ratio registration / bare transfer is printed (goal: at most 1.5).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

#include "BlobEmulator.h"
#include "utility/FileLoader.h"
#include "library/FwFilehandler.h"
#include "library/FwToken.h"
#include "utility/LibraryPaths.h"

namespace {
const QString Container = QStringLiteral("orbanis");
constexpr int IndexEntries = 10000;
constexpr int NewPackages = 200;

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

struct Setting
{
    QTemporaryDir data;
    BlobEmulator emulator;
    bool up = false;
    QString why;
    QByteArray index;
    QStringList blobs;
    QMap<QString, FwToken> landed;
    double transferMs = 0;
    double registrationMs = 0;
    double perPackageMs = 0;

    Setting()
    {
        qputenv("ProgramData", data.path().toUtf8());
        up = emulator.start(&why) && emulator.setPublicRead(Container);
        QJsonObject local;
        for (int n = 0; n < IndexEntries + NewPackages; ++n) {
            const FwToken t = token(n, n < IndexEntries ? Enums::DOWNLOADED : Enums::CLOUD);
            local.insert(t.key, t.toEntry());
            if (n >= IndexEntries) {
                const QString blob = "Firmwares" + t.path + "/" + t.key;
                if (up)
                    emulator.putBlob(Container, blob, QByteArray(16 * 1024, 'p'));
                blobs.append(blob);
                FwToken downloaded = t;
                downloaded.fileSource = Enums::DOWNLOADED;
                landed.insert(t.key, downloaded);
            }
        }
        index = QJsonDocument(QJsonObject{{"firmwarefiles", local}, {"Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT"}})
                    .toJson();
    }

    // The index as a run finds it: 10,000 entries downloaded, the 200 new ones CLOUD;
    // the handler's tree loaded from it.
    void resetIndex()
    {
        QDir().mkpath(LibraryPaths::indexFolder());
        FileLoader::writeBufToFile(LibraryPaths::indexFile(LibraryPaths::Library::Firmware), index);
        FwFilehandler::getInstance()->updateCloudModel();
    }
};

Setting &setting()
{
    static Setting instance;
    return instance;
}

void BM_BareTransfer200Packages(benchmark::State &state)
{
    Setting &s = setting();
    if (!s.up) {
        state.SkipWithError(qPrintable(s.why));
        return;
    }
    QElapsedTimer clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.start();
        for (const QString &blob : std::as_const(s.blobs))
            benchmark::DoNotOptimize(s.emulator.getBlob(Container, blob).size());
        total += clock.nsecsElapsed();
    }
    s.transferMs = double(total) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_BareTransfer200Packages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Register200PackagesOneWrite(benchmark::State &state)
{
    Setting &s = setting();
    qint64 total = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        state.PauseTiming();
        s.resetIndex();
        state.ResumeTiming();
        clock.start();
        QStringList refused;
        if (FwFilehandler::getInstance()->addAllToEntries(s.landed, &refused) != FwFilehandler::Written
            || !refused.isEmpty()) {
            state.SkipWithError("registration failed");
            return;
        }
        total += clock.nsecsElapsed();
    }
    s.registrationMs = double(total) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_Register200PackagesOneWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Register200PackagesOneByOne(benchmark::State &state)
{
    Setting &s = setting();
    qint64 total = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        state.PauseTiming();
        s.resetIndex();
        state.ResumeTiming();
        clock.start();
        for (auto it = s.landed.cbegin(); it != s.landed.cend(); ++it)
            FwFilehandler::getInstance()->addToEntry(it.key(), it.value());
        total += clock.nsecsElapsed();
    }
    s.perPackageMs = double(total) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_Register200PackagesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Setting &s = setting();
    if (s.transferMs > 0 && s.registrationMs > 0)
        std::printf("registration %.1f ms / bare transfer %.1f ms = %.2f (goal <= 1.5); one write per package: %.1f ms = %.2f\n",
                    s.registrationMs, s.transferMs, s.registrationMs / s.transferMs, s.perPackageMs,
                    s.perPackageMs / s.transferMs);
    return 0;
}
