// Show files: reading a 1000-fixture show (24 channels, 30 scenes each) against a
// plain read of the same bytes, so the ratio is the reader's own cost; the selection
// table's read, which adds the model lookup over 200 discovered fixtures; and
// building the same show's bytes; the heap a hostile show makes the reader keep;
// linking a show of many models; and linking a long show to a large rig.

#include <benchmark/benchmark.h>

#include <malloc.h>
#ifdef __SANITIZE_ADDRESS__
// The sanitizer runtime's own statistics (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/StandAlone_ShowFile.h"
#include "standalone/StandAlone_ShowLinker.h"
#include "RdmRecordBuilder.h"
#include "utility/DocumentsFolder.h"

namespace {
constexpr int kFixtures = 1000;
constexpr int kChannels = 24;
constexpr int kScenes = 30;

struct Show
{
    QList<StandAlone_Scenes> timing;
    QList<StandAlone_ShowFile::Fixture> fixtures;
};

const Show &show()
{
    static const Show s = [] {
        Show out;
        for (int k = 0; k < kScenes; ++k) {
            StandAlone_Scenes scene;
            scene.duration = 100 + k;
            scene.upFade = scene.downFade = 20;
            out.timing.append(scene);
        }
        for (int f = 0; f < kFixtures; ++f) {
            StandAlone_ShowFile::Fixture fixture;
            fixture.fixtureId = quint16(f + 1);
            fixture.deviceModelId = quint16(0x0A00 + f % 300);
            fixture.label = QStringLiteral("Fixture %1").arg(f);
            fixture.mode = 2;
            fixture.channelCount = kChannels;
            fixture.coarseChannels = {4, 6};
            for (int k = 0; k < kScenes; ++k) {
                QStringList values;
                for (int c = 0; c < kChannels; ++c)
                    values.append(QString::number((f + k + c) % 256));
                fixture.sceneValues.append(values);
            }
            out.fixtures.append(fixture);
        }
        return out;
    }();
    return s;
}

QString showPath()
{
    static const QString path = [] {
        const QString p = DocumentsFolder::showsFolder() + QStringLiteral("/Bench.StandAloneShow");
        StandAlone_ShowFile::write(p, StandAlone_ShowFile::build(QStringLiteral("Bench"), show().timing,
                                                                 show().fixtures),
                                   true);
        return p;
    }();
    return path;
}

void BM_PlainRead(benchmark::State &state)
{
    const QString path = showPath();
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_ShowFileRead(benchmark::State &state)
{
    const QString path = showPath();
    for (auto _ : state) {
        const StandAlone_ShowFile::ReadResult r = StandAlone_ShowFile::read(path);
        if (r.fixtures.size() != kFixtures)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ShowFileRead)->Unit(benchmark::kMillisecond);

void BM_SelectTableReadShow(benchmark::State &state)
{
    showPath();
    RDM_SelectTableModel table(nullptr, nullptr);
    for (int r = 0; r < 200; ++r) {
        RDM_ConfigParameters row = RdmRecordBuilder(0x545200000000LL + r)
                                       .model(QStringLiteral("Beam"))
                                       .modes(1, {QStringLiteral("Basic"), QStringLiteral("Extended")}, {12, 24});
        row.deviceModelId.setRead(quint16(0x0A00 + r));
        row.isMakerFixture = 1;
        table.onNewFixtureParametersReceived(row);
    }
    for (auto _ : state) {
        if (!table.readShowFile(QStringLiteral("Bench")))
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_SelectTableReadShow)->Unit(benchmark::kMillisecond);

void BM_ShowFileBuild(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StandAlone_ShowFile::build(QStringLiteral("Bench"), show().timing, show().fixtures));
}
BENCHMARK(BM_ShowFileBuild)->Unit(benchmark::kMillisecond);
} // namespace

// Hostile shows: the heap a parse keeps, against the file's size. "shared" is a
// well-formed 4 MB file of 255 scenes and about 15 800 one-channel fixtures (every
// fixture shares the scene list); "no channels" is 255 scenes then 0-channel
// fixtures, the shape that once took some 800 x its size, now refused at its first
// fixture.
static double heapInUse()
{
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's allocator replaces malloc's, and its statistics.
    return double(__sanitizer_get_current_allocated_bytes());
#else
    return double(mallinfo2().uordblks);
#endif
}

static void BM_HostileShowHeap(benchmark::State &state)
{
    const bool shared = state.range(0) == 1;
    const auto chunk = [](quint8 type, const QByteArray &payload) {
        QByteArray out;
        out.append(char(type));
        out.append(char((payload.size() >> 8) & 0xFF));
        out.append(char(payload.size() & 0xFF));
        return out + payload;
    };
    QByteArray timing(1, char(255));
    for (int k = 0; k < 255; ++k)
        timing += QByteArray::fromHex("000a0005");
    QByteArray fixture = QByteArray::fromHex("0001000700") + QByteArray(1, char(1)) + QByteArray(1, char(shared ? 1 : 0));
    if (shared)
        fixture += QByteArray(255, char(3));
    const QByteArray oneFixture = chunk(2, fixture);
    QByteArray file = QByteArray::fromHex("89537461 6e64416c 6f6e6553 686f770d 0a1a0a") + chunk(1, timing);
    while (file.size() < (4 << 20))
        file += oneFixture;
    double heldBytes = 0;
    int fixtures = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        const StandAlone_ShowFile::ReadResult read = StandAlone_ShowFile::parse(file);
        heldBytes = heapInUse() - before;
        fixtures = int(read.fixtures.size());
        benchmark::DoNotOptimize(read);
    }
    state.counters["file_MB"] = double(file.size()) / (1 << 20);
    state.counters["held_MB"] = heldBytes / (1 << 20);
    state.counters["held_per_file_byte"] = heldBytes / double(file.size());
    state.counters["fixtures"] = fixtures;
}
BENCHMARK(BM_HostileShowHeap)->ArgName("shared")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// Linking a show of N fixtures, each of a model of its own, to a rig of one fixture:
// the time should grow with N as N does (the fitted complexity says which way).
static void BM_LinkManyModels(benchmark::State &state)
{
    QList<StandAlone_ShowFixture> show(state.range(0));
    for (qsizetype i = 0; i < show.size(); ++i) {
        show[i].deviceModelId = quint16(i + 1);
        show[i].fixtureId = quint16(i + 1);
    }
    RDM_ConfigParameters fixture = RdmRecordBuilder(0x545200000001LL);
    fixture.deviceModelId.setRead(0);
    const QList<RDM_ConfigParameters> rig{fixture};
    for (auto _ : state)
        benchmark::DoNotOptimize(StandAlone_ShowLinker::checkForAutoLink(show, rig));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LinkManyModels)->RangeMultiplier(4)->Range(1024, 65535)->Complexity()->Unit(benchmark::kMillisecond);

// Linking a show of S fixtures to a rig of R rows, every show fixture of a model the rig
// holds (M models, IDs from 1 up in each, none matching the rig's, so both stages run):
// each fixture finds its rig rows by what it matches on, so the time should follow
// S + R, not S x R, also when one model fills both sides.
static void BM_LinkShowToRig(benchmark::State &state)
{
    const qint64 models = state.range(2);
    QList<StandAlone_ShowFixture> show(state.range(0));
    for (qsizetype i = 0; i < show.size(); ++i) {
        show[i].deviceModelId = quint16(0x0A00 + i % models);
        show[i].fixtureId = quint16(i / models + 1);
    }
    QList<RDM_ConfigParameters> rig;
    for (qint64 r = 0; r < state.range(1); ++r) {
        RDM_ConfigParameters fixture = RdmRecordBuilder(0x545200000001LL + r);
        fixture.deviceModelId.setRead(quint16(0x0A00 + r % models));
        fixture.fixtureId.setRead(quint16(65535 - r));
        rig.append(fixture);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(StandAlone_ShowLinker::checkForAutoLink(show, rig));
}
BENCHMARK(BM_LinkShowToRig)
    ->ArgNames({"show", "rig", "models"})
    ->Args({4096, 256, 64})
    ->Args({4096, 4096, 64})
    ->Args({65535, 256, 64})
    ->Args({65535, 4096, 64})
    ->Args({4096, 256, 1})
    ->Args({65535, 4096, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The show is written below a home of its own, never into the user's documents.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
