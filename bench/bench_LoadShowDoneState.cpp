// Show loading: redrawing the Done marks of the show list, which happens each time a
// fixture is applied (so once per fixture of an automatic load), for shows of 1000 and
// 65535 fixtures with 64 of them loaded, the table seen through the page's sort and
// filter proxy as the hub wires it. The counter "notices" is the number of change
// notices one redraw sends; the time per redraw is the cost a load pays per fixture.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>

#include "FakeStandAloneEditor.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "standalone/RDM_LoadShow.h"
#include "standalone/RDM_SelectTableModel.h"
#include "RdmRecordBuilder.h"

namespace BenchLoadShowDoneState {
constexpr int kLoaded = 64;
constexpr qint64 kFirst = 0x7FF400000400LL;

void BM_DoneStateRedraw(benchmark::State &state)
{
    const int showRows = int(state.range(0));
    FakeStandAloneEditor editor;
    RDM_SelectTableModel select(nullptr, nullptr);
    select.setShowEditor(editor.seam());
    QList<StandAlone_ShowFixture> show;
    for (int s = 0; s < showRows; ++s) {
        StandAlone_ShowFixture f;
        f.label = QStringLiteral("Show %1").arg(s);
        f.fixtureId = quint16(s + 1);
        f.deviceModelId = 0x0A11;
        show.append(f);
    }
    select.withShowFixtures([&show](QList<StandAlone_ShowFixture> &list) { list = show; });
    QList<RDM_ConfigParameters> physical;
    for (int p = 0; p < kLoaded; ++p) {
        RDM_ConfigParameters r = RdmRecordBuilder(kFirst + p).model(QStringLiteral("Beam 1"));
        r.showLoadState = 1;
        r.showFixtureIndex = p * (showRows / kLoaded);
        physical.append(r);
    }
    editor.setFixtures(physical);
    RDM_LoadShow load(&select, editor.seam());
    load.onUpdateModel();
    RDM_ParameterSortFilter proxy(&load, QStringLiteral("ST_LOAD_PAGE"));
    proxy.setSortRole(RDM_LoadShow::ParameterValueRole);
    qint64 notices = 0;
    QObject::connect(&load, &QAbstractItemModel::dataChanged, &load, [&notices] { ++notices; });
    for (auto _ : state)
        load.refreshDoneState();
    state.counters["notices"] = double(notices) / double(state.iterations());
    state.counters["rows"] = showRows;
}
BENCHMARK(BM_DoneStateRedraw)->Arg(1000)->Arg(65535)->Unit(benchmark::kMillisecond);
} // namespace BenchLoadShowDoneState
