// Silent UIDs (a node's dead entries) against real work on Art-Net, with the product's
// waits: the time from a table of devices being announced to the first record of the
// one new real fixture in it, and the latency of one SET to a fixture read earlier,
// issued while the reader works on that table, each with 0, 10, 200 and 600 silent UIDs
// listed beside the new fixture. The new fixture comes last, behind every silent UID. The ratio counter is the
// median time of five runs over the 0-silent one's of the same benchmark (run in order 0, 10, 200, 600).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>

#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "SimLinkRig.h"

namespace BenchSilentUids {
constexpr qint64 kFixture = 0x7FF440000001LL;
constexpr qint64 kKnown = 0x7FF440000002LL; // read earlier; the user's SET goes to it
constexpr int kWaitMs = 600000;

struct Table
{
    std::unique_ptr<SimLinkRig> rig;
    QList<qint64> announced; // the silent UIDs, then the fixture
};

// The node lists `silent` dead entries and the fixture; discovery has found them all.
Table makeTable(int silent)
{
    Table t;
    t.rig = std::make_unique<SimLinkRig>(SimLinkRig::Link::ArtNet, RDM_USB_Timings{}, RDM_ARTNET_Timings{});
    t.rig->addFullFixture(kFixture, 0, 1);
    t.rig->addFullFixture(kKnown, 0, 2);
    for (int i = 1; i <= silent; ++i)
        t.announced << 0x545200000A00LL + i;
    t.rig->node->port(0).silentUids = t.announced;
    t.announced << kFixture;
    if (!t.rig->start()) {
        t.rig.reset();
        return t;
    }
    // Every UID of the table is known to the transport before it is announced.
    QDeadlineTimer deadline(30000);
    while (t.rig->artNetRig->transport->uidToIp().size() <= t.announced.size() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (t.rig->artNetRig->transport->uidToIp().size() <= t.announced.size())
        t.rig.reset();
    return t;
}

void announce(RDM_Parameters_Get &reader, const Table &t)
{
    const ETH_Packet eth = t.rig->ethPacket();
    for (qint64 uid : t.announced)
        QMetaObject::invokeMethod(
            &reader, [&reader, uid, eth] { reader.onNewFixtureDetected(uid, ETHERNET_ARTNET, eth); },
            Qt::QueuedConnection);
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median of the runs: one run of a few tens of milliseconds on a busy machine is
// too noisy for a ratio.
void report(benchmark::State &state, QList<double> runs, double &zeroSilentMs)
{
    std::sort(runs.begin(), runs.end());
    const double ms = runs.isEmpty() ? 0.0 : runs.at(runs.size() / 2);
    if (state.range(0) == 0)
        zeroSilentMs = ms;
    state.counters["ms"] = ms;
    state.counters["ratio_to_0_silent"] = zeroSilentMs > 0 ? ms / zeroSilentMs : 0.0;
}
} // namespace BenchSilentUids

using namespace BenchSilentUids;

static void BM_FirstRecord(benchmark::State &state)
{
    static double zeroSilentMs = 0;
    Table t = makeTable(int(state.range(0)));
    if (!t.rig) {
        state.SkipWithError("the simulated node's table was not found");
        return;
    }
    QList<double> runs;
    for (auto _ : state) {
        RDM_Parameters_Get reader(t.rig->usb(), t.rig->artNet());
        QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        const auto start = std::chrono::steady_clock::now();
        announce(reader, t);
        if (!records.wait(kWaitMs)) {
            state.SkipWithError("no record");
            return;
        }
        runs.append(msSince(start));
    }
    report(state, runs, zeroSilentMs);
}
BENCHMARK(BM_FirstRecord)->ArgName("silent")->Arg(0)->Arg(10)->Arg(200)->Arg(600)->Iterations(5)->UseRealTime()->Unit(
    benchmark::kMillisecond);

// The SET, to a fixture read earlier, goes out once the reader's first request of the
// table reached the node: with silent UIDs that is their shared first probe, without
// any the new fixture's reading.
static void BM_SetWhileReading(benchmark::State &state)
{
    static double zeroSilentMs = 0;
    Table t = makeTable(int(state.range(0)));
    if (!t.rig) {
        state.SkipWithError("the simulated node's table was not found");
        return;
    }
    RDM_ParametersSet setter(t.rig->usb(), t.rig->artNet());
    QSignalSpy changes(&setter, &RDM_ParametersSet::sendModifiedFixture);
    SetRDMParameter request;
    request.pid = RDM_Pid::held(RDM_Pid::DMX_START_ADDRESS);
    request.length = 2;
    request.data[0] = 0;
    request.data[1] = 42;
    request.addTarget(kKnown, 0, ETHERNET_ARTNET);
    QList<double> runs;
    for (auto _ : state) {
        RDM_Parameters_Get reader(t.rig->usb(), t.rig->artNet());
        const int before = t.rig->node->receivedCount(RDM_ARTNET_Communication::kOpRdm);
        announce(reader, t);
        QDeadlineTimer deadline(kWaitMs);
        while (t.rig->node->receivedCount(RDM_ARTNET_Communication::kOpRdm) == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const auto start = std::chrono::steady_clock::now();
        QMetaObject::invokeMethod(
            &setter, [&setter, request] { setter.onSetParameterReceived(request); }, Qt::QueuedConnection);
        if (!changes.wait(kWaitMs)) {
            state.SkipWithError("no change record");
            return;
        }
        runs.append(msSince(start));
        changes.clear();
    }
    report(state, runs, zeroSilentMs);
}
BENCHMARK(BM_SetWhileReading)->ArgName("silent")->Arg(0)->Arg(10)->Arg(200)->Arg(600)->Iterations(5)->UseRealTime()->Unit(
    benchmark::kMillisecond);
