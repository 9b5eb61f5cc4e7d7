// Firmware upload over RDM on the simulated cable and behind a simulated Art-Net
// node (in process) with the product's waits: wall time from "TRIGGER" to
// "COMPLETED" for N fixtures (all at once, the image sent to the manufacturer
// broadcast UID), and one fixture that needs the retry pass, against the floor that
// the reported times and the design's waits set: erase + 2 x 1000 + blocks x pacing
// + 500 + installation in whole seconds + 3200 (verification), with the link's own
// exchange gaps on top. Behind a node that is not the fixtures' own, blocks are
// paced at 35 ms at least. What lies above the floor is ours.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

#include "firmware/rdm/RDMController.h"
#include "firmware/rdm/RDM_FirmwareParameters.h"
#include "SimFirmwareLinkRig.h"

namespace BenchRdmFirmwareUpload {
struct Result
{
    double triggerToCompletedMs = 0;
    double floorMs = 0;
    bool completed = false;
};

Result runOnce(int fixtures, bool retry, bool artNet)
{
    SimFirmwareTarget::Config config;
    config.eraseMs = 500;
    config.fractionMs = 20;
    config.installMs = 2000;
    SimFirmwareLinkRig rig(artNet ? SimFirmwareLinkRig::Link::ArtNet : SimFirmwareLinkRig::Link::Cable, RDM_USB_Timings());
    for (int i = 0; i < fixtures; ++i) {
        SimFirmwareTarget &t = rig.add(0x7FF400000001LL + i, config, 0x02010700, 0, false);
        if (retry && i == 0)
            t.faults.keepOldVersionOnce = true;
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
    RDMController controller(rig.transport(), artNet, nullptr, timings);
    if (artNet) {
        RDM_ARTNET_Communication *t = rig.artNet->transport.get();
        QObject::connect(t, &RDM_ARTNET_Communication::emitArtPollReply, &controller, &RDMController::onArtPollReply,
                         Qt::QueuedConnection);
        QObject::connect(t, &RDM_ARTNET_Communication::emitNewFixture, &controller, &RDMController::onNewDiscovered,
                         Qt::QueuedConnection);
    }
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
    // On Art-Net the upload runs in the controller's tasks; this thread carries the datagrams.
    // A tick keeps the wait from sleeping past the end, which comes from a task.
    QTimer tick;
    tick.start(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (artNet && !done && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    controller.waitForTasks(-1);
    if (!done)
        return result;
    result.completed = true;
    result.triggerToCompletedMs = std::chrono::duration<double, std::milli>(completed - triggered).count();
    const double blocks = double(RDM_FirmwareParameters::blockCount(20000, config.blockSize));
    const double installWhole = std::ceil(config.installMs / 1000.0) * 1000.0;
    // The batch's blocks go to the broadcast UID (at least 35 ms apart behind a node
    // that is not the fixtures' own); the retry pass sends unicast blocks at the
    // fixture's own pace, with one pause less.
    const double batchPacing = artNet ? std::max(35.0, double(config.fractionMs)) : config.fractionMs;
    const double fixed = config.eraseMs + 2 * 1000.0 + 500 + installWhole + 3200;
    const double batch = fixed + blocks * batchPacing;
    const double single = fixed - 1000.0 + blocks * config.fractionMs;
    result.floorMs = retry ? batch + single : batch;
    return result;
}
} // namespace BenchRdmFirmwareUpload

static void BM_RdmUploadTriggerToCompleted(benchmark::State &state)
{
    const int fixtures = int(state.range(0));
    const bool retry = state.range(1) != 0;
    const bool artNet = state.range(2) != 0;
    double wall = 0, floor = 0;
    for (auto _ : state) {
        const auto r = BenchRdmFirmwareUpload::runOnce(fixtures, retry, artNet);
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
    ->ArgNames({"fixtures", "retry", "artnet"})
    ->Args({1, 0, 0})
    ->Args({8, 0, 0})
    ->Args({32, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 1})
    ->Args({8, 0, 1})
    ->Args({32, 0, 1})
    ->Args({1, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
