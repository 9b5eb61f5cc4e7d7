// RDM GET round trips over Art-Net against a simulated node on loopback: the
// transport and the node run on their own event-loop thread (the GUI thread of
// the program), the benchmark thread exchanges as an RDM worker does. The
// transport's waits are upper bounds; an answered exchange should cost far less.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "SimArtNetRig.h"
#include "SimRdmFrame.h"

namespace ArtNetRoundTripDetail {
struct LoopThread
{
    LoopThread()
    {
        thread.start();
        context.moveToThread(&thread);
        QMetaObject::invokeMethod(
            &context,
            [this] {
                rig = std::make_unique<SimArtNetRig>(RDM_ARTNET_Timings{});
                rig->addNode(60, 4);
                ready = rig->start() && rig->discover(4);
            },
            Qt::BlockingQueuedConnection);
    }
    ~LoopThread()
    {
        QMetaObject::invokeMethod(&context, [this] { rig.reset(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QThread thread;
    QObject context;
    std::unique_ptr<SimArtNetRig> rig;
    bool ready = false;
};
} // namespace ArtNetRoundTripDetail

static void BM_ArtNetGetRoundTrip(benchmark::State &state)
{
    ArtNetRoundTripDetail::LoopThread loop;
    if (!loop.ready) {
        state.SkipWithError("simulated node not discovered");
        return;
    }
    RDM_ARTNET_Communication &transport = *loop.rig->transport;
    std::vector<double> micros;
    int failures = 0;
    for (auto _ : state) {
        RDM_Packet packet;
        packet.prepare(0x545200000001LL + (micros.size() % 4), RDM_Packet::GET_COMMAND,
                       RDM_Packet::swapPid(SimRdm::DEVICE_INFO), 0, nullptr, 0);
        const auto start = std::chrono::steady_clock::now();
        const int result = transport.send_And_Receive_RDM_Message(packet);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        failures += result == 0 ? 0 : 1;
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    state.counters["failures"] = failures;
    state.counters["exchanges_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArtNetGetRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
