// The RDM workers end to end over both simulated links, with the product's waits:
// the reader's full collection of one fixture that supports everything, one poll
// pass over 100 fixtures with empty queues, and the setter's round trip for one SET.
// The workers run on their own threads as in the program; this thread runs the event
// loop that the simulated Art-Net node and the transports' sockets need.
//
// The floor is what the transports' pacing alone costs: on the cable every exchange
// waits two gaps (after the request and after the reply); Art-Net has no pacing (its
// waits end when the reply arrives), so its floor is 0 and the time is all ours.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <chrono>

#include "PollerRecorder.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "rdm/records/RDM_Pid.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"

namespace BenchRdmWorkers {
constexpr qint64 kFixture = 0x7FF440000001LL;
constexpr int kWaitMs = 120000;

std::unique_ptr<SimLinkRig> productRig(bool cable)
{
    // The product's waits on both links (the rig gives the node a port of its own).
    return std::make_unique<SimLinkRig>(cable ? SimLinkRig::Link::Cable : SimLinkRig::Link::ArtNet,
                                        RDM_USB_Timings{}, RDM_ARTNET_Timings{});
}

// Requests the simulated fixtures saw so far (every PID they know).
long long requestsSeen(SimLinkRig &rig)
{
    std::lock_guard<std::recursive_mutex> lock(rig.mutex());
    QList<uint16_t> pids = SimFixtureModels::rootPids();
    pids << SimRdm::SUPPORTED_PARAMETERS << SimRdm::STATUS_MESSAGES << SimRdm::QUEUED_MESSAGE;
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    long long total = 0;
    for (qint64 uid : rig.uids())
        for (uint16_t pid : pids)
            total += rig.find(uid)->requestCount(pid);
    return total;
}

void report(benchmark::State &state, bool cable, long long exchanges, double wallMs)
{
    const double iterations = double(state.iterations());
    const double perRun = double(exchanges) / iterations;
    const double floorMs = cable ? perRun * 2.0 * RDM_USB_Timings{}.exchangeGapMs : 0.0;
    state.counters["exchanges"] = perRun;
    state.counters["wall_ms"] = wallMs / iterations;
    state.counters["floor_ms"] = floorMs;
    state.counters["above_floor_ms"] = wallMs / iterations - floorMs;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace BenchRdmWorkers

using namespace BenchRdmWorkers;

static void BM_FullCollection(benchmark::State &state)
{
    const bool cable = state.range(0) == 0;
    auto rig = productRig(cable);
    rig->addFullFixture(kFixture, 0, 1);
    if (!rig->start()) {
        state.SkipWithError("the simulated link did not start");
        return;
    }
    const Fixture_ConnectionType type = rig->announcedType();
    const ETH_Packet eth = rig->ethPacket();
    long long exchanges = 0;
    double wallMs = 0;
    for (auto _ : state) {
        RDM_Parameters_Get reader(rig->usb(), rig->artNet());
        QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        const long long before = requestsSeen(*rig);
        const auto start = std::chrono::steady_clock::now();
        QMetaObject::invokeMethod(
            &reader, [&reader, type, eth] { reader.onNewFixtureDetected(kFixture, type, eth); }, Qt::QueuedConnection);
        if (!records.wait(kWaitMs)) {
            state.SkipWithError("no record");
            return;
        }
        wallMs += msSince(start);
        exchanges += requestsSeen(*rig) - before;
    }
    report(state, cable, exchanges, wallMs);
}
BENCHMARK(BM_FullCollection)->ArgName("artnet")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_PollPass100(benchmark::State &state)
{
    const bool cable = state.range(0) == 0;
    auto rig = productRig(cable);
    rig->addPlainFixtures(100, 0x5452, 1);
    if (!rig->start()) {
        state.SkipWithError("the simulated link did not start");
        return;
    }
    RDM_ParametersPoll::Timings timings;
    timings.pollIntervalMs = 3600000; // passes start here, not from the timer
    RDM_ParametersPoll poller(rig->usb(), rig->artNet(), nullptr, timings);
    poller.onUpdateCurrentPage(Main_PageNames::RDM);
    for (qint64 uid : rig->uids())
        PollerRecorder::registerFixture(&poller, PollerRecorder::fixture(uid, 0, rig->announcedType()));
    PollerRecorder::startRdm(&poller);
    QSignalSpy passEnds(&poller, &RDM_ParametersPoll::startTimer);
    long long exchanges = 0;
    double wallMs = 0;
    for (auto _ : state) {
        const long long before = requestsSeen(*rig);
        const auto start = std::chrono::steady_clock::now();
        poller.startPollPass(cable);
        if (!passEnds.wait(kWaitMs)) {
            state.SkipWithError("the pass did not end");
            return;
        }
        wallMs += msSince(start);
        exchanges += requestsSeen(*rig) - before;
    }
    report(state, cable, exchanges, wallMs);
}
BENCHMARK(BM_PollPass100)->ArgName("artnet")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_SetRoundTrip(benchmark::State &state)
{
    const bool cable = state.range(0) == 0;
    auto rig = productRig(cable);
    rig->addFullFixture(kFixture, 0, 1);
    if (!rig->start()) {
        state.SkipWithError("the simulated link did not start");
        return;
    }
    RDM_ParametersSet setter(rig->usb(), rig->artNet());
    QSignalSpy records(&setter, &RDM_ParametersSet::sendModifiedFixture);
    SetRDMParameter request;
    request.pid = RDM_Pid::held(RDM_Pid::DMX_START_ADDRESS);
    request.length = 2;
    request.addTarget(kFixture, 0, rig->announcedType());
    long long exchanges = 0;
    double wallMs = 0;
    int address = 1;
    for (auto _ : state) {
        address = address % 500 + 1;
        request.data[0] = quint8(address >> 8);
        request.data[1] = quint8(address & 0xFF);
        const long long before = requestsSeen(*rig);
        const auto start = std::chrono::steady_clock::now();
        QMetaObject::invokeMethod(
            &setter, [&setter, request] { setter.onSetParameterReceived(request); }, Qt::QueuedConnection);
        if (!records.wait(kWaitMs)) {
            state.SkipWithError("no change record");
            return;
        }
        wallMs += msSince(start);
        exchanges += requestsSeen(*rig) - before;
    }
    report(state, cable, exchanges, wallMs);
}
BENCHMARK(BM_SetRoundTrip)->ArgName("artnet")->Arg(0)->Arg(1)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
