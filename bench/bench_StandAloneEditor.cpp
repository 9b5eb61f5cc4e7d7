// The scene editor against simulated stand-alone fixtures with the product's waits,
// per link: the capture of 20 fixtures × 30 scenes (wall time over 600 × the link's
// measured exchange floor, as a ratio; the 20 playback-limit SETs come on top), and a
// fader burst of 200 edits of one channel (live SETs per edit, and the latency from the
// last edit to the fixture showing its value), and a fader send while the capture
// runs against the same send on an idle rig.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "SimLinkRig.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"

namespace BenchStandAloneEditor {
namespace F = StandAloneEditorFixtures;
constexpr int kFixtures = 20;
constexpr int kScenes = 30;
constexpr int kChannels = 8;
constexpr qint64 kFirst = 0x7FF400000100LL;

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs `fn` on a thread of its own while the event loop turns (Art-Net needs it).
void runBeside(const std::function<void()> &fn)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        fn();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    t.join();
}

struct Rig
{
    std::unique_ptr<SimLinkRig> rig;
    QList<std::shared_ptr<SimStandAloneModel>> models;
    std::unique_ptr<RDM_SelectTableModel> table;
    std::unique_ptr<RDM_CreateTableModel> editor;

    bool build(SimLinkRig::Link link, int fixtures, int scenes)
    {
        rig = std::make_unique<SimLinkRig>(link, RDM_USB_Timings{}, RDM_ARTNET_Timings{});
        for (int i = 0; i < fixtures; ++i)
            models.append(std::make_shared<SimStandAloneModel>(rig->addFullFixture(kFirst + i, 0, i + 1), kScenes,
                                                               kChannels));
        if (!rig->start())
            return false;
        table = std::make_unique<RDM_SelectTableModel>(rig->usb(), rig->artNet());
        editor = std::make_unique<RDM_CreateTableModel>(table.get());
        QList<RDM_ConfigParameters> editorRows;
        StandAlone_SceneStore store;
        for (int i = 0; i < fixtures; ++i) {
            table->onNewFixtureParametersReceived(F::fixture(kFirst + i, 0, rig->announcedType(), kChannels));
            RDM_ConfigParameters r = table->record(i);
            F::ready(r, 0, quint16(scenes), quint16(kScenes));
            editorRows.append(r);
            store[QString::number(kFirst + i)][0].scenes = F::scenes(F::rawChannels(QList<int>(kChannels, 1)), scenes);
        }
        table->setEditorContent(editorRows, store);
        return true;
    }
    ~Rig()
    {
        if (table)
            table->waitForJobs();
        editor.reset();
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
} // namespace BenchStandAloneEditor

using namespace BenchStandAloneEditor;

static void BM_Capture(benchmark::State &state)
{
    RDM_MetaTypes::registerAll();
    Rig r;
    if (!r.build(SimLinkRig::Link(state.range(0)), kFixtures, kScenes)) {
        state.SkipWithError("the simulated link did not start");
        return;
    }
    const double floorMs = exchangeFloorMs(r);
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runBeside([&r] { r.editor->storeCapturePreset(); });
        ms = msSince(start);
    }
    int stored = 0;
    for (const auto &m : r.models)
        stored += int(m->state().presets.size());
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio_to_600_floors"] = ms / (600 * floorMs);
    state.counters["presets"] = stored;
}
BENCHMARK(BM_Capture)->ArgName("artnet")->Arg(int(SimLinkRig::Link::Cable))->Arg(int(SimLinkRig::Link::ArtNet))
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_FaderBurst(benchmark::State &state)
{
    RDM_MetaTypes::registerAll();
    Rig r;
    if (!r.build(SimLinkRig::Link(state.range(0)), 1, 1)) {
        state.SkipWithError("the simulated link did not start");
        return;
    }
    r.editor->onNewFixtureParametersReceived();
    r.editor->setData(r.editor->index(0, 0), true, RDM_CreateTableModel::SelectionRole);
    r.editor->valueChanged(0, 0, true);
    const SimStandAloneModel &model = *r.models.first();
    double latencyMs = 0;
    double setsPerEdit = 0;
    for (auto _ : state) {
        runBeside([&r] { r.table->waitForJobs(); });
        const int before = int(model.state().log.size());
        for (int v = 1; v <= 200; ++v)
            r.editor->setChannelValue(3, v);
        const auto last = std::chrono::steady_clock::now();
        while (model.shownOutput().size() < 4 || quint8(model.shownOutput().at(3)) != 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        latencyMs = msSince(last);
        runBeside([&r] { r.table->waitForJobs(); });
        setsPerEdit = (model.state().log.size() - before) / 200.0;
    }
    state.counters["sets_per_edit"] = setsPerEdit;
    state.counters["last_value_ms"] = latencyMs;
}
BENCHMARK(BM_FaderBurst)->ArgName("artnet")->Arg(int(SimLinkRig::Link::Cable))->Arg(int(SimLinkRig::Link::ArtNet))
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Live output beside a long job: the latency of one fader send (edit to the fixture
// showing the value) on an idle rig, and the same while the capture of 20 fixtures x
// 30 scenes (600 presets) runs on the job thread. Goal: busy / idle <= 2.
static void BM_FaderDuringCapture(benchmark::State &state)
{
    RDM_MetaTypes::registerAll();
    Rig r;
    if (!r.build(SimLinkRig::Link(state.range(0)), kFixtures, kScenes)) {
        state.SkipWithError("the simulated link did not start");
        return;
    }
    r.editor->onNewFixtureParametersReceived();
    r.editor->setData(r.editor->index(0, 0), true, RDM_CreateTableModel::SelectionRole);
    r.editor->valueChanged(0, 0, true);
    runBeside([&r] { r.table->waitForJobs(); });
    const SimStandAloneModel &model = *r.models.first();
    int value = 0;
    // One send: the edit, then the wait until the fixture shows it.
    const auto send = [&] {
        value = value % 250 + 1;
        const auto start = std::chrono::steady_clock::now();
        r.editor->setChannelValue(3, value);
        while (model.shownOutput().size() < 4 || quint8(model.shownOutput().at(3)) != value)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return msSince(start);
    };
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
    };
    constexpr int kSends = 31;
    double idleMs = 0;
    double busyMs = 0;
    double captureMs = 0;
    int sendsDuringCapture = 0;
    for (auto _ : state) {
        QList<double> idle;
        for (int i = 0; i < kSends; ++i)
            idle.append(send());
        idleMs = median(idle);
        std::atomic<bool> captured{false};
        const auto captureStart = std::chrono::steady_clock::now();
        r.table->runJob([&r, &captured] {
            r.editor->storeCapturePreset();
            captured = true;
        });
        QList<double> busy;
        while (!captured && busy.size() < kSends) {
            busy.append(send());
            // A short pause between sends, so that they land at random points of the
            // capture's exchanges.
            const auto pause = std::chrono::steady_clock::now();
            while (!captured && msSince(pause) < 10)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        sendsDuringCapture = int(busy.size());
        busyMs = median(busy);
        while (!captured)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        captureMs = msSince(captureStart);
        runBeside([&r] { r.table->waitForJobs(); });
    }
    state.counters["idle_send_ms"] = idleMs;
    state.counters["send_during_capture_ms"] = busyMs;
    state.counters["ratio"] = idleMs > 0 ? busyMs / idleMs : 0;
    state.counters["sends_during_capture"] = sendsDuringCapture;
    state.counters["capture_ms"] = captureMs;
}
BENCHMARK(BM_FaderDuringCapture)->ArgName("artnet")->Arg(int(SimLinkRig::Link::Cable))
    ->Arg(int(SimLinkRig::Link::ArtNet))->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
