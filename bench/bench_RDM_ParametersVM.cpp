// The RDM page's view model over a discovery of 1000 fixture records (both links,
// ten models, every fourth fixture with a sub-device, every label its own): filter
// lists, template rows, the filter refresh and the table insertion, each record
// followed by one event-loop turn as on the GUI thread. Reported per run: the time
// of the first and of the last 100 records and their ratio (growth; 1 is linear
// work per record), and beside it the same 1000 records inserted straight into a
// plain table model.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_MetaTypes.h"
#include "RdmRecordBuilder.h"

namespace BenchParametersVM {
constexpr int kRecords = 1000;
constexpr int kSlice = 100;
using P = RDM_Table_Parameters;

const QList<RDM_ConfigParameters> &discovery()
{
    static const QList<RDM_ConfigParameters> records = [] {
        RDM_MetaTypes::registerAll();
        QList<RDM_ConfigParameters> list;
        for (int n = 0; list.size() < kRecords; ++n) {
            const bool cable = n % 2 == 0;
            const qint64 uid = 0x7FF400000000LL + n;
            const QString model = QStringLiteral("Model %1").arg(n % 10);
            auto record = [&](quint16 sub) {
                RdmRecordBuilder b(uid, sub);
                b.connection(cable ? QStringLiteral("Orbanis Cable") : QStringLiteral("Node (10.0.0.1)"),
                             cable ? USB_CABLE : ETHERNET_ARTNET)
                    .manufacturer(QStringLiteral("Tovrek"))
                    .model(model)
                    .text(P::LABEL_ID, QStringLiteral("Fixture %1.%2").arg(n).arg(sub))
                    .modes(1, {QStringLiteral("Basic"), QStringLiteral("Extended")}, {16, 24})
                    .universe(1)
                    .address(quint16(1 + n % 500));
                return b.build();
            };
            list.append(record(0));
            if (n % 4 == 3 && list.size() < kRecords)
                list.append(record(1));
        }
        return list;
    }();
    return records;
}

void BM_ViewModelDiscovery(benchmark::State &state)
{
    const QList<RDM_ConfigParameters> &records = discovery();
    double first = 0;
    double last = 0;
    for (auto _ : state) {
        auto vm = std::make_unique<RDM_ParametersVM>(nullptr);
        // the page shows the Patch tab, sorted by model
        vm->tabModified(QStringLiteral("Patch"));
        vm->parameterTableSortFilterProxyModel()->sort(P::MODEL_ID, Qt::AscendingOrder);
        QElapsedTimer slice;
        slice.start();
        for (int i = 0; i < records.size(); ++i) {
            vm->onNewFixtureParametersReceived(records.at(i));
            QCoreApplication::processEvents();
            if (i == kSlice - 1)
                first = double(slice.nsecsElapsed()) / 1e6;
            if (i == records.size() - kSlice - 1)
                slice.restart();
        }
        last = double(slice.nsecsElapsed()) / 1e6;
        if (vm->parametersTableModel()->rowCount() != records.size())
            state.SkipWithError("not every record reached the table");
    }
    state.counters["first100_ms"] = first;
    state.counters["last100_ms"] = last;
    state.counters["growth"] = first > 0 ? last / first : 0;
}
BENCHMARK(BM_ViewModelDiscovery)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainTableInsertion(benchmark::State &state)
{
    const QList<RDM_ConfigParameters> &records = discovery();
    for (auto _ : state) {
        auto table = std::make_unique<RDM_ParameterTableModel>();
        for (const RDM_ConfigParameters &record : records)
            table->onNewFixtureParametersReceived(record);
        benchmark::DoNotOptimize(table->rowCount());
    }
}
BENCHMARK(BM_PlainTableInsertion)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace BenchParametersVM
