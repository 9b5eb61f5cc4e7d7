// The scene editor view's fader strip for a fixture of 222 raw channels, offscreen,
// over the real configuration hub: from ticking the fixture, the time until every
// fader in sight has its controls, the time until all have them, and the longest
// hold of the window's thread (overall, and after the faders in sight are usable).
// Built in turn by the view's loading queue (queued:1) against every delegate building
// its controls as soon as it is made (queued:0). The strip's delegates outside the
// window are made by the list in the window's idle time in both cases.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

#include "QmlPageHost.h"
#include "hub/RDM_Configuration.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "ScriptedRdmTransport.h"
#include "StandAloneEditorFixtures.h"
#include "main/AppInitializer.h"
#include "utility/WindowsLogger.h"

namespace BenchSceneFaderStrip {
namespace F = StandAloneEditorFixtures;
constexpr int kChannels = 222;
constexpr qint64 kUid = 0x7FF400000301LL;

double msBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Strip
{
    QQmlApplicationEngine engine;
    ScriptedRdmTransport usb;
    ScriptedRdmTransport artnet;
    std::unique_ptr<RDM_Configuration> hub;
    std::unique_ptr<QObject> host;
    QObject *view = nullptr;
    int row = -1;

    bool build()
    {
        for (const QString &folder : AppInitializer::appDataFolders())
            QDir().mkpath(folder);
        WindowsLogger::instance()->initializeLogging(&engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), &engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        engine.addImportPath(QStringLiteral("qrc:/qml"));
        RDM_ConfigurationTimings quiet;
        quiet.poller.pollIntervalMs = 600000;
        quiet.poller.newFixtureWindowMs = 600000;
        hub = std::make_unique<RDM_Configuration>(&usb, &artnet, nullptr, quiet);
        engine.rootContext()->setContextProperty("RDM_ConfigureObj", hub.get());
        engine.rootContext()->setContextProperty("screenDpiX", 1.0);
        engine.rootContext()->setContextProperty("screenDpiY", 1.0);
        QString error;
        host = QmlPageHost::createView(&engine, QStringLiteral("Views/StandAlone/CreateEditShowView.qml"), &error);
        if (!host) {
            qWarning().noquote() << error;
            return false;
        }
        // as in the program, whose engine loads its window: asynchronous parts of
        // the view are built in the window's idle time
        if (auto *window = qobject_cast<QQuickWindow *>(host.get()))
            engine.setIncubationController(window->incubationController());
        QCoreApplication::processEvents();
        view = host->property("view").value<QObject *>();
        if (!view)
            return false;

        RDM_ConfigParameters r = F::fixture(kUid, 0, USB_CABLE, kChannels);
        F::ready(r, 0, 1, 4);
        QList<int> values;
        for (int i = 0; i < kChannels; ++i)
            values << i % 256;
        StandAlone_SceneStore store;
        store[QString::number(kUid)][0].scenes = F::scenes(F::rawChannels(values), 1);
        RDM_SelectTableModel *table = hub->selectTableModel();
        table->setEditorContent({r}, store);
        for (int i = 0; i < kChannels; ++i)
            table->onModifiedListsReceived(QString::number(kUid), i + 1 == kChannels ? "l **End**" : "l",
                                           QStringLiteral("Channel %1").arg(i + 1), 0);
        hub->createTableModel()->onModifiedListsReceived();
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        row = hub->createTableModel()->getRowValueFromList(kUid);
        return row >= 0;
    }
    ~Strip()
    {
        host.reset();
        if (hub)
            hub->selectTableModel()->waitForJobs();
    }
};

struct Faders
{
    int inSight = 0;
    int inSightReady = 0;
    int needing = 0;
    int ready = 0;
};

Faders count(QObject *host)
{
    Faders f;
    auto *window = qobject_cast<QQuickWindow *>(host);
    const QList<QQuickItem *> strips = QmlPageHost::itemsWhere(
        window->contentItem(), [](QQuickItem *i) { return i->objectName() == QLatin1String("faderStrip"); });
    if (strips.isEmpty())
        return f;
    QQuickItem *strip = strips.first();
    const qreal left = strip->property("contentX").toReal();
    const qreal right = left + strip->width();
    const QList<QQuickItem *> faders = QmlPageHost::itemsWhere(strip, [](QQuickItem *i) {
        return i->objectName().startsWith(QLatin1String("fader_"));
    });
    for (QQuickItem *d : faders) {
        if (!d->property("needsControls").toBool())
            continue;
        const bool ready = d->property("loaded").toBool();
        ++f.needing;
        f.ready += ready ? 1 : 0;
        if (d->x() + d->width() > left && d->x() < right) {
            ++f.inSight;
            f.inSightReady += ready ? 1 : 0;
        }
    }
    return f;
}

static void BM_FaderStrip(benchmark::State &state)
{
    const bool queued = state.range(0) != 0;
    Strip s;
    if (!s.build()) {
        state.SkipWithError("the view or the fixture did not come up");
        return;
    }
    s.view->property("faderQueue").value<QObject *>()->setProperty("queued", queued);
    double inSightMs = 0;
    double allMs = 0;
    double longestPassMs = 0;
    double longestPassAfterSightMs = 0;
    for (auto _ : state) {
        // A 1 ms probe on the window's thread: the gap between two of its turns is how
        // long that thread was held. It also fires inside event loops that the tick
        // itself may turn.
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        bool sightDone = false;
        bool allDone = false;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            const double gap = msBetween(last, now);
            longestPassMs = std::max(longestPassMs, gap);
            if (sightDone)
                longestPassAfterSightMs = std::max(longestPassAfterSightMs, gap);
            const Faders f = count(s.host.get());
            if (!sightDone && f.inSight > 0 && f.inSightReady == f.inSight) {
                sightDone = true;
                inSightMs = msBetween(start, now);
            }
            if (!allDone && f.needing == kChannels && f.ready == f.needing) {
                allDone = true;
                allMs = msBetween(start, now);
            }
            // the probe's own walk over the strip is not the strip's stall
            last = std::chrono::steady_clock::now();
        });
        probe.start();
        s.hub->createTableModel()->valueChanged(s.row, 0, true);
        while (!allDone) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            if (msBetween(start, std::chrono::steady_clock::now()) > 300000) {
                state.SkipWithError("the strip did not finish within 300 s");
                return;
            }
        }
        probe.stop();
    }
    state.counters["in_sight_ms"] = inSightMs;
    state.counters["all_ms"] = allMs;
    state.counters["longest_pass_ms"] = longestPassMs;
    state.counters["longest_pass_after_sight_ms"] = longestPassAfterSightMs;
}
BENCHMARK(BM_FaderStrip)->ArgName("queued")->Arg(1)->Arg(0)->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace BenchSceneFaderStrip

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RDM_MetaTypes::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
