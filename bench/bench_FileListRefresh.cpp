// The show list and the template list over folders of thousands of files (years of
// shows, a folder copied from another machine), at 2000 and 8000 files:
// - the first refresh, every file new;
// - a refresh after the whole folder went away, every entry dropped;
// - a refresh after every other file went away (the dropped entries spread over the
//   list, not only at its front);
// - a refresh with nothing changed (the ten-second steady state).
// The show list is read again on every list notice, as the page's binding does; the
// "notices" counter is how many list notices one refresh sent. A refresh that grows
// linearly costs about four times as much at 8000 files as at 2000.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "hub/RDM_MetaTypes.h"
#include "standalone/RDM_SelectTableModel.h"
#include "templates/TemplateFileList.h"
#include "utility/DocumentsFolder.h"

namespace {
void fill(const QString &folder, int count, const QString &pattern)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QLatin1Char('/') + pattern.arg(i));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the bench files");
    }
}

QString showsFolder()
{
    return DocumentsFolder::showsFolderPath();
}

// The shows folder holds `count` shows; moved aside while `aside`.
void prepareShows(int count)
{
    QDir(showsFolder()).removeRecursively();
    QDir(showsFolder() + QStringLiteral(".aside")).removeRecursively();
    fill(showsFolder(), count, QStringLiteral("Show %1.StandAloneShow"));
}

struct Reader
{
    int notices = 0;
    qsizetype lastSize = 0;
};

void watch(RDM_SelectTableModel &table, Reader &reader)
{
    QObject::connect(&table, &RDM_SelectTableModel::getListsChanged, &table, [&table, &reader] {
        ++reader.notices;
        reader.lastSize = table.getLists().size();
    });
}

void BM_ShowListFirstRefresh(benchmark::State &state)
{
    prepareShows(int(state.range(0)));
    int notices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<RDM_SelectTableModel>(nullptr, nullptr);
        Reader reader;
        watch(*table, reader);
        state.ResumeTiming();
        table->checkForShowListAndUpdate();
        state.PauseTiming();
        if (reader.lastSize != state.range(0))
            qFatal("the show list did not list every show");
        notices = reader.notices;
        table.reset();
        state.ResumeTiming();
    }
    state.counters["notices"] = notices;
}

void BM_ShowListAllGone(benchmark::State &state)
{
    prepareShows(int(state.range(0)));
    int notices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<RDM_SelectTableModel>(nullptr, nullptr);
        table->checkForShowListAndUpdate();
        Reader reader;
        watch(*table, reader);
        if (!QDir().rename(showsFolder(), showsFolder() + QStringLiteral(".aside")))
            qFatal("cannot move the shows folder aside");
        state.ResumeTiming();
        table->checkForShowListAndUpdate();
        state.PauseTiming();
        if (table->getLists().size() != 0)
            qFatal("the show list kept shows that are gone");
        notices = reader.notices;
        table.reset();
        QDir().rename(showsFolder() + QStringLiteral(".aside"), showsFolder());
        state.ResumeTiming();
    }
    state.counters["notices"] = notices;
}

void BM_ShowListHalfGone(benchmark::State &state)
{
    const int count = int(state.range(0));
    prepareShows(count);
    int notices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<RDM_SelectTableModel>(nullptr, nullptr);
        table->checkForShowListAndUpdate();
        Reader reader;
        watch(*table, reader);
        for (int i = 0; i < count; i += 2)
            QFile::remove(showsFolder() + QStringLiteral("/Show %1.StandAloneShow").arg(i));
        state.ResumeTiming();
        table->checkForShowListAndUpdate();
        state.PauseTiming();
        if (table->getLists().size() != count / 2)
            qFatal("the show list did not follow the folder");
        notices = reader.notices;
        table.reset();
        prepareShows(count);
        state.ResumeTiming();
    }
    state.counters["notices"] = notices;
}

void BM_ShowListUnchanged(benchmark::State &state)
{
    prepareShows(int(state.range(0)));
    RDM_SelectTableModel table(nullptr, nullptr);
    table.checkForShowListAndUpdate();
    Reader reader;
    watch(table, reader);
    for (auto _ : state)
        table.checkForShowListAndUpdate();
    state.counters["notices"] = reader.notices;
}

struct TemplateFolder
{
    QTemporaryDir dir;
    explicit TemplateFolder(int count)
    {
        fill(dir.path(), count, QStringLiteral("Tovrek_Beam_Show %1.json"));
    }
};

void BM_TemplateListFirstRelist(benchmark::State &state)
{
    TemplateFolder folder(int(state.range(0)));
    for (auto _ : state) {
        TemplateFileList list;
        benchmark::DoNotOptimize(list.relist(folder.dir.path()));
        if (list.size() != state.range(0))
            qFatal("the template list did not list every template");
    }
}

void BM_TemplateListAllGone(benchmark::State &state)
{
    TemplateFolder folder(int(state.range(0)));
    QTemporaryDir empty;
    for (auto _ : state) {
        state.PauseTiming();
        TemplateFileList list;
        list.relist(folder.dir.path());
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.relist(empty.path()));
        if (list.size() != 0)
            qFatal("the template list kept templates that are gone");
    }
}

void BM_TemplateListHalfGone(benchmark::State &state)
{
    const int count = int(state.range(0));
    TemplateFolder folder(count);
    TemplateFolder half(0);
    for (int i = 1; i < count; i += 2)
        QFile(half.dir.filePath(QStringLiteral("Tovrek_Beam_Show %1.json").arg(i))).open(QIODevice::WriteOnly);
    for (auto _ : state) {
        state.PauseTiming();
        TemplateFileList list;
        list.relist(folder.dir.path());
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.relist(half.dir.path()));
        if (list.size() != count / 2)
            qFatal("the template list did not follow the folder");
    }
}

BENCHMARK(BM_ShowListFirstRefresh)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowListAllGone)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowListHalfGone)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowListUnchanged)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateListFirstRelist)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateListAllGone)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateListHalfGone)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    // The shows are written below a home of their own, never into the user's documents.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    QCoreApplication app(argc, argv);
    RDM_MetaTypes::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
