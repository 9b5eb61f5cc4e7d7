// Poll replies and tables of devices from ever new senders, as a flood brings them, with
// the Art-Net transport's node and fixture tables already holding `held` nodes and as
// many UIDs (up to their ceilings, then beyond them):
// - BM_PollReplyFromNewNode: the handling of one ArtPollReply from a node not seen before;
// - BM_TableBlockOfNewUids: the handling of one ArtTodData block of 200 new UIDs.
// us_per_datagram is the mean over 2,000 poll replies or 100 table blocks; ratio_to_first is that over the
// smallest `held`'s of the same benchmark in the same run (run in order). Goal: at most
// 2 at the ceilings and beyond (the lookups per datagram grow no worse than log N, and
// a full table costs no scan).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QHostAddress>

#include "ArtNetReceiveHarness.h"
#include "SimArtNetRig.h"
#include "rdm/transport/ArtNetPackets.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"

namespace BenchArtNetFloodCeilings {
constexpr int kMeasured = 2000;       // poll replies
constexpr int kBlocksMeasured = 100;  // table blocks (20,000 UIDs)
constexpr int kPerBlock = ArtNetPackets::kUidsPerTodBlock;

QString nodeAddress(int n)
{
    return QHostAddress(QHostAddress(QStringLiteral("127.1.0.0")).toIPv4Address() + quint32(n)).toString();
}

// A transport holding `nodes` nodes, the first of which list `uids` UIDs between them.
std::unique_ptr<SimArtNetRig> filled(int nodes, int uids)
{
    auto rig = std::make_unique<SimArtNetRig>(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
    if (!rig->start())
        return nullptr;
    const QByteArray reply = ArtNetReceiveHarness::pollReply();
    for (int n = 0; n < qMax(nodes, 1); ++n)
        rig->transport->handleDatagram(reply, nodeAddress(n));
    // One port's table holds at most 256 blocks: the UIDs are spread over several nodes.
    constexpr int kPerNode = 250 * kPerBlock;
    for (int listed = 0, node = 0; listed < uids; ++node) {
        const int count = qMin(kPerNode, uids - listed);
        for (int block = 0; block * kPerBlock < count; ++block)
            rig->transport->handleDatagram(
                ArtNetReceiveHarness::todData(block, qMin(kPerBlock, count - block * kPerBlock), count,
                                              0x7A7A00000000LL + listed + block * kPerBlock),
                nodeAddress(node));
        listed += count;
    }
    return rig;
}

void report(benchmark::State &state, double usPerDatagram, double &first)
{
    if (first <= 0)
        first = usPerDatagram;
    state.counters["us_per_datagram"] = usPerDatagram;
    state.counters["ratio_to_first"] = first > 0 ? usPerDatagram / first : 0.0;
}
} // namespace BenchArtNetFloodCeilings

using namespace BenchArtNetFloodCeilings;

static void BM_PollReplyFromNewNode(benchmark::State &state)
{
    static double first = 0;
    const int held = int(state.range(0));
    std::unique_ptr<SimArtNetRig> rig = filled(held, 0);
    if (!rig) {
        state.SkipWithError("the transport did not bind");
        return;
    }
    const QByteArray reply = ArtNetReceiveHarness::pollReply();
    int next = held;
    double us = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kMeasured; ++i)
            rig->transport->handleDatagram(reply, nodeAddress(next++));
        us = double(clock.nsecsElapsed()) / 1000.0 / kMeasured;
    }
    state.counters["nodes_held"] = rig->transport->held().nodes;
    report(state, us, first);
}
BENCHMARK(BM_PollReplyFromNewNode)
    ->ArgName("held")
    ->Arg(1000)
    ->Arg(RDM_ARTNET_Communication::kMaxNodes / 2)
    ->Arg(RDM_ARTNET_Communication::kMaxNodes)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

static void BM_TableBlockOfNewUids(benchmark::State &state)
{
    static double first = 0;
    const int held = int(state.range(0));
    std::unique_ptr<SimArtNetRig> rig = filled(RDM_ARTNET_Communication::kMaxUids / (250 * kPerBlock) + 2, held);
    if (!rig) {
        state.SkipWithError("the transport did not bind");
        return;
    }
    // Blocks from one node that reported its port: each lists 200 UIDs not held yet.
    const QString sender = nodeAddress(0);
    qint64 nextUid = 0x7B7B00000000LL;
    double us = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kBlocksMeasured; ++i) {
            rig->transport->handleDatagram(ArtNetReceiveHarness::todData(0, kPerBlock, kPerBlock, nextUid), sender);
            nextUid += kPerBlock;
        }
        us = double(clock.nsecsElapsed()) / 1000.0 / kBlocksMeasured;
    }
    state.counters["uids_held"] = rig->transport->held().uids;
    report(state, us, first);
}
BENCHMARK(BM_TableBlockOfNewUids)
    ->ArgName("held")
    ->Arg(1000)
    ->Arg(RDM_ARTNET_Communication::kMaxUids / 2)
    ->Arg(RDM_ARTNET_Communication::kMaxUids)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
