// The RDM page's table with 1000 fixtures: one edit of all 1000 selected label cells,
// and 10 000 change records of one label each, with the page's proxy sorted by the
// label column over the table, and without it. The ratio is what keeping the sorted
// view in step costs. Neither may reset the model.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "RdmRecordBuilder.h"

namespace BenchTableEditing {
constexpr int kRows = 1000;
constexpr int kRecords = 10000;
using C = RDM_Table_Parameters;

struct Table
{
    explicit Table(bool withProxy)
    {
        RDM_MetaTypes::registerAll();
        for (int n = 0; n < kRows; ++n)
            model.onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord(n));
        if (withProxy) {
            proxy = std::make_unique<RDM_ParameterSortFilter>(&model, QStringLiteral("RDM_PAGE"));
            proxy->sort(C::LABEL_ID, Qt::AscendingOrder);
            proxy->rowCount();
        }
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { ++resets; });
        QModelIndexList all;
        for (int r = 0; r < kRows; ++r)
            all.append(model.index(r, C::LABEL_ID));
        model.clickedOnCell(all);
    }
    RDM_ParameterTableModel model;
    std::unique_ptr<RDM_ParameterSortFilter> proxy;
    int resets = 0;
};

void BM_EditOfAllSelected(benchmark::State &state)
{
    Table t(state.range(0) != 0);
    qsizetype targets = 0;
    QObject::connect(&t.model, &RDM_ParameterTableModel::setRDMParameter, &t.model,
                     [&targets](const SetRDMParameter &r) { targets = r.deviceList.size(); });
    int n = 0;
    for (auto _ : state)
        t.model.valueChanged(0, C::LABEL_ID, QStringLiteral("Label %1").arg(++n));
    state.counters["targets"] = double(targets);
    if (t.resets != 0)
        state.SkipWithError("the model was reset");
}
BENCHMARK(BM_EditOfAllSelected)->ArgName("proxy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SingleCellChangeRecords(benchmark::State &state)
{
    Table t(state.range(0) != 0);
    QList<ModifiedFixture> records;
    for (int i = 0; i < kRecords; ++i) {
        const RDM_ConfigParameters &row = t.model.record(i % kRows);
        SetRDMParameter cell;
        cell.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
        const QByteArray text = QStringLiteral("L%1").arg((i * 7919) % 100000).toUtf8();
        std::copy(text.begin(), text.end(), cell.data.begin());
        cell.length = quint8(text.size());
        ModifiedFixture f;
        f.devUID = row.devUID.value;
        f.modifiedParameters[row.subDevice] = {cell};
        records.append(f);
    }
    for (auto _ : state) {
        for (const ModifiedFixture &f : std::as_const(records))
            t.model.onModifiedParametersReceived(f);
    }
    if (t.resets != 0)
        state.SkipWithError("the model was reset");
}
BENCHMARK(BM_SingleCellChangeRecords)->ArgName("proxy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace BenchTableEditing
