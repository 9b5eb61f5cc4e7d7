// The scene fetch (Edit) against simulated stand-alone fixtures with the product's
// waits, per link: 20 fixtures × 30 stored presets read back into the scene store.
// Wall time over 600 × the link's measured exchange floor, as a ratio (the 20 DMX
// lost mode SETs come on top).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/StandAlone_Commands.h"
#include "hub/RDM_MetaTypes.h"
#include "SimLinkRig.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"

namespace BenchSceneFetch {
namespace F = StandAloneEditorFixtures;
constexpr int kFixtures = 20;
constexpr int kScenes = 30;
constexpr int kChannels = 8;
constexpr qint64 kFirst = 0x7FF400000200LL;

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs `fn` on a thread of its own while the event loop turns (Art-Net needs it).
void runBeside(const std::function<void()> &fn)
{
    // The flag is atomic because the worker sets it while this thread polls it. Both live on this
    // stack frame, so the function must not return before the join.
    std::atomic<bool> done{false};
    std::thread t([&] {
        fn();
        done = true;
    });
    // Without WaitForMoreEvents the call returns once nothing is pending, so the loop spins
    // instead of sleeping and sees the flag soon after the work ends.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    t.join();
}

// The table works on the transports that the link rig hands out, so it has to go before the rig
// does.
struct Rig
{
    std::unique_ptr<SimLinkRig> rig;
    QList<std::shared_ptr<SimStandAloneModel>> models;
    std::unique_ptr<RDM_SelectTableModel> table;

    bool build(SimLinkRig::Link link)
    {
        rig = std::make_unique<SimLinkRig>(link, RDM_USB_Timings{}, RDM_ARTNET_Timings{});
        for (int i = 0; i < kFixtures; ++i)
            models.append(std::make_shared<SimStandAloneModel>(rig->addFullFixture(kFirst + i, 0, i + 1), kScenes,
                                                               kChannels));
        // A failed start leaves the table null, which the destructor allows for.
        if (!rig->start())
            return false;
        table = std::make_unique<RDM_SelectTableModel>(rig->usb(), rig->artNet());
        QList<RDM_ConfigParameters> editorRows;
        for (int i = 0; i < kFixtures; ++i) {
            const qint64 uid = kFirst + i;
            table->onNewFixtureParametersReceived(F::fixture(uid, 0, rig->announcedType(), kChannels));
            for (int k = 0; k < kChannels; ++k)
                table->onModifiedListsReceived(QString::number(uid), QStringLiteral("list"),
                                               QStringLiteral("Slot %1").arg(k), 0);
            // Rows are read back by index, which relies on the fixtures being announced to an
            // empty table in this same order.
            RDM_ConfigParameters r = table->record(i);
            F::ready(r, 0, quint16(kScenes), quint16(kScenes));
            editorRows.append(r);
        }
        // The scene store starts empty, so scenes counted after the fetch were not put there by
        // this setup.
        table->setEditorContent(editorRows, {});
        // Every fixture holds its 30 presets.
        StandAlone_Commands *c = table->standAloneCommands();
        // These SETs wait for answers, so they run beside the event loop; the raw pointer stays
        // valid as runBeside returns only when they are done.
        runBeside([c] {
            for (int i = 0; i < kFixtures; ++i) {
                c->setPresetPlaybackLimit(kFirst + i, kScenes);
                for (int s = 1; s <= kScenes; ++s) {
                    // 8 + 8 = 16 bytes, all filled with the preset number, so presets differ in
                    // content. The first two bytes are then the number itself, high byte first:
                    // preset 5 starts 0, 5, and 30 still fits the low byte.
                    QByteArray d(8 + kChannels, char(s));
                    d[0] = 0;
                    d[1] = char(s);
                    c->setCapturePreset(kFirst + i, uchar(d.size()), reinterpret_cast<uchar *>(d.data()));
                }
            }
        });
        return true;
    }
    ~Rig()
    {
        if (table)
            table->waitForJobs();
        table.reset();
    }
};

// One exchange of the link: the mean of 20 playback-limit GETs.
double exchangeFloorMs(Rig &r)
{
    const auto start = std::chrono::steady_clock::now();
    runBeside([&r] {
        for (int i = 0; i < 20; ++i) {
            ushort a = 0, m = 0;
            r.table->getPresetPlaybackLimit(kFirst, a, m, 0);
        }
    });
    return msSince(start) / 20;
}
} // namespace BenchSceneFetch

using namespace BenchSceneFetch;

static void BM_Fetch(benchmark::State &state)
{
    RDM_MetaTypes::registerAll();
    Rig r;
    if (!r.build(SimLinkRig::Link(state.range(0)))) {
        state.SkipWithError("the simulated link did not start");
        return;
    }
    // Measured before the timed loop, while no fetch competes for the link.
    const double floorMs = exchangeFloorMs(r);
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runBeside([&r] { r.table->editThread(); });
        ms = msSince(start);
    }
    // A complete fetch counts 20 × 30 = 600; with fewer, the ratio describes less work than it is
    // divided by.
    int fetched = 0;
    for (const auto &byUid : r.table->sceneStore())
        for (const StandAlone_SceneStoreEntry &e : byUid)
            fetched += int(e.scenes.size());
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floorMs;
    // With a floor of 2 ms, a fetch of 1500 ms gives 1500 / 1200 = 1.25.
    state.counters["ratio_to_600_floors"] = ms / (600 * floorMs);
    state.counters["scenes"] = fetched;
}
// One iteration, as a second would start with the store already filled. Real time counts because
// the fetch runs on another thread.
BENCHMARK(BM_Fetch)->ArgName("artnet")->Arg(int(SimLinkRig::Link::Cable))->Arg(int(SimLinkRig::Link::ArtNet))
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
