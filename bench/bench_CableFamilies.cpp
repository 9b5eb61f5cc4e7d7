// One upload per device family over the simulated cable with the design's waits,
// against the floor those waits set, and the process's CPU time during it (the
// worker's busy waits keep one core busy; the rest of the process is idle).
//
// Vrenn, one file: burst × packet gap + wake-up + per block (2 × block gap + first
// slice repeats × packet gap + later slices × repeats × repeat gap) + burst ×
// packet gap + the pause after it. DTS, one file: prepare + packets × packet gap.
// GoldenSea, one file: identification phase + gap + per data packet gap + the two
// gaps around the end packet. ZID: identification packets, product information,
// data and end packet, each followed by the packet gap. REZ, first file: resets,
// the wait before the identification, identifications, the gap before the product
// information, the variant's wait, per data packet the variant's gap, the two gaps
// around the end packet. AbleLight: the command phase (one long wait more without
// the header's extra-wait flag), per data packet twice the wait before and after a
// send, then the end and finish packets' waits.
// All end with the final pause before the success report.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

#include <memory>

#include "DeviceTrace.h"
#include "SimCableRig.h"
#include "SimDtsBootloader.h"
#include "SimPacket37Bootloader.h"
#include "SimVrennBootloader.h"
#include "SimulatedCable.h"
#include "VrennFileBuilder.h"
#include "communication/Communication.h"
#include "firmware/device/DTSDevice.h"
#include "firmware/device/GoldenSea.h"
#include "firmware/device/Locker.h"
#include "firmware/device/REZDevice.h"
#include "firmware/device/VrennDevice.h"
#include "firmware/device/ZIDDevice.h"
#include "firmware/device/ablelight.h"
#include "SimAbleLightBootloader.h"

namespace BenchCableFamilies {
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double ms(std::chrono::microseconds t)
{
    return double(t.count()) / 1000.0;
}

// Runs one upload and reports wall and CPU time against the floor.
void run(benchmark::State &state, BaseDevice &device, const QString &file, double floorMs)
{
    DeviceTrace trace(&device);
    if (!DeviceTrace::initAndWait(&device)) {
        state.SkipWithError("init");
        return;
    }
    for (auto _ : state) {
        trace.events.clear();
        const double cpuBefore = cpuMs();
        QElapsedTimer wall;
        wall.start();
        device.setFirmwareFiles({file});
        device.writeData();
        if (!trace.waitForEnd(1, 120000) || !trace.succeeded()) {
            state.SkipWithError("upload did not succeed");
            return;
        }
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        state.counters["floor_ms"] = floorMs;
        state.counters["wall_ms"] = wallMs;
        state.counters["ratio"] = wallMs / floorMs;
        state.counters["cpu_ms"] = cpuMs() - cpuBefore;
    }
}
} // namespace BenchCableFamilies

static void BM_VrennUpload(benchmark::State &state)
{
    using namespace BenchCableFamilies;
    SimVrennBootloader boot;
    SimCableRig rig(&boot);
    const VrennTimings t;
    const int size = 1000; // two slices
    const QString file = rig.write(VrennFileBuilder::file({{1, 2, 3, VrennFileBuilder::data(size, 1)}}));
    const int laterSlices = (size - 1) / 512;
    const double floorMs = 2 * t.burstPackets * ms(t.packetGap) + ms(t.afterWakeUp) + 2 * ms(t.blockGap)
                           + t.firstSliceRepeats * ms(t.packetGap) + laterSlices * t.sliceRepeats * ms(t.repeatGap)
                           + ms(t.afterClosingBurst) + ms(t.common.finalPause);
    VrennDevice device(&rig.locker, t, rig.comm.get());
    run(state, device, file, floorMs);
}
BENCHMARK(BM_VrennUpload)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_DTSUpload(benchmark::State &state)
{
    using namespace BenchCableFamilies;
    SimDtsBootloader boot;
    SimCableRig rig(&boot);
    const DTSTimings t;
    const int size = 1000; // 11 packets
    QByteArray bytes(size, char(0x5A));
    const QString file = rig.write(bytes);
    const int packets = (size + 95) / 96;
    const double floorMs = ms(t.prepare) + packets * ms(t.packetGap) + ms(t.common.finalPause);
    DTSDevice device(&rig.locker, t, rig.comm.get());
    run(state, device, file, floorMs);
}
BENCHMARK(BM_DTSUpload)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_GoldenSeaUpload(benchmark::State &state)
{
    using namespace BenchCableFamilies;
    SimPacket37Bootloader boot;
    SimCableRig rig(&boot);
    const GoldenSeaTimings t;
    const int size = 128 + 32 * 20; // 20 data packets
    const QString file = rig.write(QByteArray(size, char(0x3C)));
    const int packets = (size - 128 + 31) / 32;
    const double floorMs = ms(t.identificationPhase) + ms(t.packetGap) + packets * ms(t.packetGap)
                           + 2 * ms(t.packetGap) + ms(t.common.finalPause);
    GoldenSea device(&rig.locker, t, rig.comm.get());
    run(state, device, file, floorMs);
}
BENCHMARK(BM_GoldenSeaUpload)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_ZIDUpload(benchmark::State &state)
{
    using namespace BenchCableFamilies;
    SimPacket37Bootloader boot(SimPacket37Bootloader::Mode::ZID);
    SimCableRig rig(&boot);
    const ZIDTimings t;
    const int packets = 20;
    const QString file = rig.write(QByteArray(128 + 32 * packets, char(0x3C)));
    const double floorMs = (t.identificationPackets + 1 + packets + 1) * ms(t.packetGap) + ms(t.common.finalPause);
    ZIDDevice device(&rig.locker, t, rig.comm.get());
    run(state, device, file, floorMs);
}
BENCHMARK(BM_ZIDUpload)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_REZUpload(benchmark::State &state)
{
    using namespace BenchCableFamilies;
    SimPacket37Bootloader boot(SimPacket37Bootloader::Mode::REZ);
    SimCableRig rig(&boot);
    const REZTimings t;
    const int packets = 20;
    // All bytes alike: the descrambled product information is not the new variant's.
    const QString file = rig.write(QByteArray(128 + 32 * packets, char(0x3C)));
    const auto v = REZTimings::Variant::Old;
    const double floorMs = t.resetPackets * ms(t.packetGap) + ms(t.beforeIdentification)
                           + t.identificationPackets * ms(t.packetGap) + ms(t.packetGap) + ms(t.productInfoWait(v))
                           + packets * ms(t.dataGap(v)) + 2 * ms(t.packetGap) + ms(t.common.finalPause);
    REZDevice device(&rig.locker, t, rig.comm.get());
    run(state, device, file, floorMs);
}
BENCHMARK(BM_REZUpload)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_AbleLightUpload(benchmark::State &state)
{
    using namespace BenchCableFamilies;
    SimAbleLightBootloader boot;
    SimCableRig rig(&boot);
    const AbleLightTimings t;
    const int packets = 12; // ten slow ones and two quick ones
    // All bytes alike: the header does not ask for the extra wait.
    const QString file = rig.write(QByteArray(144 + 256 * packets, char(0x3C)));
    const double shortMs = ms(t.shortWait), longMs = ms(t.longWait);
    // Seven long waits, three short ones, then the wait before the data.
    const double commandMs = 3 * shortMs + 7 * longMs + ms(t.beforeData);
    double dataMs = 0;
    for (int i = 1; i <= packets; ++i)
        dataMs += 2 * ((i <= t.slowPackets ? longMs : shortMs) + (i % t.pauseEvery == 0 ? longMs : shortMs));
    const double floorMs = commandMs + dataMs + 3 * shortMs + longMs + ms(t.common.finalPause);
    ablelight device(&rig.locker, t, rig.comm.get());
    run(state, device, file, floorMs);
}
BENCHMARK(BM_AbleLightUpload)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<quint64>("quint64");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
