// A Tovrek upload over the simulated cable with the design's waits, against their
// floor: per file the zero flood (6000 ms), the boot-header frames (700 ms), the
// wait for the first block (4500 ms), every block delay but the last, the closing
// pause (3000 ms), then the final 500 ms. The ratio shows what the worker adds; the
// process CPU time over the wall time shows what the waits cost (a spinning wait
// holds one core for the whole upload; the goal is at most 0.1). Also the
// ".MU3" inflation through files against zlib's uncompress in memory.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <zlib.h>

#include "SimTovrekBootloader.h"
#include "SimulatedCable.h"
#include "TovrekImageBuilder.h"
#include "communication/Communication.h"
#include "firmware/device/Locker.h"
#include "firmware/device/TovrekDevice.h"
#include "firmware/filehandler/TovrekFileHandler.h"

using B = TovrekImageBuilder;

namespace {
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_TovrekUploadAgainstFloor(benchmark::State &state)
{
    const int delayMs = 50;
    const int blocks = 8;
    QTemporaryDir dir;
    QList<B::Block> image;
    for (int i = 0; i < blocks; ++i)
        image.append({B::blockBytes(1500, i), quint32(delayMs)});
    const QString file = dir.filePath(QStringLiteral("fw.MU3"));
    B::write(file, B::mu3(B::image(image)));
    const TovrekTimings timings;
    const double floorMs = (6000 + 700 + 4500 + (blocks - 1) * delayMs + 3000) + 500;

    for (auto _ : state) {
        auto usb = std::make_unique<SimulatedCable>();
        SimulatedCable *cable = usb.get();
        // A 532-byte frame takes about a DMX frame's time on the wire.
        cable->setBulkWireTime(std::chrono::nanoseconds(40000));
        Communication comm(std::move(usb), CableTimings{600000, 600000});
        SimTovrekBootloader boot;
        cable->attachBootloader(&boot);
        Locker locker;
        {
            TovrekDevice device(&locker, timings, &comm);
            // The harness sleeps in its event loop, as the program's GUI thread does:
            // the CPU time measured is the upload's.
            QEventLoop loop;
            bool done = false;
            QObject::connect(&device, &BaseDevice::uploadEnded, &loop, [&](int) {
                done = true;
                loop.quit();
            });
            bool ready = false;
            QObject::connect(&device, &BaseDevice::initCompleted, &loop, [&] {
                ready = true;
                loop.quit();
            });
            device.init();
            if (!ready)
                loop.exec();
            QElapsedTimer wall;
            const double cpu0 = cpuSeconds();
            wall.start();
            device.setFirmwareFiles({file});
            device.writeData();
            if (!done)
                loop.exec();
            const double ms = double(wall.elapsed());
            const double cpu = cpuSeconds() - cpu0;
            state.SetIterationTime(ms / 1000.0);
            state.counters["ratio_to_floor"] = ms / floorMs;
            state.counters["cpu_s"] = cpu;
            state.counters["cpu_over_wall"] = cpu / (ms / 1000.0);
            state.counters["frames"] = boot.files().isEmpty() ? 0 : boot.files().first().frames();
        }
        cable->attachBootloader(nullptr);
    }
}
BENCHMARK(BM_TovrekUploadAgainstFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

struct InflateData
{
    QTemporaryDir dir;
    QByteArray image;
    QByteArray packed;
    QString mu3;
    InflateData()
    {
        QRandomGenerator generator(7);
        image.resize(8 * 1024 * 1024);
        for (char &c : image)
            c = char(generator.bounded(16)); // firmware-like: compressible, not trivially
        packed = B::mu3(image);
        mu3 = dir.filePath(QStringLiteral("fw.MU3"));
        B::write(mu3, packed);
    }
};

InflateData &inflateData()
{
    static InflateData data;
    return data;
}

void BM_InflateMu3ThroughFiles(benchmark::State &state)
{
    InflateData &d = inflateData();
    TovrekFileHandler handler;
    const QString xu3 = d.dir.filePath(QStringLiteral("fw.XU3"));
    for (auto _ : state) {
        if (handler.MU3toXU3(d.mu3, xu3) != 0)
            state.SkipWithError("inflate failed");
    }
    state.SetBytesProcessed(state.iterations() * d.image.size());
}
BENCHMARK(BM_InflateMu3ThroughFiles)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompressInMemory(benchmark::State &state)
{
    InflateData &d = inflateData();
    QByteArray out(d.image.size(), '\0');
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(d.packed.constData()),
                       uLong(d.packed.size())) != Z_OK)
            state.SkipWithError("uncompress failed");
    }
    state.SetBytesProcessed(state.iterations() * d.image.size());
}
BENCHMARK(BM_ZlibUncompressInMemory)->Unit(benchmark::kMillisecond);
} // namespace
