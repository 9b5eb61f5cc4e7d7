// Firmware upload over RDM on the simulated cable with the product's waits: wall
// time from "TRIGGER" to "COMPLETED" for N fixtures (all at once, the image sent to
// the manufacturer broadcast UID), and one fixture that needs the retry pass, against
// the floor that the reported times and the design's waits set: erase + 2 x 1000 +
// blocks x pacing + 500 + installation in whole seconds + 3200 (verification), with
// the cable's own exchange gaps on top. What lies above the floor is ours.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

#include "RDM/firmware/RDMController.h"
#include "RDM/firmware/RDM_FirmwareParameters.h"
#include "SimFirmwareTarget.h"
#include "SimRig.h"

namespace BenchRdmFirmwareUpload {
struct Result
{
    double triggerToCompletedMs = 0;
    double floorMs = 0;
    bool completed = false;
};

Result runOnce(int fixtures, bool retry)
{
    SimFirmwareTarget::Config config;
    config.eraseMs = 500;
    config.fractionMs = 20;
    config.installMs = 2000;
    SimRig rig(0, RDM_USB_Timings());
    std::vector<std::unique_ptr<SimFirmwareTarget>> targets;
    for (int i = 0; i < fixtures; ++i) {
        auto t = std::make_unique<SimFirmwareTarget>(rig.bus.add(0x7FF400000001LL + i), config);
        t->setNewVersion(0x02010700);
        if (retry && i == 0)
            t->faults.keepOldVersionOnce = true;
        targets.push_back(std::move(t));
    }
    Result result;
    if (!rig.start())
        return result;
    Firmware_Upload_Info info;
    info.deviceModelIDs = {config.appModel};
    info.fixtureName = QStringLiteral("Spot");
    info.version = {2, 1, 7, 0};
    info.firmwareData = QByteArray(20000, 'f');
    RDM_FirmwareUploadTimings timings;
    timings.completedLingerMs = 0;
    RDMController controller(rig.rdm.get(), false, nullptr, timings);
    controller.setDiscoveryRefresh([] {});
    std::chrono::steady_clock::time_point triggered, completed;
    std::atomic<bool> done{false};
    QObject::connect(&controller, &RDMController::sendDialogMessageToTovrekRDM, &controller,
                     [&](QString title, QString, QString, int) {
                         if (title == QLatin1String("Discovered Fixtures")) {
                             triggered = std::chrono::steady_clock::now();
                             controller.recvMessageFromTovrekRDM(QStringLiteral("TRIGGER"));
                         } else if (title == QLatin1String("Verifying Firmware End")) {
                             controller.recvMessageFromTovrekRDM(QStringLiteral("RESUME"));
                         } else if (title == QLatin1String("Retry Firmware Upload")) {
                             controller.recvMessageFromTovrekRDM(QStringLiteral("Retry"));
                         } else if (title == QLatin1String("COMPLETED")) {
                             completed = std::chrono::steady_clock::now();
                             done = true;
                         }
                     },
                     Qt::DirectConnection);
    controller.start_Firmware_Upload(info);
    if (!done)
        return result;
    result.completed = true;
    result.triggerToCompletedMs = std::chrono::duration<double, std::milli>(completed - triggered).count();
    const double blocks = double(RDM_FirmwareParameters::blockCount(20000, config.blockSize));
    const double installWhole = std::ceil(config.installMs / 1000.0) * 1000.0;
    const double pass = config.eraseMs + 2 * 1000.0 + blocks * config.fractionMs + 500 + installWhole + 3200;
    result.floorMs = retry ? 2 * pass - 1000.0 : pass; // the single pass has one pause less
    return result;
}
} // namespace BenchRdmFirmwareUpload

static void BM_RdmUploadTriggerToCompleted(benchmark::State &state)
{
    const int fixtures = int(state.range(0));
    const bool retry = state.range(1) != 0;
    double wall = 0, floor = 0;
    for (auto _ : state) {
        const auto r = BenchRdmFirmwareUpload::runOnce(fixtures, retry);
        if (!r.completed) {
            state.SkipWithError("the upload did not complete");
            return;
        }
        wall += r.triggerToCompletedMs;
        floor += r.floorMs;
    }
    const double n = double(state.iterations());
    state.counters["trigger_to_completed_ms"] = wall / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["per_fixture_ms"] = wall / n / fixtures;
    state.counters["ratio_to_floor"] = wall / floor;
}
BENCHMARK(BM_RdmUploadTriggerToCompleted)
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({32, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
