// The RDM parameter table with 1000 fixtures: a full scroll (the text role of every
// cell) against reading the same texts from a precomputed array, and the CSV export
// against one plain write of the same bytes. The ratio of each pair is the cost of
// computing texts on demand and of the export's quoting and safe-save.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "rdm/table/RDM_ParameterTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "RdmRecordBuilder.h"

namespace BenchParameterTable {
constexpr int kRows = 1000;

RDM_ParameterTableModel &filledModel()
{
    static RDM_ParameterTableModel *model = [] {
        RDM_MetaTypes::registerAll();
        auto *m = new RDM_ParameterTableModel(QStringLiteral("Patch"));
        for (int n = 0; n < kRows; ++n)
            m->onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord(n));
        return m;
    }();
    return *model;
}

void BM_FullScrollData(benchmark::State &state)
{
    RDM_ParameterTableModel &model = filledModel();
    QList<QModelIndex> indexes;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < RDM_ParameterTableModel::kColumnCount; ++col)
            indexes.append(model.index(row, col));
    for (auto _ : state) {
        for (const QModelIndex &index : indexes)
            benchmark::DoNotOptimize(model.data(index, RDM_ParameterTableModel::ParameterValueRole));
    }
    state.counters["cells"] = double(indexes.size());
}
BENCHMARK(BM_FullScrollData)->Unit(benchmark::kMillisecond);

void BM_FullScrollPrecomputed(benchmark::State &state)
{
    RDM_ParameterTableModel &model = filledModel();
    QList<QVariant> texts;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < RDM_ParameterTableModel::kColumnCount; ++col)
            texts.append(model.data(model.index(row, col), RDM_ParameterTableModel::ParameterValueRole));
    for (auto _ : state) {
        for (const QVariant &text : std::as_const(texts))
            benchmark::DoNotOptimize(QVariant(text));
    }
    state.counters["cells"] = double(texts.size());
}
BENCHMARK(BM_FullScrollPrecomputed)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State &state)
{
    RDM_ParameterTableModel &model = filledModel();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("patch.csv"));
    for (auto _ : state)
        model.exportCSV(path);
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

void BM_PlainWriteOfSameBytes(benchmark::State &state)
{
    RDM_ParameterTableModel &model = filledModel();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("patch.csv"));
    model.exportCSV(path);
    QFile exported(path);
    exported.open(QIODevice::ReadOnly);
    const QByteArray bytes = exported.readAll();
    const QString plain = dir.filePath(QStringLiteral("plain.csv"));
    for (auto _ : state) {
        QFile file(plain);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        benchmark::DoNotOptimize(file.write(bytes));
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_PlainWriteOfSameBytes)->Unit(benchmark::kMillisecond);
} // namespace BenchParameterTable
