// An Art-Net node with a small receive buffer (the simulated node's small-buffer
// personality: it holds a few requests while its RDM line is busy and drops the rest)
// with seven real fixtures, the first with two sub-devices (nine records), and 0, 10,
// 200 or 600 silent UIDs (dead entries) listed in the same table, at the product's waits:
// - BM_ReadAll: from the announcement of the whole table to the last of the nine records;
// - BM_SetAllDuringRetryPass: a label SET to the seven fixtures, issued while a retry
//   pass walks the silent UIDs (with none, while nothing else runs), to its last change
//   record.
// Each is the median of three runs; ratio_to_0_silent is that over the 0-silent one's of
// the same benchmark in the same run (run in order 0, 10, 200, 600). Goal: at most 1.5.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>

#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "SimLinkRig.h"

namespace BenchSmallBufferNode {
constexpr int kFixtures = 7;
constexpr int kRecords = 9;
constexpr int kWaitMs = 600000;

struct Table
{
    std::unique_ptr<SimLinkRig> rig;
    QList<qint64> real;
    QList<qint64> silent;
    QList<qint64> announced; // the node's table in its order: the silent UIDs sort first
};

Table makeTable(int silent)
{
    Table t;
    t.rig = std::make_unique<SimLinkRig>(SimLinkRig::Link::ArtNet, RDM_USB_Timings{}, RDM_ARTNET_Timings{},
                                         SimArtNetNode::Personality::SmallBuffer);
    for (int i = 0; i < kFixtures; ++i) {
        t.real << 0x7FF440000001LL + i;
        t.rig->addFullFixture(t.real.last(), i == 0 ? 2 : 0, i + 1);
    }
    for (int i = 1; i <= silent; ++i)
        t.silent << 0x545200000A00LL + i;
    t.rig->node->port(t.rig->node->portCount() - 1).silentUids = t.silent;
    t.announced = t.silent + t.real;
    if (!t.rig->start()) {
        t.rig.reset();
        return t;
    }
    QDeadlineTimer deadline(30000);
    while (t.rig->artNetRig->transport->uidToIp().size() < t.announced.size() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (t.rig->artNetRig->transport->uidToIp().size() < t.announced.size())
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

bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Lets the node work off what a reader that just ended left in its receive buffer: the
// next reader starts at a quiet node, as the first did, and none of its first probes
// is dropped behind the leftovers (which would send a real fixture to the retries,
// that is never within the run).
void settle(const SimArtNetNode &node)
{
    constexpr int kQuietMs = 2 * RDM_Parameters_Get::kFirstProbeBurstGapMs;
    int seen = -1;
    QElapsedTimer quiet;
    while (seen != node.receivedCount(RDM_ARTNET_Communication::kOpRdm) || !quiet.hasExpired(kQuietMs)) {
        if (seen != node.receivedCount(RDM_ARTNET_Communication::kOpRdm)) {
            seen = node.receivedCount(RDM_ARTNET_Communication::kOpRdm);
            quiet.start();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// ArtRdm requests the node took in for any of `uids`.
int requestsTo(const SimArtNetNode &node, const QList<qint64> &uids)
{
    int n = 0;
    for (const auto &r : node.received()) {
        if (r.opCode != RDM_ARTNET_Communication::kOpRdm || r.data.size() < 32)
            continue;
        qint64 destination = 0;
        for (int b = 0; b < 6; ++b)
            destination = destination << 8 | quint8(r.data[26 + b]);
        n += uids.contains(destination) ? 1 : 0;
    }
    return n;
}

void report(benchmark::State &state, QList<double> runs, double &zeroSilentMs, const SimArtNetNode &node)
{
    std::sort(runs.begin(), runs.end());
    const double ms = runs.isEmpty() ? 0.0 : runs.at(runs.size() / 2);
    if (state.range(0) == 0)
        zeroSilentMs = ms;
    state.counters["ms"] = ms;
    state.counters["ratio_to_0_silent"] = zeroSilentMs > 0 ? ms / zeroSilentMs : 0.0;
    state.counters["node_dropped"] = node.dropped();
}
} // namespace BenchSmallBufferNode

using namespace BenchSmallBufferNode;

static void BM_ReadAll(benchmark::State &state)
{
    static double zeroSilentMs = 0;
    Table t = makeTable(int(state.range(0)));
    if (!t.rig) {
        state.SkipWithError("the simulated node's table was not found");
        return;
    }
    QList<double> runs;
    for (auto _ : state) {
        {
            RDM_ParametersGetTimings timings;
            timings.retryIntervalMs = kWaitMs; // no retry pass: the first reading only
            RDM_Parameters_Get reader(t.rig->usb(), t.rig->artNet(), nullptr, timings);
            QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
            const auto start = std::chrono::steady_clock::now();
            announce(reader, t);
            if (!waitFor([&records] { return records.count() >= kRecords; })) {
                state.SkipWithError("not every record came");
                return;
            }
            runs.append(msSince(start));
        }
        state.PauseTiming();
        settle(*t.rig->node);
        state.ResumeTiming();
    }
    report(state, runs, zeroSilentMs, *t.rig->node);
}
BENCHMARK(BM_ReadAll)->ArgName("silent")->Arg(0)->Arg(10)->Arg(200)->Arg(600)->Iterations(3)->UseRealTime()->Unit(
    benchmark::kMillisecond);

static void BM_SetAllDuringRetryPass(benchmark::State &state)
{
    static double zeroSilentMs = 0;
    Table t = makeTable(int(state.range(0)));
    if (!t.rig) {
        state.SkipWithError("the simulated node's table was not found");
        return;
    }
    RDM_ParametersGetTimings timings;
    timings.retryIntervalMs = 100;
    RDM_Parameters_Get reader(t.rig->usb(), t.rig->artNet(), nullptr, timings);
    QObject hub; // restarts the retry timer as the hub does
    QObject::connect(&reader, &RDM_Parameters_Get::emitRecollect, &hub,
                     [&reader](bool isJustStop) { reader.restartRecollectTimer(isJustStop); });
    QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
    announce(reader, t);
    if (!waitFor([&records] { return records.count() >= kRecords; })) {
        state.SkipWithError("not every record came");
        return;
    }
    RDM_ParametersSet setter(t.rig->usb(), t.rig->artNet());
    QSignalSpy changes(&setter, &RDM_ParametersSet::sendModifiedFixture);
    QList<double> runs;
    int round = 0;
    for (auto _ : state) {
        // A retry pass is under way: the silent UIDs are asked again.
        const int firstProbes = int(t.silent.size());
        const int before = std::max(firstProbes, requestsTo(*t.rig->node, t.silent));
        if (!t.silent.isEmpty() && !waitFor([&] { return requestsTo(*t.rig->node, t.silent) > before; })) {
            state.SkipWithError("no retry pass");
            return;
        }
        const QByteArray label = QByteArray("Rig ") + QByteArray::number(++round);
        SetRDMParameter request;
        request.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
        request.length = quint8(label.size());
        std::copy(label.begin(), label.end(), request.data.begin());
        for (qint64 uid : std::as_const(t.real))
            request.addTarget(uid, 0, ETHERNET_ARTNET);
        changes.clear();
        const auto start = std::chrono::steady_clock::now();
        QMetaObject::invokeMethod(
            &setter, [&setter, request] { setter.onSetParameterReceived(request); }, Qt::QueuedConnection);
        if (!waitFor([&changes] { return changes.count() >= kFixtures; })) {
            state.SkipWithError("not every change record came");
            return;
        }
        runs.append(msSince(start));
    }
    report(state, runs, zeroSilentMs, *t.rig->node);
}
BENCHMARK(BM_SetAllDuringRetryPass)
    ->ArgName("silent")
    ->Arg(0)
    ->Arg(10)
    ->Arg(200)
    ->Arg(600)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
