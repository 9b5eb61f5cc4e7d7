// 256 MiB up and down through the blob transfer worker (blocks of 4 MiB, download
// streamed to a file) against one plain Put Blob and one Get Blob of the same bytes,
// both to the local blob emulator in the same run. The worker's peak memory growth is
// reported beside its speed: it should stay near one block, where the plain requests
// hold the whole blob.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "BlobEmulator.h"
#include "cloud/Uploader.h"

namespace {
constexpr qint64 Size = 256LL * 1024 * 1024;
constexpr qint64 Chunk = 4LL * 1024 * 1024;

BlobEmulator *g_emulator = nullptr;
QTemporaryDir *g_dir = nullptr;
QString g_source;

// The process's peak resident size so far, in bytes.
qint64 peakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

void writeSource()
{
    g_source = g_dir->filePath(QStringLiteral("source.bin"));
    QFile file(g_source);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the bench file");
    QRandomGenerator generator(2026);
    QByteArray chunk(Chunk, Qt::Uninitialized);
    for (qint64 written = 0; written < Size; written += Chunk) {
        generator.fillRange(reinterpret_cast<quint32 *>(chunk.data()), int(Chunk / 4));
        file.write(chunk);
    }
}

void BM_UploaderUpAndDown(benchmark::State &state)
{
    const qint64 before = peakResident();
    Uploader uploader(g_emulator->endpoint(), BlobTransferLimits{}, BlobTransferTimings{});
    QSignalSpy uploaded(&uploader, &Uploader::uploadComplete);
    QSignalSpy downloaded(&uploader, &Uploader::downLoadComplete);
    QSignalSpy failed(&uploader, &Uploader::error);
    const QString target = g_dir->filePath(QStringLiteral("target.bin"));
    for (auto _ : state) {
        uploader.uploadToCloudAsync(QStringLiteral("orbanis"), g_source, QStringLiteral("bench/worker.bin"));
        uploader.downloadFromCloudAsync(QStringLiteral("orbanis"), QStringLiteral("bench/worker.bin"), target);
        const int want = downloaded.size() + 1;
        if (!QTest::qWaitFor([&] { return downloaded.size() == want || !failed.isEmpty(); }, 600000) || !failed.isEmpty()) {
            state.SkipWithError("the transfer failed");
            return;
        }
    }
    if (QFileInfo(target).size() != Size)
        state.SkipWithError("the download has the wrong size");
    state.SetBytesProcessed(state.iterations() * 2 * Size);
    state.counters["peak_growth_MiB"] = double(peakResident() - before) / (1024.0 * 1024.0);
}

void BM_PlainPutAndGet(benchmark::State &state)
{
    QFile file(g_source);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no source");
        return;
    }
    const QByteArray content = file.readAll();
    const qint64 before = peakResident();
    for (auto _ : state) {
        if (!g_emulator->putBlob(QStringLiteral("orbanis"), QStringLiteral("bench/plain.bin"), content)) {
            state.SkipWithError("the plain PUT failed");
            return;
        }
        const QByteArray back = g_emulator->getBlob(QStringLiteral("orbanis"), QStringLiteral("bench/plain.bin"));
        if (back.size() != Size) {
            state.SkipWithError("the plain GET failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * Size);
    state.counters["peak_growth_MiB"] = double(peakResident() - before) / (1024.0 * 1024.0);
}
} // namespace

// The worker first: the plain requests hold the whole blob, which would hide the
// worker's own peak.
BENCHMARK(BM_UploaderUpAndDown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PlainPutAndGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    // The stored connection string goes to a settings folder of this run only.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    BlobEmulator emulator;
    QString whyNot;
    if (!emulator.start(&whyNot)) {
        fprintf(stderr, "The blob emulator cannot start: %s\n", qPrintable(whyNot));
        return 1;
    }
    BlobEmulator::storeConnectionString(emulator.connectionString());
    g_emulator = &emulator;
    g_dir = &dir;
    writeSource();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
