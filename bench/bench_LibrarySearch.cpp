// Searching 10,000 fixtures: one keystroke that narrows the last result and one that
// searches the whole tree, against a plain loop of case-insensitive contains over the
// names. And the parts-finder tree built from a 10,000-entry index against parsing
// the same bytes alone.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "utility/FileLoader.h"
#include "library/FirmwareSearchEngine.h"
#include "utility/LibraryPaths.h"
#include "library/PfFileHandler.h"

namespace {
// Builds 100 series of 100 fixtures. The word turns with s + f, so about one name in eight starts
// with Spot: s = 1, f = 7 gives (1 + 7) % 8 = 0 and "Spot 1 7". Of the 1,249 Spot names, 136
// contain "spot 1": those with s = 1 or 10 to 19.
QList<Series> fixtureTree()
{
    QList<Series> tree;
    const QStringList words{"Spot", "Wash", "Beam", "Strobe", "Profile", "Pixel", "Rover", "Blinder"};
    for (int s = 0; s < 100; ++s) {
        Series series;
        series.name = QStringLiteral("Series %1").arg(s, 3, 10, QLatin1Char('0'));
        for (int f = 0; f < 100; ++f) {
            SeriesFixture fixture;
            fixture.name = QStringLiteral("%1 %2 %3").arg(words.at((s + f) % words.size())).arg(s).arg(f);
            fixture.versions.append(FixtureVersion{});
            series.fixtures.append(fixture);
        }
        tree.append(series);
    }
    return tree;
}

void BM_PlainContainsLoop(benchmark::State &state)
{
    // Built before the loop, so that only the scan of the names is timed.
    const QList<Series> tree = fixtureTree();
    for (auto _ : state) {
        int hits = 0;
        for (const Series &series : tree)
            for (const SeriesFixture &fixture : series.fixtures)
                hits += fixture.name.contains(QStringLiteral("spot 1"), Qt::CaseInsensitive);
        // Uses the count, or the compiler could drop the whole scan.
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainContainsLoop)->Unit(benchmark::kMicrosecond);

void BM_SearchWholeTree(benchmark::State &state)
{
    FirmwareSearchEngine engine;
    const QList<Series> tree = fixtureTree();
    for (auto _ : state) {
        state.PauseTiming();
        engine.setSourceList(tree);  // a new tree: the next text searches all of it
        state.ResumeTiming();
        engine.performSearchFilterOperation(QStringLiteral("spot 1"));
    }
}
BENCHMARK(BM_SearchWholeTree)->Unit(benchmark::kMicrosecond);

void BM_SearchNarrowing(benchmark::State &state)
{
    FirmwareSearchEngine engine;
    engine.setSourceList(fixtureTree());
    for (auto _ : state) {
        state.PauseTiming();
        // Both untimed texts run in every round so that the timed one extends the text searched
        // just before it. Without them, every round after the first would search "spot 1" straight
        // after "spot 1".
        engine.performSearchFilterOperation(QString());
        engine.performSearchFilterOperation(QStringLiteral("spot "));
        state.ResumeTiming();
        engine.performSearchFilterOperation(QStringLiteral("spot 1"));
    }
}
BENCHMARK(BM_SearchNarrowing)->Unit(benchmark::kMicrosecond);

struct PartsIndex
{
    QTemporaryDir dir;
    QByteArray bytes;
    PartsIndex()
    {
        // Set before any path is asked for, so that the index lands in the temporary folder and
        // not in the user's own data.
        qputenv("ProgramData", dir.path().toUtf8());
        QDir().mkpath(LibraryPaths::indexFolder());
        QJsonObject list;
        for (int i = 0; i < 10000; ++i) {
            PfToken t;
            // i % 30 and i % 700 repeat together every 2,100 entries, which gives 2,100 products
            // of four or five components: entries 0, 2100, 4200, 6300 and 8400 share
            // /Range0/Product0. The component number i keeps every key unique, so no insert
            // replaces an earlier entry.
            t.path = QStringLiteral("/Range%1/Product%2/Component%3").arg(i % 30).arg(i % 700).arg(i);
            t.key = QStringLiteral("Range%1_Product%2_Component%3.TovrekPartsFinder").arg(i % 30).arg(i % 700).arg(i);
            t.authorAndComment = QStringLiteral("Ann : parts");
            t.deviceModelIDs = QStringLiteral("0x0101");
            t.payloadType = QStringLiteral("PDF");
            t.fileSource = 1;
            list.insert(t.key, t.toEntry());
        }
        const QJsonObject root{{"partsfinderfiles", list}, {"Last-Modified", "Thu Jan 1 00:00:00 2026 GMT"}};
        bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
        FileLoader::writeBufToFile(LibraryPaths::indexFile(LibraryPaths::Library::PartsFinder), bytes);
    }
};

PartsIndex &partsIndex()
{
    // Built on the first call and kept until the program ends, as the folder is deleted with it.
    // Both benchmarks call it ahead of their loops, which keeps the build out of the times.
    static PartsIndex instance;
    return instance;
}

void BM_PartsIndexParseOnly(benchmark::State &state)
{
    const QByteArray &bytes = partsIndex().bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes).object().size());
}
BENCHMARK(BM_PartsIndexParseOnly)->Unit(benchmark::kMillisecond);

void BM_PartsTreeFromIndex(benchmark::State &state)
{
    // Called for its side effect: the index file must be on disk before the handler is asked to
    // update, since the handler is handed no bytes.
    partsIndex();
    PfFileHandler handler;
    for (auto _ : state) {
        handler.updateCloudModel();
        benchmark::DoNotOptimize(handler.ranges().size());
    }
}
BENCHMARK(BM_PartsTreeFromIndex)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
