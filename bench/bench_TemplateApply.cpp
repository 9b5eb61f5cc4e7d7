// A five-parameter settings template written into 100 fixtures per link with the
// product's waits. The cable's exchanges are paced (a gap after the request and one
// after the reply), so its floor is exchanges x 2 x exchangeGapMs; Art-Net's floor is
// exchanges x the bare GET round trip measured on the same rig. The ratio counters are
// the run's wall time over those floors (1.0: the applier adds nothing of its own).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <mutex>

#include "templates/RDM_TemplateApply.h"
#include "templates/SettingsTemplateFile.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_USB_Timings.h"
#include "SimLinkRig.h"

namespace BenchTemplateApply {
constexpr int kFixtures = 100;
constexpr qint64 kFirst = 0x7FF440001000LL;
constexpr quint16 kPids[] = {RDM_Pid::FIXTURE_ID, RDM_Pid::DMX_START_ADDRESS, RDM_Pid::PAN_INVERT,
                             RDM_Pid::DISPLAY_LEVEL, RDM_Pid::DEVICE_LABEL};

QString writeTemplate(const QString &folder)
{
    QJsonObject doc = SettingsTemplateFile::defaultTemplate(QStringLiteral("Tovrek"), QStringLiteral("Spot"), {}, 0,
                                                            false);
    const QList<std::tuple<const char *, const char *, const char *>> entries = {
        {"Patch", "Fixture ID", "12"},
        {"Patch", "DMX Start Address", "33"},
        {"Patch", "Pan Invert", "1"},
        {"Display", "Display Level", "80"},
        {"Patch", "Fixture Label", "Bench"}};
    for (const auto &[g, n, v] : entries) {
        QJsonObject group = doc.value(QLatin1String(g)).toObject();
        QJsonObject p = group.value(QLatin1String(n)).toObject();
        p.insert(QStringLiteral("Apply"), true);
        p.insert(QStringLiteral("Support"), true);
        p.insert(QStringLiteral("Value"), QLatin1String(v));
        group.insert(QLatin1String(n), p);
        doc.insert(QLatin1String(g), group);
    }
    SettingsTemplateFile::write(folder + QStringLiteral("/Tovrek_Spot_Bench.json"), doc);
    return QStringLiteral("Tovrek_Spot_Bench.json");
}

// Runs `work` on a pool thread while this thread keeps the event loop going (the
// Art-Net node and the transport's receive path live here).
template <typename F>
auto whileLooping(F work)
{
    auto future = QtConcurrent::run(work);
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return future.result();
}
} // namespace BenchTemplateApply

static void BM_TemplateApply(benchmark::State &state)
{
    using namespace BenchTemplateApply;
    const auto link = SimLinkRig::Link(state.range(0));
    RDM_MetaTypes::registerAll();
    QTemporaryDir folder;
    const QString file = writeTemplate(folder.path());
    for (auto _ : state) {
        state.PauseTiming();
        SimLinkRig rig(link, RDM_USB_Timings{}, RDM_ARTNET_Timings{});
        QList<ApplyFixture> fixtures;
        for (int i = 0; i < kFixtures; ++i) {
            rig.addFullFixture(kFirst + i, 0, i + 1);
            fixtures.append(ApplyFixture{rig.announcedType(), kFirst + i, 0});
        }
        if (!rig.start()) {
            state.SkipWithError("simulated link did not start");
            return;
        }
        // The bare round trip of this rig (Art-Net's floor).
        RDM_Communication *transport = link == SimLinkRig::Link::Cable ? rig.usb() : rig.artNet();
        const double bareMs = whileLooping([transport] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 20; ++i) {
                RDM_Packet p;
                p.prepare(kFirst + i, RDM_Packet::GET_COMMAND, RDM_Pid::held(RDM_Pid::DEVICE_INFO), 0, nullptr, 0);
                transport->send_And_Receive_RDM_Message(p);
            }
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 20;
        });
        RDM_TemplateApply run(rig.usb(), rig.artNet(), fixtures, {}, 16, folder.path(), QStringLiteral("Spot"), file);
        bool done = false;
        bool ok = false;
        QObject::connect(&run, &RDM_TemplateApply::sendSettingsTemplateCompleted, &run,
                         [&done, &ok](bool result) {
                             ok = result;
                             done = true;
                         },
                         Qt::DirectConnection);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        run.startThread();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        run.stopThread();
        int exchanges = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            for (int i = 0; i < kFixtures; ++i)
                for (quint16 pid : kPids)
                    exchanges += rig.find(kFirst + i)->requestCount(pid);
        }
        const double floorMs = link == SimLinkRig::Link::Cable ? exchanges * 2.0 * RDM_USB_Timings{}.exchangeGapMs
                                                               : exchanges * bareMs;
        state.counters["ok"] = ok ? 1 : 0;
        state.counters["exchanges"] = exchanges;
        state.counters["wall_ms"] = wallMs;
        state.counters["bare_round_trip_ms"] = bareMs;
        state.counters["ratio"] = floorMs > 0 ? wallMs / floorMs : 0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TemplateApply)->Arg(int(SimLinkRig::Link::Cable))->Arg(int(SimLinkRig::Link::ArtNet))->Iterations(1)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
