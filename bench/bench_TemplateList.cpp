// One check of the template list over a folder of 1000 stored templates (the check
// runs on the GUI thread every ten seconds), against a bare listing of the same
// folder: the ratio is what recognising names and dropping vanished ones costs.
// ORBANIS_BENCH_TEMPLATES changes the number of files.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "templates/TemplateFileList.h"

namespace {
struct TemplateFolder
{
    QTemporaryDir dir;

    TemplateFolder()
    {
        const int count = qEnvironmentVariableIsSet("ORBANIS_BENCH_TEMPLATES")
                              ? qEnvironmentVariableIntValue("ORBANIS_BENCH_TEMPLATES")
                              : 1000;
        for (int i = 0; i < count; ++i) {
            // A model's factory default beside every tenth template, as discovery leaves them.
            const QString name = i % 10 == 0 ? QStringLiteral("Tovrek_Model %1_Factory Default.json").arg(i)
                                             : QStringLiteral("Tovrek_Model %1_Show %2.json").arg(i % 40).arg(i);
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write("{}") != 2)
                qFatal("cannot write the bench templates");
        }
    }
};

TemplateFolder &folder()
{
    static TemplateFolder f;
    return f;
}

void BM_TemplateListCheck(benchmark::State &state)
{
    TemplateFileList list;
    list.relist(folder().dir.path());  // the steady state: every file already listed
    for (auto _ : state)
        benchmark::DoNotOptimize(list.relist(folder().dir.path()));
    state.counters["templates"] = list.size();
}
BENCHMARK(BM_TemplateListCheck)->Unit(benchmark::kMillisecond);

void BM_BareListing(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QDir(folder().dir.path())
                                     .entryList({QStringLiteral("*.json"), QStringLiteral("*.JSON")}, QDir::Files,
                                                QDir::Name | QDir::IgnoreCase));
}
BENCHMARK(BM_BareListing)->Unit(benchmark::kMillisecond);
} // namespace
