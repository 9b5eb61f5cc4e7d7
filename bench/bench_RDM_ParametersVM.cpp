// The RDM page's view model over a discovery of 1000 fixture records (both links,
// ten models, every fourth fixture with a sub-device, every label its own): filter
// lists, template rows, the filter refresh and the table insertion, each record
// followed by one event-loop turn as on the GUI thread. Reported per run: the time
// of the first and of the last 100 records and their ratio (growth; 1 is linear
// work per record), and beside it the same 1000 records inserted straight into a
// plain table model. A second case renames every fixture of that rig through the
// setter's answers and then lets every fixture leave.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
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

// The same rig, then every fixture renamed by the setter's answer (as an edit of the
// label of every selected fixture comes back) and then every fixture leaving, one by
// one (as when a link goes): the first and the last 100 of each, and their ratio.
void BM_ViewModelRenamesAndRemovals(benchmark::State &state)
{
    const QList<RDM_ConfigParameters> &records = discovery();
    for (auto _ : state) {
        state.PauseTiming();
        auto vm = std::make_unique<RDM_ParametersVM>(nullptr);
        vm->tabModified(QStringLiteral("Patch"));
        vm->parameterTableSortFilterProxyModel()->sort(P::LABEL_ID, Qt::AscendingOrder);
        for (const RDM_ConfigParameters &record : records)
            vm->onNewFixtureParametersReceived(record);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        double renameFirst = 0;
        double renameLast = 0;
        QElapsedTimer slice;
        slice.start();
        for (int i = 0; i < records.size(); ++i) {
            SetRDMParameter cell;
            cell.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
            const QByteArray label = QByteArrayLiteral("Renamed ") + QByteArray::number(i);
            std::copy(label.begin(), label.end(), cell.data.begin());
            cell.length = quint8(label.size());
            ModifiedFixture answer;
            answer.devUID = records.at(i).devUID.value;
            answer.modifiedParameters[records.at(i).subDevice] = {cell};
            vm->onReceivedModifiedParameters(answer);
            QCoreApplication::processEvents();
            if (i == kSlice - 1)
                renameFirst = double(slice.nsecsElapsed()) / 1e6;
            if (i == records.size() - kSlice - 1)
                slice.restart();
        }
        renameLast = double(slice.nsecsElapsed()) / 1e6;
        double removeFirst = 0;
        slice.restart();
        for (int i = 0; i < records.size(); ++i) {
            vm->onExistingFixtureRemoved(records.at(i).devUID.value, records.at(i).subDevice);
            QCoreApplication::processEvents();
            if (i == kSlice - 1)
                removeFirst = double(slice.nsecsElapsed()) / 1e6;
        }
        if (vm->parametersTableModel()->rowCount() != 0)
            state.SkipWithError("rows left behind");
        state.counters["rename_first100_ms"] = renameFirst;
        state.counters["rename_growth"] = renameFirst > 0 ? renameLast / renameFirst : 0;
        state.counters["remove_first100_ms"] = removeFirst;
    }
}
BENCHMARK(BM_ViewModelRenamesAndRemovals)->Unit(benchmark::kMillisecond)->Iterations(3);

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
