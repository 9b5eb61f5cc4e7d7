#include <QtTest>

#include <memory>
#include <mutex>

#include "communication/ConnectionSettings.h"
#include "hub/RDM_Configuration.h"
#include "hub/RDM_Controller.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/records/SetRDMParameter.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_SetTiming.h"
#include "standalone/StandAlone_Commands.h"
#include "QuietConnectionSettings.h"
#include "SimLinkRig.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"

// The hub going while work is still queued: what the user asked before (the modes
// stand-alone programming restores on leaving, parameter changes) reaches the
// fixtures before the hub is gone, on either link; what nobody waits for any more
// ends at once instead of waiting out the link's time-outs, and nothing goes out
// once the hub is gone.
namespace {
namespace F = StandAloneEditorFixtures;
using Link = SimLinkRig::Link;
constexpr qint64 kFirst = 0x7FF400000031LL;
constexpr int kFixtures = 3;
// The modes the reader read before programming, and the ones programming set.
constexpr quint8 kSavedLostMode = 3;
constexpr quint8 kSavedStandAloneMode = 1;
constexpr quint8 kShowLostMode = 0;
constexpr quint8 kShowStandAloneMode = 2;

RDM_ConfigurationTimings quietWorkers()
{
    RDM_ConfigurationTimings t;
    t.poller.pollIntervalMs = 60000;
    t.poller.newFixtureWindowMs = 60000;
    // Generous: only a hang may end the queued work here, never a loaded machine.
    t.closeWaitMs = 120000;
    return t;
}

SetRDMParameter startAddress(qint64 uid, Fixture_ConnectionType type, quint16 address)
{
    SetRDMParameter request;
    request.pid = RDM_Pid::held(RDM_Pid::DMX_START_ADDRESS);
    request.length = 2;
    request.data[0] = quint8(address >> 8);
    request.data[1] = quint8(address & 0xFF);
    request.addTarget(uid, 0, type);
    return request;
}

// The hub on its own, or inside the RDM page controller that owns it in the program.
struct HubOwner
{
    std::unique_ptr<ConnectionSettings> ownSettings;
    std::unique_ptr<RDM_Controller> controller;
    std::unique_ptr<RDM_Configuration> alone;

    HubOwner(SimLinkRig &rig, bool throughController, const RDM_ConfigurationTimings &timings)
    {
        if (!throughController) {
            alone = std::make_unique<RDM_Configuration>(rig.usb(), rig.artNet(), nullptr, timings);
            return;
        }
        ConnectionSettings *settings = rig.artNetRig ? rig.artNetRig->settings.get() : nullptr;
        if (!settings) {
            ownSettings = QuietConnectionSettings::make();
            settings = ownSettings.get();
        }
        controller = std::make_unique<RDM_Controller>(rig.usb(), rig.artNet(), settings, RDM_ControllerTimings(),
                                                      RDM_DiscoveryTimings(), timings);
    }
    RDM_Configuration *hub() const { return alone ? alone.get() : controller->getRDMConfiguration(); }
    void close()
    {
        alone.reset();
        controller.reset();
    }
};

// kFixtures fixtures in the rig, in the modes programming gave them.
QList<std::shared_ptr<SimStandAloneModel>> programmedFixtures(SimLinkRig &rig)
{
    QList<std::shared_ptr<SimStandAloneModel>> models;
    for (int i = 0; i < kFixtures; ++i) {
        auto model = std::make_shared<SimStandAloneModel>(rig.addFullFixture(kFirst + i, 0, i + 1), 3, 6);
        model->setModes(kShowLostMode, kShowStandAloneMode);
        models.append(model);
    }
    return models;
}

// The hub's selection table knows the fixtures with the modes read before programming,
// which saved them; every fixture is in the scene editor.
bool startProgramming(SimLinkRig &rig, RDM_Configuration &hub)
{
    QList<RDM_ConfigParameters> rows;
    for (int i = 0; i < kFixtures; ++i) {
        RDM_ConfigParameters row = F::fixture(kFirst + i, 0, rig.announcedType(), 6);
        row.dmxLostMode.setRead(kSavedLostMode);
        row.standAloneMode.setRead(kSavedStandAloneMode);
        rows.append(row);
    }
    RDM_SelectTableModel *table = hub.selectTableModel();
    for (const RDM_ConfigParameters &row : std::as_const(rows))
        table->onNewFixtureParametersReceived(row);
    table->standAloneCommands()->saveFixtureStates(rows);
    StandAlone_SceneStore store;
    for (RDM_ConfigParameters &row : rows) {
        F::ready(row, 0, 0, 3);
        store[QString::number(row.devUID.value)][0].scenes = {};
    }
    table->setEditorContent(rows, store);
    return F::settleLanes(*table);
}

bool hasSavedModes(const SimStandAloneModel &model)
{
    const SimStandAloneModel::State s = model.state();
    return s.dmxLostMode == kSavedLostMode && s.standAloneMode == kSavedStandAloneMode && !s.manual;
}

// The requests of the queued work the fixtures of the rig took in so far.
int requestsTaken(SimLinkRig &rig)
{
    static const QList<quint16> pids{RDM_Pid::DMX_START_ADDRESS, RDM_Pid::DMX_LOST_MODE,
                                     RDM_Pid::STAND_ALONE_MODE,  RDM_Pid::MANUAL_MODE,
                                     RDM_Pid::PRESET_PLAYBACK,   RDM_Pid::PRESET_PLAYBACK_LIMIT};
    std::lock_guard<std::recursive_mutex> lock(rig.mutex());
    int taken = 0;
    for (qint64 uid : rig.uids())
        for (quint16 pid : pids)
            taken += rig.find(uid)->requestCount(pid);
    return taken;
}
} // namespace

class TestRDM_ConfigurationClose : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void queuedUserWorkReachesTheFixtures_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("throughController");
        QTest::newRow("cable") << int(Link::Cable) << false;
        QTest::newRow("Art-Net") << int(Link::ArtNet) << false;
        QTest::newRow("cable, page controller") << int(Link::Cable) << true;
        QTest::newRow("Art-Net, page controller") << int(Link::ArtNet) << true;
    }
    // Stand-alone programming is left (the back job restores the saved modes) and three
    // start addresses are changed, then the hub goes at once: every fixture has its
    // saved modes and its new address when the hub is gone, and nothing more is sent
    // to the fixtures afterwards.
    void queuedUserWorkReachesTheFixtures()
    {
        QFETCH(int, link);
        QFETCH(bool, throughController);
        SimLinkRig rig{Link(link)};
        const QList<std::shared_ptr<SimStandAloneModel>> models = programmedFixtures(rig);
        QVERIFY(rig.start());

        HubOwner owner(rig, throughController, quietWorkers());
        RDM_Configuration *hub = owner.hub();
        QVERIFY(startProgramming(rig, *hub));

        hub->setTimingTableModel()->backClicked(false);
        for (int i = 0; i < kFixtures; ++i)
            emit hub->setRDMParameter(startAddress(kFirst + i, rig.announcedType(), quint16(100 + i)));
        owner.close();

        // Read at once: the simulated Art-Net node answers on this thread, so whatever went
        // out after the hub was gone has not reached the fixtures yet.
        const int takenAtClose = requestsTaken(rig);
        for (int i = 0; i < kFixtures; ++i) {
            const SimStandAloneModel::State s = models.at(i)->state();
            QCOMPARE(int(s.dmxLostMode), int(kSavedLostMode));
            QCOMPARE(int(s.standAloneMode), int(kSavedStandAloneMode));
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(int(rig.find(kFirst + i)->device(0).dmxAddress), 100 + i);
        }
        // Requests still on their way to the link would go out now.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(requestsTaken(rig), takenAtClose);
    }

    void windowGoingEndsProgramming_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("backQueued");
        QTest::newRow("cable") << int(Link::Cable) << false;
        QTest::newRow("Art-Net") << int(Link::ArtNet) << false;
        QTest::newRow("cable, way back queued") << int(Link::Cable) << true;
        QTest::newRow("Art-Net, way back queued") << int(Link::ArtNet) << true;
    }
    // The main window goes while a show is programmed, with or without the way back
    // just asked: the process ends right after the window's call, so every fixture has
    // its saved modes back and manual output off when the call returns, the hub still
    // there.
    void windowGoingEndsProgramming()
    {
        QFETCH(int, link);
        QFETCH(bool, backQueued);
        SimLinkRig rig{Link(link)};
        const QList<std::shared_ptr<SimStandAloneModel>> models = programmedFixtures(rig);
        QVERIFY(rig.start());
        HubOwner owner(rig, false, quietWorkers());
        RDM_Configuration *hub = owner.hub();
        QVERIFY(startProgramming(rig, *hub));
        if (backQueued)
            hub->setTimingTableModel()->backClicked(false);
        hub->forceKillApp();
        for (const auto &model : models)
            QVERIFY(hasSavedModes(*model));
        QVERIFY(hub->selectTableModel()->standAloneCommands()->restoreMap().isEmpty());
        owner.close();
    }

    // A fixture that never answers the restore does not hold the window's going beyond
    // the close wait; it stays in the restore map, which the close logs.
    void windowGoingWaitsBounded()
    {
        RDM_ARTNET_Timings netTimings = SimArtNetRig::fastTimings();
        netTimings.firstWaitMs = 600000;
        netTimings.secondWaitMs = 600000;
        netTimings.emptyEntryWaitMs = 600000;
        SimLinkRig rig{Link::ArtNet, SimRig::fastTimings(), netTimings};
        const QList<std::shared_ptr<SimStandAloneModel>> models = programmedFixtures(rig);
        QVERIFY(rig.start());
        RDM_ConfigurationTimings timings = quietWorkers();
        timings.closeWaitMs = 200;
        auto hub = std::make_unique<RDM_Configuration>(rig.usb(), rig.artNet(), nullptr, timings);
        QVERIFY(startProgramming(rig, *hub));
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            rig.find(kFirst)->addFault(SimFault{SimFault::Silent, 0, 0, 0});
        }
        hub->forceKillApp();
        QVERIFY(hub->selectTableModel()->standAloneCommands()->restoreMap().contains({kFirst, 0}));
        hub.reset();
    }

    void identifyGoesOffWithTheHub_data() { queuedUserWorkReachesTheFixtures_data(); }
    // Fixtures identifying when the hub goes stop identifying before it is gone.
    void identifyGoesOffWithTheHub()
    {
        QFETCH(int, link);
        QFETCH(bool, throughController);
        SimLinkRig rig{Link(link)};
        for (int i = 0; i < kFixtures; ++i)
            rig.addFullFixture(kFirst + i, 0, i + 1);
        QVERIFY(rig.start());
        HubOwner owner(rig, throughController, quietWorkers());
        RDM_Configuration *hub = owner.hub();
        hub->onFixtureIdentifyModeChanged(true);
        for (int i = 0; i < kFixtures; ++i) {
            SetRDMParameter on;
            on.pid = RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE);
            on.length = 1;
            on.data[0] = 1;
            on.addTarget(kFirst + i, 0, rig.announcedType());
            emit hub->setRDMParameter(on);
        }
        auto identifying = [&rig] {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            int count = 0;
            for (int i = 0; i < kFixtures; ++i)
                count += rig.find(kFirst + i)->device(0).identify ? 1 : 0;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(identifying(), kFixtures, 60000);
        owner.close();
        QCOMPARE(identifying(), 0);
    }

    void unansweredWorkEndsWithTheHub_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }
    // Changes for a fixture that never answers are queued and the hub goes: the close
    // gives them its own wait, then ends them at once. The link's own waits are long
    // here (ten minutes on Art-Net): a close that waited them out would never end.
    void unansweredWorkEndsWithTheHub()
    {
        QFETCH(int, link);
        RDM_ARTNET_Timings netTimings = SimArtNetRig::fastTimings();
        netTimings.firstWaitMs = 600000;
        netTimings.secondWaitMs = 600000;
        netTimings.emptyEntryWaitMs = 600000;
        SimLinkRig rig{Link(link), SimRig::fastTimings(), netTimings};
        SimRdmResponder &silent = rig.addFullFixture(kFirst, 0, 1);
        QVERIFY(rig.start());
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            silent.addFault(SimFault{SimFault::Silent, 0, 0, 0});
        }
        RDM_ConfigurationTimings timings = quietWorkers();
        timings.closeWaitMs = 200;
        auto hub = std::make_unique<RDM_Configuration>(rig.usb(), rig.artNet(), nullptr, timings);
        QList<SetRDMParameter> reported;
        connect(hub->parameterSetter(), &RDM_ParametersSet::sendModifiedFixture, this,
                [&reported](const ModifiedFixture &record) {
                    reported.append(record.modifiedParameters.value(0));
                }, Qt::DirectConnection);
        for (int i = 0; i < 3; ++i)
            emit hub->setRDMParameter(startAddress(kFirst, rig.announcedType(), quint16(200 + i)));
        // The first change is on the link, waiting for its answer.
        QTRY_VERIFY_WITH_TIMEOUT(requestsTaken(rig) > 0, 60000);
        hub.reset();

        // Each change was reported as not applied, none as applied.
        QCOMPARE(reported.size(), 3);
        for (const SetRDMParameter &cell : std::as_const(reported))
            QCOMPARE(cell.nack, 2);
        const int takenAtClose = requestsTaken(rig);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(requestsTaken(rig), takenAtClose);
    }
};

QTEST_MAIN(TestRDM_ConfigurationClose)
#include "tst_RDM_ConfigurationClose.moc"
