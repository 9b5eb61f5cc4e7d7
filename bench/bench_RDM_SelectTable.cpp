// The stand-alone selection table behind the real configuration hub, with 1000
// maker fixtures that can be programmed for stand-alone play, one run each:
// - admitting all of them (each new row re-applies every filter group to the proxy);
// - one filter tick (a model chosen) and `clearFilter`;
// - removing all of them one by one (each removal rebuilds the value lists and
//   re-applies the groups).
// Each is reported per operation and as a ratio to the selection proxy's own
// re-filter of the 1000 rows for one group: how many proxy passes an operation is
// worth.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "standalone/RDM_SelectTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "RdmRecordBuilder.h"
#include "ScriptedRdmTransport.h"

namespace BenchSelectTable {
constexpr int kFixtures = 1000;
constexpr qint64 kFirstUid = 0x545200010000LL;

RDM_ConfigParameters standAlone(int n)
{
    RDM_ConfigParameters r = RdmRecordBuilder(kFirstUid + n, 0)
                                 .connection(QStringLiteral("Orbanis Cable"), USB_CABLE)
                                 .manufacturer(QStringLiteral("Tovrek"))
                                 .model(QStringLiteral("Beam %1").arg(n % 20))
                                 .modes(1, {QStringLiteral("Basic"), QStringLiteral("Extended")}, {12, 16});
    r.connectionType = USB_CABLE;
    r.label.setRead(QStringLiteral("Fixture %1").arg(n));
    r.fixtureId.setRead(quint16(n));
    r.isMakerFixture = 1;
    r.manualModeSupported.setValid(true);
    r.capturePresetSupported.setValid(true);
    r.presetPlaybackSupported.setValid(true);
    r.presetFlags.setValid(true);
    r.standAloneMode.flags.setValid(true);
    r.dmxLostModeAgain.flags.setValid(true);
    return r;
}

struct Rig
{
    ScriptedRdmTransport usb;
    ScriptedRdmTransport artnet;
    std::unique_ptr<RDM_Configuration> hub;
    Rig()
    {
        RDM_ConfigurationTimings quiet;
        quiet.poller.pollIntervalMs = 600000;
        quiet.poller.newFixtureWindowMs = 600000;
        hub = std::make_unique<RDM_Configuration>(&usb, &artnet, nullptr, quiet);
    }
    RDM_SelectTableModel *table() { return hub->selectTableModel(); }
};

template<typename Work>
double milliseconds(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_SelectTableRoad(benchmark::State &state)
{
    for (auto _ : state) {
        Rig rig;
        RDM_SelectTableModel *table = rig.table();
        QList<RDM_ConfigParameters> records;
        for (int n = 0; n < kFixtures; ++n)
            records.append(standAlone(n));

        const double admitMs = milliseconds([&] {
            for (const RDM_ConfigParameters &r : std::as_const(records))
                table->onNewFixtureParametersReceived(r);
        });
        if (table->rowCount() != kFixtures)
            state.SkipWithError("not every fixture was admitted");

        // The proxy's own re-filter of all rows for one group, the unit of the ratios.
        RDM_ParameterSortFilter *proxy = rig.hub->stSelectModelSortFilter();
        const QMap<QString, Filter_Parameters> map = table->filterMap();
        const double refilterMs = milliseconds([&] { proxy->filterRow(2, map); });

        const double tickMs = milliseconds([&] { rig.hub->filterRow(2, QStringLiteral("Beam 7"), true); });
        const int shown = proxy->rowCount();
        const double clearMs = milliseconds([&] { rig.hub->clearFilter(); });
        if (shown != kFixtures / 20 || proxy->rowCount() != kFixtures)
            state.SkipWithError("the filter did not act as expected");

        const double removeMs = milliseconds([&] {
            for (int n = 0; n < kFixtures; ++n)
                table->onExistingFixtureDisconnected(kFirstUid + n, 0);
        });
        if (table->rowCount() != 0)
            state.SkipWithError("not every fixture was removed");

        const double unit = refilterMs > 0 ? refilterMs : 1e-6;
        state.counters["proxy_refilter_ms"] = refilterMs;
        state.counters["admit_per_fixture_ms"] = admitMs / kFixtures;
        state.counters["admit_per_fixture_ratio"] = admitMs / kFixtures / unit;
        state.counters["filter_tick_ms"] = tickMs;
        state.counters["filter_tick_ratio"] = tickMs / unit;
        state.counters["clear_filter_ms"] = clearMs;
        state.counters["clear_filter_ratio"] = clearMs / unit;
        state.counters["remove_per_fixture_ms"] = removeMs / kFixtures;
        state.counters["remove_per_fixture_ratio"] = removeMs / kFixtures / unit;
        state.counters["admit_all_ms"] = admitMs;
        state.counters["remove_all_ms"] = removeMs;
    }
}
BENCHMARK(BM_SelectTableRoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace BenchSelectTable
