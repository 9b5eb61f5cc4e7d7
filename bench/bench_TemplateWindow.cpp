// The template window's reads of its working copy on a template near its size cap:
// every cell the window shows as it opens (each parameter row reads "Support",
// "Apply", "Auto Increment Enable" and "Value", the start address also "OverFlow
// Enable"), the same cells read again as the user scrolls, and one edit followed by
// the cells read again. BM_ParseTemplate is one parse of the file: an open that costs
// about one parse (not one per cell) is what the window should need.
// ORBANIS_BENCH_TEMPLATE_KB changes the working copy's size (default 3900 KiB).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>

#include "templates/RDM_TemplateCreateEdit.h"
#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateParameterTable.h"
#include "utility/DocumentsFolder.h"

namespace BenchTemplateWindow {
const QString kWorkingName = QStringLiteral("TempFile.json");

struct Cell
{
    QString group;
    QString parameter;
    QString attribute;
};

// A parameter object as the default template writes it, under another name.
QJsonObject paddingParameter(int i)
{
    QJsonObject parameter;
    parameter.insert(QStringLiteral("PID"), SettingsTemplateFile::pidText(quint16(0x8000 + i % 0x7fff)));
    parameter.insert(QStringLiteral("Apply"), i % 3 == 0);
    parameter.insert(QStringLiteral("Value"), QString::number(i));
    parameter.insert(QStringLiteral("Auto Increment Enable"), false);
    parameter.insert(QStringLiteral("Support"), true);
    parameter.insert(QStringLiteral("Default"), QStringLiteral("0"));
    return parameter;
}

// The model's default template with every group grown by `perGroup` more parameters.
QJsonObject grownTemplate(int perGroup)
{
    QJsonObject document = SettingsTemplateFile::defaultTemplate(QStringLiteral("Tovrek"), QStringLiteral("Spot"),
                                                                 {QStringLiteral("8200")}, 0, false);
    int n = 0;
    for (const QString &name : SettingsTemplateFile::groupNames()) {
        QJsonObject group = document.value(name).toObject();
        for (int i = 0; i < perGroup; ++i, ++n)
            group.insert(QStringLiteral("Extra Parameter %1").arg(n, 6, 10, QLatin1Char('0')), paddingParameter(n));
        document.insert(name, group);
    }
    return document;
}

struct Rig
{
    QTemporaryDir home;
    QString path;
    qint64 bytes = 0;
    QList<Cell> cells;

    Rig()
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        const qint64 target = (qEnvironmentVariableIsSet("ORBANIS_BENCH_TEMPLATE_KB")
                                   ? qEnvironmentVariableIntValue("ORBANIS_BENCH_TEMPLATE_KB")
                                   : 3900)
                              * 1024;
        // What 100 more parameters per group add, from a trial, then the count that fills the target.
        const qint64 base = QJsonDocument(grownTemplate(0)).toJson(QJsonDocument::Indented).size();
        const qint64 trial = QJsonDocument(grownTemplate(100)).toJson(QJsonDocument::Indented).size();
        const int perGroup = int(std::max<qint64>(0, (target - base) * 100 / (trial - base)));
        path = DocumentsFolder::path() + QLatin1Char('/') + kWorkingName;
        if (!SettingsTemplateFile::write(path, grownTemplate(perGroup)))
            qFatal("cannot write the bench template");
        bytes = QFileInfo(path).size();
        if (bytes > SettingsTemplateFile::kMaxFileBytes)
            qFatal("the bench template is over the size cap");
        // The cells the window's rows read as it opens.
        for (const TemplateParameterTable::Row &row : TemplateParameterTable::rows()) {
            const QString group = QString::fromLatin1(row.group);
            const QString name = QString::fromLatin1(row.name);
            for (const char *attribute : {"Support", "Apply", "Auto Increment Enable", "Value"})
                cells.append({group, name, QString::fromLatin1(attribute)});
            if (row.support == TemplateParameterTable::Support::Always)
                cells.append({group, name, QStringLiteral("OverFlow Enable")});
        }
        cells.append({QStringLiteral("Light"), QStringLiteral("Dimmer Curve"), QStringLiteral("PID")});
    }
};

Rig &rig()
{
    static Rig r;
    return r;
}

void openOn(RDM_TemplateCreateEdit &editor)
{
    editor.setFixtureManufacturerName(QStringLiteral("Tovrek"));
    editor.setFixtureModelName(QStringLiteral("Spot"));
    editor.setFixtureTemplateName(kWorkingName);
}

int readAllCells(const RDM_TemplateCreateEdit &editor)
{
    int available = 0;
    for (const Cell &cell : rig().cells)
        available += editor.getValueFromTemplateJson(cell.group, cell.parameter, cell.attribute)
                     != QVariant(QStringLiteral("N/A"));
    return available;
}

void setCounters(benchmark::State &state)
{
    state.counters["cells"] = double(rig().cells.size());
    state.counters["KiB"] = double(rig().bytes) / 1024.0;
}

void BM_ParseTemplate(benchmark::State &state)
{
    const QString path = rig().path;  // the template written before the clock runs
    for (auto _ : state)
        benchmark::DoNotOptimize(SettingsTemplateFile::read(path));
    setCounters(state);
}
BENCHMARK(BM_ParseTemplate)->Unit(benchmark::kMillisecond);

// A window opened: a new editor (as the view makes one per opening), every cell read.
void BM_TemplateWindowOpen(benchmark::State &state)
{
    for (auto _ : state) {
        RDM_TemplateCreateEdit editor;
        openOn(editor);
        benchmark::DoNotOptimize(readAllCells(editor));
    }
    setCounters(state);
}
BENCHMARK(BM_TemplateWindowOpen)->Unit(benchmark::kMillisecond);

// The open window's cells read again, as scrolling and section toggles do.
void BM_TemplateWindowScroll(benchmark::State &state)
{
    RDM_TemplateCreateEdit editor;
    openOn(editor);
    readAllCells(editor);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAllCells(editor));
    setCounters(state);
}
BENCHMARK(BM_TemplateWindowScroll)->Unit(benchmark::kMillisecond);

// One value changed through the window (the file replaced whole), then every cell
// read again. The value alternates between two texts of one length.
void BM_TemplateWindowEdit(benchmark::State &state)
{
    RDM_TemplateCreateEdit editor;
    openOn(editor);
    readAllCells(editor);
    int n = 0;
    for (auto _ : state) {
        const QString value = (n++ % 2) ? QStringLiteral("12") : QStringLiteral("21");
        if (!editor.updateTemplateJsonFile(QStringLiteral("Patch"), QStringLiteral("Fixture ID"),
                                           QStringLiteral("Value"), value))
            state.SkipWithError("the edit was not kept");
        if (editor.getValueFromTemplateJson(QStringLiteral("Patch"), QStringLiteral("Fixture ID"),
                                            QStringLiteral("Value"))
            != QVariant(value))
            state.SkipWithError("the edit does not read back");
        benchmark::DoNotOptimize(readAllCells(editor));
    }
    setCounters(state);
}
BENCHMARK(BM_TemplateWindowEdit)->Unit(benchmark::kMillisecond);
} // namespace BenchTemplateWindow
