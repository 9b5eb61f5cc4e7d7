// The RDM page's proxy over 1000 fixtures and all 99 columns: sorting by a text, a
// numeric and the IP column, and a change of all four filter groups, each against the
// same work on a plain list of the same texts (std::stable_sort, one filter pass). The
// ratio is what the proxy's mapping and its per-comparison reads of the model cost.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>

#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_MetaTypes.h"
#include "RdmRecordBuilder.h"

namespace BenchSortFilter {
// Runs the proxy and a hand-written equivalent over the same rows, in pairs: sort against sort,
// filter change against filter pass. All benchmarks share one model, filled once, and each proxy
// benchmark puts its own proxy on top. The plain versions copy the column texts out of the model
// before their timed loops, so they pay for no model reads while measured. A pair stays comparable
// only while both sides order and filter by the same rules.
constexpr int kRows = 1000;
using P = RDM_Table_Parameters;

RDM_ParameterTableModel &filledModel()
{
    static RDM_ParameterTableModel *model = [] {
        RDM_MetaTypes::registerAll();
        auto *m = new RDM_ParameterTableModel;
        // 7919 shares no factor with 1000, so the record numbers run through 0 to 999 once each
        // but out of order: 0, 919, 838, 757 and so on. A change of kRows to a multiple of 7919
        // would break this.
        for (int n = 0; n < kRows; ++n)
            m->onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord((n * 7919) % kRows));
        return m;
    }();
    return *model;
}

std::unique_ptr<RDM_ParameterSortFilter> allColumnsProxy()
{
    auto proxy = std::make_unique<RDM_ParameterSortFilter>(&filledModel(), QStringLiteral("RDM_PAGE"));
    QList<int> all;
    for (int c = 0; c < RDM_ParameterTableModel::kColumnCount; ++c)
        all.append(c);
    proxy->filterColumn(all);
    // The proxy builds its row mapping lazily; asking for the count builds it here rather than in
    // the first timed round.
    proxy->rowCount();
    return proxy;
}

QStringList columnTexts(int column)
{
    RDM_ParameterTableModel &m = filledModel();
    QStringList texts;
    // Goes by source row, so the texts come in the order of insertion, whatever a proxy has
    // sorted.
    for (int r = 0; r < kRows; ++r)
        texts.append(m.data(m.index(r, column), 1).toString());
    return texts;
}

void BM_ProxySort(benchmark::State &state)
{
    const int column = int(state.range(0));
    auto proxy = allColumnsProxy();
    for (auto _ : state) {
        // Back to source order first: a repeated sort by the same column and direction would
        // otherwise find nothing to do. The reset is part of the measured time.
        proxy->sort(-1);
        proxy->sort(column, Qt::AscendingOrder);
    }
}
BENCHMARK(BM_ProxySort)->ArgName("column")->Arg(P::LABEL_ID)->Arg(P::ADDRESS_ID)->Arg(P::IP_ADDRESS_ID)->Unit(benchmark::kMillisecond);

void BM_PlainStableSort(benchmark::State &state)
{
    const int column = int(state.range(0));
    const QStringList texts = columnTexts(column);
    // Addresses compare as numbers, so 9 comes before 10, which a text comparison would turn
    // round. Other texts compare by locale.
    auto less = [column](const QString &l, const QString &r) {
        if (column == P::ADDRESS_ID)
            return l.toLongLong() < r.toLongLong();
        if (column == P::IP_ADDRESS_ID) {
            const QStringList a = l.split(QLatin1Char('.'));
            const QStringList b = r.split(QLatin1Char('.'));
            for (int i = 0; i < 4; ++i)
                if (a[i].toLongLong() != b[i].toLongLong())
                    return a[i].toLongLong() < b[i].toLongLong();
            return false;
        }
        return QString::localeAwareCompare(l, r) < 0;
    };
    for (auto _ : state) {
        QStringList copy = texts;
        std::stable_sort(copy.begin(), copy.end(), less);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_PlainStableSort)->ArgName("column")->Arg(P::LABEL_ID)->Arg(P::ADDRESS_ID)->Arg(P::IP_ADDRESS_ID)->Unit(benchmark::kMillisecond);

QMap<QString, Filter_Parameters> fourGroups(bool on)
{
    QMap<QString, Filter_Parameters> f;
    if (on) {
        f[QStringLiteral("Connection")].selectedValues = {QStringLiteral("Ethernet")};
        f[QStringLiteral("Manufacturer")].selectedValues = {QStringLiteral("Tovrek")};
        f[QStringLiteral("Model")].selectedValues = {QStringLiteral("Model 1"), QStringLiteral("Model 3")};
        f[QStringLiteral("Label")].selectedValues = {};
        // Selects the 500 even numbers, a long list that makes the label group the costliest to
        // search.
        for (int n = 0; n < kRows; n += 2)
            f[QStringLiteral("Label")].selectedValues.append(QStringLiteral("Fixture %1").arg(n));
    }
    return f;
}

void BM_ProxyFilterChange(benchmark::State &state)
{
    auto proxy = allColumnsProxy();
    const auto on = fourGroups(true);
    const auto off = fourGroups(false);
    for (auto _ : state) {
        proxy->filterRow(P::Label_Filter, on);
        // The empty map lifts the filter again, so each round starts from the unfiltered state.
        proxy->filterRow(P::Label_Filter, off);
    }
    state.counters["passes"] = 2;
}
BENCHMARK(BM_ProxyFilterChange)->Unit(benchmark::kMillisecond);

void BM_PlainFilterPass(benchmark::State &state)
{
    const QStringList connection = columnTexts(P::Connection_ID);
    const QStringList maker = columnTexts(P::MANUFACTURER_ID);
    const QStringList model = columnTexts(P::MODEL_ID);
    const QStringList label = columnTexts(P::LABEL_ID);
    const auto on = fourGroups(true);
    auto pass = [&](const QMap<QString, Filter_Parameters> &f) {
        // A group that is absent or has no selected values lets every row through; otherwise one
        // matching value is enough.
        auto ok = [&f](const char *group, const QString &v) {
            const auto it = f.constFind(QLatin1String(group));
            return it == f.cend() || it->selectedValues.isEmpty() || it->selectedValues.contains(v);
        };
        int shown = 0;
        for (int r = 0; r < kRows; ++r) {
            const QString word = connection[r] == QLatin1String("Orbanis Cable") ? QStringLiteral("Tovrek Orbanis Cable")
                                                                                  : QStringLiteral("Ethernet");
            // Groups are joined by AND and stop at the first miss, so the long label list is
            // searched only for rows that pass the other three.
            shown += ok("Connection", word) && ok("Manufacturer", maker[r]) && ok("Model", model[r])
                     && ok("Label", label[r]);
        }
        return shown;
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(pass(on));
        benchmark::DoNotOptimize(pass({}));
    }
    // A round holds two passes, one filtered and one open, matching the two filterRow calls of the
    // proxy's benchmark; halve the time for the cost of one.
    state.counters["passes"] = 2;
}
BENCHMARK(BM_PlainFilterPass)->Unit(benchmark::kMillisecond);
} // namespace BenchSortFilter
