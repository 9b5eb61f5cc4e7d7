// RDM over the cable: one exchange over the simulated cable with the real gaps,
// against the 60 ms floor that the two gaps set (what lies above it is ours),
// and the reply check alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "SimRdmFrame.h"
#include "SimRig.h"

namespace BenchRdmUsb {
constexpr qint64 kUid = qint64(SimRdmBus::kDefaultManufacturer) << 32 | 1;

RDM_Packet deviceInfoRequest()
{
    RDM_Packet p;
    p.setDestination(kUid);
    p.setCommandClass(RDM_Packet::GET_COMMAND);
    p.setHeldPid(RDM_Packet::swapPid(SimRdm::DEVICE_INFO));
    p.setParameterData(nullptr, 0);
    return p;
}
} // namespace BenchRdmUsb

static void BM_ExchangeOverSimulatedCable(benchmark::State &state)
{
    SimRig rig(1, RDM_USB_Timings{}); // the product's 30 ms gaps
    if (!rig.start()) {
        state.SkipWithError("the simulated cable did not start");
        return;
    }
    const RDM_USB_Timings timings;
    const double floorMs = 2.0 * timings.exchangeGapMs;
    double totalMs = 0;
    for (auto _ : state) {
        RDM_Packet p = BenchRdmUsb::deviceInfoRequest();
        const auto start = std::chrono::steady_clock::now();
        const int result = rig.rdm->send_And_Receive_RDM_Message(p);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(result);
    }
    const double perExchangeMs = totalMs / double(state.iterations());
    state.counters["floor_ms"] = floorMs;
    state.counters["exchange_ms"] = perExchangeMs;
    state.counters["overhead_ms"] = perExchangeMs - floorMs;
}
BENCHMARK(BM_ExchangeOverSimulatedCable)->Unit(benchmark::kMillisecond)->Iterations(30);

static void BM_ReplyCheck(benchmark::State &state)
{
    const int pdl = int(state.range(0));
    QByteArray data(pdl, 0);
    for (int i = 0; i < pdl; ++i)
        data[i] = char(i);
    const QByteArray reply = SimRdm::frame(0x7FF400000000LL, BenchRdmUsb::kUid, 0, 0, 0, 0,
                                           SimRdm::GET_COMMAND_RESPONSE, SimRdm::DEVICE_INFO, data)
                                 .mid(1)
                                 .leftJustified(255, '\0');
    RDM_Packet p;
    for (auto _ : state) {
        const int result = p.storeReply(reinterpret_cast<const uint8_t *>(reply.constData()), int(reply.size()));
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(p.bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplyCheck)->Arg(0)->Arg(19)->Arg(230)->Unit(benchmark::kNanosecond);
