// Show files: reading a 1000-fixture show (24 channels, 30 scenes each) against a
// plain read of the same bytes, so the ratio is the reader's own cost; the selection
// table's read, which adds the model lookup over 200 discovered fixtures; and
// building the same show's bytes.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "RDM/Configuration/RDM_SelectTableModel.h"
#include "RDM/Configuration/StandAlone/StandAlone_ShowFile.h"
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
