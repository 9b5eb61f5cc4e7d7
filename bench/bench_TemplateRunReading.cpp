// A template run's reading of a template that holds, beside what the window shows,
// n entries the window does not show (each left out and counted in the run's notes),
// for n from 1,000 to 128,000 (the size cap allows about 170,000 of the smallest).
// The time per entry should stay flat as n grows: the reading is linear in what the
// file holds. BM_ParseOnly is the parse of the same file alone, the floor.

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "templates/RDM_TemplateApply.h"
#include "templates/SettingsTemplateFile.h"

namespace BenchTemplateRunReading {
const QString kFile = QStringLiteral("Tovrek_Spot_Grown.json");

// The model's default template, its start address applied, and n entries more in
// "Patch" (half of them) and in groups of their own (the other half).
QString writeGrown(const QString &folder, int n)
{
    QJsonObject document = SettingsTemplateFile::defaultTemplate(QStringLiteral("Tovrek"), QStringLiteral("Spot"),
                                                                 {}, 0, false);
    QJsonObject patch = document.value(QStringLiteral("Patch")).toObject();
    QJsonObject address = patch.value(QStringLiteral("DMX Start Address")).toObject();
    address.insert(QStringLiteral("Apply"), true);
    address.insert(QStringLiteral("Value"), QStringLiteral("101"));
    patch.insert(QStringLiteral("DMX Start Address"), address);
    const QJsonObject entry{{"Apply", true}, {"Value", "1"}};
    for (int i = 0; i < n / 2; ++i)
        patch.insert(QStringLiteral("X%1").arg(i), entry);
    document.insert(QStringLiteral("Patch"), patch);
    for (int i = n / 2; i < n; ++i)
        document.insert(QStringLiteral("G%1").arg(i), QJsonObject{{"Y", entry}});
    SettingsTemplateFile::writeBytes(folder + QLatin1Char('/') + kFile,
                                     QJsonDocument(document).toJson(QJsonDocument::Compact));
    return kFile;
}
} // namespace BenchTemplateRunReading

static void BM_RunReading(benchmark::State &state)
{
    using namespace BenchTemplateRunReading;
    const int n = int(state.range(0));
    QTemporaryDir folder;
    const QString file = writeGrown(folder.path(), n);
    for (auto _ : state) {
        RDM_TemplateApply run(nullptr, nullptr, {ApplyFixture{USB_CABLE, 0x7FF440000021LL, 0}}, {}, 16,
                              folder.path(), QStringLiteral("Spot"), file);
        benchmark::DoNotOptimize(run.collectApplyAndSupportedParametersByFixtureModel());
        benchmark::DoNotOptimize(run.report().notesText());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_RunReading)->RangeMultiplier(2)->Range(1000, 128000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_ParseOnly(benchmark::State &state)
{
    using namespace BenchTemplateRunReading;
    const int n = int(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.path() + QLatin1Char('/') + writeGrown(folder.path(), n);
    for (auto _ : state)
        benchmark::DoNotOptimize(SettingsTemplateFile::read(path));
    state.SetComplexityN(n);
}
BENCHMARK(BM_ParseOnly)->RangeMultiplier(2)->Range(1000, 128000)->Unit(benchmark::kMillisecond)->Complexity();
