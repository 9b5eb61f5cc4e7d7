// Cable discovery of N fixtures over the simulated cable with the product's pacing:
// the probes it takes per fixture found, and the wall time of one search cycle
// against the floor that the pacing alone sets (22 ms per DISC_UNIQUE_BRANCH, the two
// 30 ms gaps per DISC_MUTE and the gap after the un-mute). What lies above the floor
// is ours.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>

#include "QuietConnectionSettings.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "SimRig.h"
#include "rdm/transport/ConnectionLinkSettings.h"
#include "communication/ConnectionSettings.h"

namespace BenchRdmDiscovery {
std::unique_ptr<ConnectionSettings> makeSettings()
{
    return QuietConnectionSettings::make();
}

int countRequests(const SimulatedCable &cable, int value)
{
    int count = 0;
    for (const SimulatedCable::Record &r : cable.records())
        if (r.kind == SimulatedCable::Control && r.requestType == 0x40 && r.request == 0x1C && r.value == value)
            ++count;
    return count;
}
} // namespace BenchRdmDiscovery

static void BM_CableDiscovery(benchmark::State &state)
{
    const int fixtures = int(state.range(0));
    const RDM_USB_Timings pacing; // the product's waits
    auto settings = BenchRdmDiscovery::makeSettings();
    double probes = 0;
    double wallMs = 0;
    double floorMs = 0;
    int found = 0;
    for (auto _ : state) {
        SimRig rig(0, pacing);
        rig.bus.addUids(SimRdmBus::scenarioUids(fixtures, 1234));
        if (!rig.start()) {
            state.SkipWithError("the simulated cable did not start");
            return;
        }
        RDM_Discovery_Thread discovery(rig.rdm.get(), nullptr, nullptr, RDM_DiscoveryTimings(), ConnectionLinkSettings::of(settings.get()));
        discovery.onDeviceConnectionStateChanged(true, false);
        rig.cable->clearRecords();
        const auto start = std::chrono::steady_clock::now();
        discovery.unMuteAllDevices(false);
        discovery.checkUSBFixtures();
        discovery.findUSBFixtures();
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const int branches = BenchRdmDiscovery::countRequests(*rig.cable, 9);
        const int mutes = BenchRdmDiscovery::countRequests(*rig.cable, 5);
        const int unmutes = BenchRdmDiscovery::countRequests(*rig.cable, 3);
        probes += discovery.lastSearchProbes();
        floorMs += branches * pacing.discoveryResponseWaitMs + mutes * 2.0 * pacing.exchangeGapMs
                   + unmutes * double(pacing.exchangeGapMs);
        found = int(discovery.fixtureList().size());
    }
    const double n = double(state.iterations());
    state.counters["found"] = found;
    state.counters["probes_per_fixture"] = probes / n / fixtures;
    state.counters["cycle_ms"] = wallMs / n;
    state.counters["pacing_floor_ms"] = floorMs / n;
    state.counters["above_floor_ms"] = (wallMs - floorMs) / n;
}
BENCHMARK(BM_CableDiscovery)->Arg(1)->Arg(10)->Arg(40)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

// One Art-Net poll cycle as the discovery thread sees it: a node announces N UIDs in
// its tables (first cycle: all new), the cycle's miss check runs, and the node
// announces them again (second cycle: all known). Each announcement must cost about
// the same whatever N is: cycle_us_per_uid stays flat as N grows.
static void BM_ArtNetAnnounceCycle(benchmark::State &state)
{
    const int uids = int(state.range(0));
    auto settings = BenchRdmDiscovery::makeSettings();
    double firstUs = 0;
    double againUs = 0;
    int listed = 0;
    for (auto _ : state) {
        RDM_Discovery_Thread discovery(nullptr, nullptr, nullptr, RDM_DiscoveryTimings(), ConnectionLinkSettings::of(settings.get()));
        const QString ip = QStringLiteral("10.0.0.9");
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < uids; ++i)
            discovery.onNewDiscovered(ip, 0x545200000000LL + i, 0);
        firstUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        discovery.checkETHFixtures();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < uids; ++i)
            discovery.onNewDiscovered(ip, 0x545200000000LL + i, 0);
        againUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        listed = int(discovery.fixtureList().size());
    }
    const double n = double(state.iterations());
    state.counters["listed"] = listed;
    state.counters["first_cycle_us_per_uid"] = firstUs / n / uids;
    state.counters["cycle_us_per_uid"] = againUs / n / uids;
}
BENCHMARK(BM_ArtNetAnnounceCycle)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);

// N fixtures leaving at once, by each road a removal takes: a node gone silent (its
// fixtures kept through the grace a restart gets, then removed), half of a node's table gone (2N listed, N listed on),
// the Art-Net link re-bound, a refresh (which the unplugged cable and the lost link take
// too), and the hub asking for each fixture's removal. The fixtures sit on 64 nodes, in
// the order found. removal_us_per_uid must stay about flat as N grows: each removal
// costs about the same, not a search of what is left.
namespace BenchRdmDiscovery {
enum class Road { NodeGone, TableShrinks, Rebind, Refresh, HubRemovals };

void announce(RDM_Discovery_Thread &discovery, int uids, int step = 1)
{
    for (int i = 0; i < uids; i += step)
        discovery.onNewDiscovered(QStringLiteral("10.0.%1.1").arg(i % 64), 0x545200000000LL + i, 0);
}
} // namespace BenchRdmDiscovery

static void BM_DiscoveryRemovals(benchmark::State &state)
{
    using namespace BenchRdmDiscovery;
    const Road road = Road(state.range(0));
    const int removed = int(state.range(1));
    auto settings = makeSettings();
    double removalUs = 0;
    int left = -1;
    for (auto _ : state) {
        RDM_Discovery_Thread discovery(nullptr, nullptr, nullptr, RDM_DiscoveryTimings(),
                                       ConnectionLinkSettings::of(settings.get()));
        const int listed = road == Road::TableShrinks ? 2 * removed : removed;
        announce(discovery, listed);
        // The cycles before the one that removes: the nodes list what stays.
        if (road == Road::NodeGone || road == Road::TableShrinks) {
            const int before = road == Road::NodeGone ? RDM_Discovery_Thread::kSilentNodeCycles : 3;
            for (int cycle = 0; cycle < before; ++cycle) {
                discovery.checkETHFixtures();
                if (road == Road::TableShrinks)
                    announce(discovery, listed, 2);
            }
        }
        const auto start = std::chrono::steady_clock::now();
        switch (road) {
        case Road::NodeGone:
        case Road::TableShrinks:
            discovery.checkETHFixtures();
            break;
        case Road::Rebind:
            discovery.onETH_Aborted();
            break;
        case Road::Refresh:
            discovery.setRefreshing(true);
            discovery.onDiscoveryRefresh();
            discovery.setRefreshing(false);
            break;
        case Road::HubRemovals:
            for (int i = 0; i < listed; ++i)
                discovery.removeFixture(0x545200000000LL + i);
            break;
        }
        removalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        left = int(discovery.fixtureList().size());
    }
    state.counters["left"] = left;
    state.counters["removal_us_per_uid"] = removalUs / double(state.iterations()) / removed;
}
BENCHMARK(BM_DiscoveryRemovals)
    ->ArgNames({"road", "uids"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 4000, 16000, 65536}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
