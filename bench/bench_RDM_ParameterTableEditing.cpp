// The RDM page's table with 1000 fixtures: one edit of all 1000 selected label cells,
// and 10 000 change records of one label each, with the page's proxy sorted by the
// label column over the table, and without it. The ratio is what keeping the sorted
// view in step costs. Neither may reset the model.
//
// Then the answers to one label edit of every fixture of rigs of 250 to 2000, through
// the page's view model (its proxy sorted by the label column, its selection model
// holding every fixture), delivered as the hub delivers the setter's answers: queued,
// one event each. Reported: the time from the first answer to the view in order again,
// that time per fixture (flat while the cost grows in step with the rig), and the
// view's re-sorts.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>

#include <memory>

#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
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

void BM_AnswersToEditOfAllSelected(benchmark::State &state)
{
    RDM_MetaTypes::registerAll();
    const int rows = int(state.range(0));
    double total = 0;
    qsizetype resorts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RDM_ParametersVM vm;
        RDM_ParameterTableModel &model = *vm.parametersTableModel();
        RDM_ParameterSortFilter &proxy = *vm.parameterTableSortFilterProxyModel();
        for (int n = 0; n < rows; ++n)
            vm.onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord(n));
        vm.tabModified(QStringLiteral("Patch"));
        proxy.sort(C::LABEL_ID, Qt::AscendingOrder);
        const int label = proxy.getProxyModelColumn(C::LABEL_ID);
        vm.parametersTableSelectionModel()->select(QItemSelection(proxy.index(0, label), proxy.index(rows - 1, label)),
                                                   QItemSelectionModel::ClearAndSelect);
        while (model.selectedRows().size() < rows)
            QCoreApplication::processEvents();
        SetRDMParameter edit;
        QObject::connect(&model, &RDM_ParameterTableModel::setRDMParameter, &model,
                         [&edit](const SetRDMParameter &r) { edit = r; });
        model.valueChanged(0, C::LABEL_ID, QStringLiteral("Stage"));
        QList<ModifiedFixture> answers;
        int i = 0;
        for (auto it = edit.deviceList.cbegin(); it != edit.deviceList.cend(); ++it, ++i) {
            SetRDMParameter cell;
            cell.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
            cell.editSequence = edit.editSequence;
            // each fixture holds a label of its own, so the answers move the rows
            const QByteArray text = QStringLiteral("Stage %1").arg((i * 7919) % rows, 4, 10, QLatin1Char('0')).toUtf8();
            std::copy(text.begin(), text.end(), cell.data.begin());
            cell.length = quint8(text.size());
            ModifiedFixture f;
            f.devUID = it.key();
            f.modifiedParameters[0] = {cell};
            answers.append(f);
        }
        qsizetype layouts = 0;
        QObject::connect(&proxy, &QAbstractItemModel::layoutChanged, &proxy, [&layouts] { ++layouts; });
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        for (const ModifiedFixture &f : std::as_const(answers))
            QMetaObject::invokeMethod(&vm, [&vm, f] { vm.onReceivedModifiedParameters(f); }, Qt::QueuedConnection);
        // the answers' turn, and the one after it
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        total = double(timer.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        resorts = layouts;
        QString previous;
        for (int r = 0; r < proxy.rowCount(); ++r) {
            const QString text = proxy.index(r, label).data(RDM_ParameterTableModel::ParameterValueRole).toString();
            if (!text.startsWith(QLatin1String("Stage ")) || QString::localeAwareCompare(previous, text) > 0) {
                state.SkipWithError("the view does not show every answer in order");
                break;
            }
            previous = text;
        }
        state.ResumeTiming();
    }
    state.counters["answers_ms"] = total;
    state.counters["per_fixture_us"] = total * 1000 / rows;
    state.counters["resorts"] = double(resorts);
}
BENCHMARK(BM_AnswersToEditOfAllSelected)
    ->ArgName("fixtures")
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
} // namespace BenchTableEditing
