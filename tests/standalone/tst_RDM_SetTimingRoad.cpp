#include <QtTest>

#include <mutex>

#include <atomic>
#include <optional>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
#include "standalone/RDM_SetTiming.h"
#include "standalone/StandAlone_Commands.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"

// Play, preview, show and back over both links at once, one raw fixture on the cable
// and one on Art-Net, through the selection table's job queue and stand-alone commands
// as the hub wires them: what each simulated fixture ends up doing.
namespace {
namespace F = StandAloneEditorFixtures;
constexpr qint64 kCable = 0x7FF400000021LL;
constexpr qint64 kNet = 0x7FF400000022LL;
constexpr qint64 kTwin = 0x7FF400000023LL; // the maker's, beside another on its link
constexpr quint16 kDmxLostMode = 0x810C;
constexpr quint16 kStandAloneMode = 0x8101;

// scene 1, full level, fades 5.0 s, wait 5.0 s (F::scenes' timing)
const QByteArray kScene1 = QByteArray::fromHex("0001ff003200320032");
const QByteArray kScene2 = QByteArray::fromHex("0002ff003200320032");
const QByteArray kEnd(9, '\0');
} // namespace

class TestRDM_SetTimingRoad : public QObject
{
    Q_OBJECT

    struct Road
    {
        SimLinkRig rig{SimLinkRig::Link::Both};
        std::unique_ptr<SimStandAloneModel> cable;
        std::unique_ptr<SimStandAloneModel> net;
        SimRdmResponder *cableFixture = nullptr;
        SimRdmResponder *netFixture = nullptr;
        std::unique_ptr<RDM_SelectTableModel> table;
        std::unique_ptr<RDM_CreateTableModel> editor;
        std::unique_ptr<RDM_SetTiming> timing;
        // The RDM page's parameter setter, beside the show as in the program.
        std::unique_ptr<RDM_ParametersSet> setter;

        // The sub-device of the cable's fixture that is programmed (0: its root device).
        ushort cableSub = 0;
        // With a link set before build: a third fixture of the same maker on that link
        // (Individual, Hold Last State), the editor's last.
        std::optional<SimLinkRig::Link> twinOn;
        std::unique_ptr<SimStandAloneModel> twin;
        SimRdmResponder *twinFixture = nullptr;
        // False: the table lists the third fixture, but the user never took it into
        // the editor.
        bool twinInEditor = true;

        // The modes each fixture had before programming: cable (Full Output,
        // Individual), Art-Net (Hold Last State, Sync Host). With a sub-device programmed
        // on the cable, that sub-device keeps its modes apart from its root, which holds
        // Hold Last State and Individual and is no part of the show.
        bool build(StandAlone_ShowTimings timings = {}, ushort cableSubDevice = 0)
        {
            cableSub = cableSubDevice;
            cableFixture = &rig.addFullFixtureOn(SimLinkRig::Link::Cable, kCable, cableSub, 1);
            cable = std::make_unique<SimStandAloneModel>(*cableFixture, 5, 3);
            netFixture = &rig.addFullFixtureOn(SimLinkRig::Link::ArtNet, kNet, 0, 2);
            net = std::make_unique<SimStandAloneModel>(*netFixture, 5, 3);
            if (cableSub != 0)
                cable->setModes(1, 0);
            cable->setModes(3, 0, cableSub);
            net->setModes(1, 1);
            if (twinOn) {
                twinFixture = &rig.addFullFixtureOn(*twinOn, kTwin, 0, 3);
                twin = std::make_unique<SimStandAloneModel>(*twinFixture, 5, 3);
                twin->setModes(1, 0);
            }
            if (!rig.start())
                return false;
            table = std::make_unique<RDM_SelectTableModel>(rig.usb(), rig.artNet());
            editor = std::make_unique<RDM_CreateTableModel>(table.get());
            QObject::connect(table.get(), &RDM_SelectTableModel::emitExistingFixtureRemoved, editor.get(),
                             &RDM_CreateTableModel::onExistingFixtureDisconnected, Qt::DirectConnection);
            QList<RDM_ConfigParameters> rows{F::fixture(kCable, cableSub, USB_CABLE, 3),
                                             F::fixture(kNet, 0, SimLinkRig::typeOf(SimLinkRig::Link::ArtNet), 3)};
            rows[0].dmxLostMode.setRead(3);
            rows[0].standAloneMode.setRead(0);
            rows[1].dmxLostMode.setRead(1);
            rows[1].standAloneMode.setRead(1);
            if (twinOn) {
                rows.append(F::fixture(kTwin, 0, SimLinkRig::typeOf(*twinOn), 3));
                rows[2].dmxLostMode.setRead(1);
                rows[2].standAloneMode.setRead(0);
            }
            for (const RDM_ConfigParameters &r : std::as_const(rows))
                table->onNewFixtureParametersReceived(r);
            if (twinOn && !twinInEditor)
                rows.removeLast();
            table->standAloneCommands()->saveFixtureStates(rows);
            StandAlone_SceneStore store;
            for (RDM_ConfigParameters &r : rows) {
                F::ready(r, 0, 3, 5);
                store[QString::number(r.devUID.value)][r.subDevice].scenes = F::scenes(F::rawChannels({1, 2, 3}), 3);
            }
            table->setEditorContent(rows, store);
            editor->onNewFixtureParametersReceived();

            // As the hub wires it.
            StandAlone_EditorSeam seam;
            RDM_SelectTableModel *t = table.get();
            seam.editorFixtures = [t] { return t->editorFixtures(); };
            seam.sceneStore = [t] { return t->sceneStore(); };
            seam.listedFixtures = [t] { return t->listedFixtures(); };
            seam.withEditor = [t](const StandAlone_EditorSeam::EditorEdit &fn) { t->withEditor(fn); };
            seam.runJob = [t](std::function<void()> job) { t->runJob(std::move(job)); };
            seam.runLiveJob = [t](std::function<void()> job) { t->runLiveJob(std::move(job)); };
            seam.commands = t->standAloneCommands();
            timing = std::make_unique<RDM_SetTiming>(t, seam, timings);
            timing->setSceneEditor(editor.get());
            timing->setTransports(rig.usb(), rig.artNet());
            setter = std::make_unique<RDM_ParametersSet>(rig.usb(), rig.artNet());
            timing->refreshScene();
            return timing->rowCount() == 3;
        }
        ~Road()
        {
            if (table)
                table->waitForJobs();
            timing.reset();
            editor.reset();
            table.reset();
        }
        // The page's failure messages and disconnect texts ("disconnect Open"), in order.
        void recordShowMessages(QObject *receiver, QList<QString> &order)
        {
            QObject::connect(editor.get(), &RDM_CreateTableModel::emitFailedMessage, receiver,
                             [&order](const QString &text) { order.append(text); });
            QObject::connect(editor.get(), &RDM_CreateTableModel::emitDisconnectMessage, receiver,
                             [&order](const QString &text) { order.append(QStringLiteral("disconnect ") + text); });
        }
        // The fixture on that link answers every request for the parameter with a NACK
        // (data out of range).
        void refuse(SimLinkRig::Link link, quint16 pid)
        {
            std::lock_guard<std::recursive_mutex> lock(rig.busOf(link).mutex());
            (link == SimLinkRig::Link::Cable ? cableFixture : netFixture)
                ->addFault(SimFault{SimFault::Nack, pid, 0x0006, 0});
        }
        // Both fixtures refuse every request for `pid` (NACK), or both are gone.
        void failBoth(bool gone, quint16 pid)
        {
            for (SimLinkRig::Link link : {SimLinkRig::Link::Cable, SimLinkRig::Link::ArtNet}) {
                if (!gone) {
                    refuse(link, pid);
                    continue;
                }
                std::lock_guard<std::recursive_mutex> lock(rig.busOf(link).mutex());
                rig.busOf(link).remove(link == SimLinkRig::Link::Cable ? kCable : kNet);
            }
        }
        // From now on the fixture answers ACK to a SET of `pid` and keeps what it holds.
        void ignore(SimLinkRig::Link link, quint16 pid)
        {
            std::lock_guard<std::recursive_mutex> lock(rig.busOf(link).mutex());
            SimFixtureModels::makeIgnoring(*(link == SimLinkRig::Link::Cable ? cableFixture : netFixture), pid);
        }
        // One fault of the cable's fixture for `pid`: 0 refused (NACK), 1 ACK and kept,
        // 2 no answer, 3 unplugged (nothing answers, the table still lists it).
        void fault(int kind, quint16 pid)
        {
            if (kind == 0)
                return refuse(SimLinkRig::Link::Cable, pid);
            if (kind == 1)
                return ignore(SimLinkRig::Link::Cable, pid);
            std::lock_guard<std::recursive_mutex> lock(rig.busOf(SimLinkRig::Link::Cable).mutex());
            if (kind == 2)
                cableFixture->addFault(SimFault{SimFault::Silent, pid, 0, 0});
            else
                rig.busOf(SimLinkRig::Link::Cable).remove(kCable);
        }
        // Sets the cable fixture's manual output flag, on the job queue.
        bool setCableManual(bool on)
        {
            StandAlone_Commands *c = table->standAloneCommands();
            const ushort sub = cableSub;
            table->runJob([c, on, sub] {
                uchar flag = on ? 1 : 0;
                c->setManualMode(kCable, 1, &flag, sub);
            });
            return settle() && cable->state().manual == on;
        }
        // The editor's failure messages that begin with `start`, as the page hears them.
        static QStringList startingWith(const QList<QString> &messages, const QString &start)
        {
            QStringList out;
            for (const QString &m : messages) {
                if (m.startsWith(start))
                    out.append(m);
            }
            return out;
        }
        // Leaves the view by the way back; the selection page's failure messages on the way,
        // or nothing when the way back did not end.
        std::optional<QStringList> leave()
        {
            QStringList messages;
            QObject scope;
            QObject::connect(table.get(), &RDM_SelectTableModel::emitCreateEditFailedMessage, &scope,
                             [&messages](const QString &text) { messages.append(text); });
            QSignalSpy back(timing.get(), &RDM_SetTiming::gotoSelectPG);
            timing->backClicked(false);
            if (!QTest::qWaitFor([&back] { return back.size() == 1; }, 60000))
                return std::nullopt;
            return messages;
        }
        // Waits for every job queued so far while the event loop runs.
        bool settle() { return F::settleLanes(*table); }
        // Builds the road and starts the preview: scene 1 plays on both links (Art-Net
        // datagrams leave from the socket's thread, so they arrive a little later).
        bool startPreview()
        {
            if (!build() || !settle())
                return false;
            timing->playAll(false);
            return settle()
                   && QTest::qWaitFor([this] { return timing->timerStatus() && net->state().playback == kScene1; },
                                      30000);
        }
        // The values one fixture's mode took, in order.
        static QList<int> setsOf(const SimStandAloneModel &model, quint16 pid)
        {
            QList<int> out;
            for (const SimStandAloneModel::Command &c : model.state().log) {
                if (c.pid == pid && c.commandClass == 0x30 && c.data.size() == 1)
                    out.append(quint8(c.data.at(0)));
            }
            return out;
        }
    };

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    // The preview plays on both links; Previous steps back; stopping ends playback on
    // both and gives them their live values again.
    void previewOnBothLinks()
    {
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        road.timing->playAll(false);
        QVERIFY(road.settle());
        QTRY_VERIFY(road.timing->timerStatus());
        // Art-Net datagrams leave from the socket's thread: they arrive a little later.
        QTRY_COMPARE(road.net->state().playback, kScene1);
        for (const SimStandAloneModel *m : {road.cable.get(), road.net.get()}) {
            const SimStandAloneModel::State s = m->state();
            QCOMPARE(s.playback, kScene1);
            QVERIFY(!s.manual);
            QCOMPARE(s.dmxLostMode, uint8_t(0)); // Stand-Alone
            QCOMPARE(s.standAloneMode, uint8_t(2)); // Sync Client
        }
        QTRY_VERIFY(road.timing->data(road.timing->index(0, 0), RDM_SetTiming::LoaderRole).toBool());

        road.timing->previewScenes();
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kScene2);
        road.timing->goToPreviousPreview();
        QVERIFY(road.settle());
        QCOMPARE(road.cable->state().playback, kScene1);
        QTRY_COMPARE(road.net->state().playback, kScene1);

        road.timing->stopAll();
        QVERIFY(road.settle());
        QVERIFY(road.settle()); // the live sends the stop queued
        QTRY_VERIFY(!road.timing->timerStatus());
        QTRY_COMPARE(road.net->state().playback, kEnd);
        for (const SimStandAloneModel *m : {road.cable.get(), road.net.get()}) {
            QCOMPARE(m->state().playback, kEnd);
            QCOMPARE(m->shownOutput(), QByteArray::fromHex("010203"));
        }
        QCOMPARE(int(road.table->editorFixtures().first().presetNumber), 0);
        QTRY_VERIFY(!road.timing->data(road.timing->index(0, 0), RDM_SetTiming::LoaderRole).toBool());
    }

    // The scene's Duration runs out just after Stop was pressed, before the stop reached
    // the fixtures: the page shows the preview stopped at once, and the step asked for
    // then plays nothing, so the fixtures end the preview on their live values.
    void aStepAskedAfterStopPlaysNothing()
    {
        Road road;
        QVERIFY(road.startPreview());
        road.timing->stopAll();
        QVERIFY(!road.timing->timerStatus());
        road.timing->previewScenes();
        QVERIFY(road.settle());
        QVERIFY(road.settle()); // the live sends the stop queued
        QCOMPARE(road.cable->state().playback, kEnd);
        QCOMPARE(road.cable->shownOutput(), QByteArray::fromHex("010203"));
        QTRY_COMPARE(road.net->state().playback, kEnd);
        QCOMPARE(int(road.table->editorFixtures().first().presetNumber), 0);
    }

    // The show runs stand-alone in both fixtures with the Art-Net fixture as host, and
    // stops with Blackout as what they do without a controller. A module (sub-device)
    // of a fixture plays and stops on its own: the stop reaches that module, not the
    // root device, which is no part of the show and keeps its mode.
    void showStartAndStop_data()
    {
        QTest::addColumn<ushort>("cableSub");
        QTest::newRow("root devices") << ushort(0);
        QTest::newRow("sub-device on the cable") << ushort(1);
    }
    void showStartAndStop()
    {
        QFETCH(ushort, cableSub);
        Road road;
        QVERIFY(road.build({}, cableSub));
        QSignalSpy failed(road.editor.get(), &RDM_CreateTableModel::emitFailedMessage);
        QSignalSpy disconnect(road.editor.get(), &RDM_CreateTableModel::emitDisconnectMessage);
        road.timing->startShow();
        QVERIFY(road.settle());
        QVERIFY(road.timing->showRunning());
        QTRY_COMPARE(disconnect.size(), 1);
        QCOMPARE(disconnect.first().first().toString(), QStringLiteral("Open"));
        // Only the Art-Net fixture takes a universe, through its node.
        QCOMPARE(road.rig.node->receivedCount(RDM_ARTNET_Communication::kOpAddress), 1);
        for (const SimStandAloneModel *m : {road.cable.get(), road.net.get()}) {
            const SimStandAloneModel::State s = m->state();
            QCOMPARE(s.presets.size(), 3);
            QCOMPARE(int(s.available), 3);
            QCOMPARE(s.playback, QByteArray::fromHex("ffffff"));
            QVERIFY(!s.manual);
        }
        QCOMPARE(road.cable->state().dmxLostModeOf(cableSub), uint8_t(0));
        QCOMPARE(road.net->state().dmxLostMode, uint8_t(0));
        // The host: the Art-Net fixture, unless a module (sub-device) comes first.
        QCOMPARE(road.net->state().standAloneMode, uint8_t(cableSub != 0 ? 2 : 1)); // Sync Host 1, Client 2
        QCOMPARE(road.cable->state().standAloneModeOf(cableSub), uint8_t(cableSub != 0 ? 1 : 2));

        road.timing->stopShow();
        QVERIFY(road.settle());
        QVERIFY(!road.timing->showRunning());
        QCOMPARE(road.cable->state().dmxLostModeOf(cableSub), uint8_t(2));
        QCOMPARE(road.net->state().dmxLostMode, uint8_t(2));
        if (cableSub != 0)
            QCOMPARE(road.cable->state().dmxLostMode, uint8_t(1)); // the root as it was
        QVERIFY(road.settle());
        QCOMPARE(failed.size(), 0);
    }

    // The show or the preview starts after the live values asked for before it (a fader
    // just moved, the scene reset of the preview's stop that RUN SHOW asks for): sent
    // after the start, they would turn live output on again and the fixture would show
    // them instead of playing, while the page says it plays.
    void startFollowsTheLiveValuesBeforeIt_data()
    {
        QTest::addColumn<bool>("show"); // RUN SHOW, else PREVIEW SCENES
        QTest::addColumn<bool>("previewing");
        QTest::newRow("run show after a value set") << true << false;
        QTest::newRow("run show while previewing") << true << true;
        QTest::newRow("preview after a value set") << false << false;
    }
    void startFollowsTheLiveValuesBeforeIt()
    {
        QFETCH(bool, show);
        QFETCH(bool, previewing);
        QList<QString> order; // outlives the road, whose editor reports into it
        Road road;
        QVERIFY(previewing ? road.startPreview() : road.build());
        QVERIFY(road.settle());
        road.recordShowMessages(this, order);
        // The live lane is held, so that what waits on it goes out only when released.
        QSemaphore released;
        const auto letGo = qScopeGuard([&released] { released.release(); });
        road.table->runLiveJob([&released] { released.tryAcquire(1, 120000); });
        if (previewing)
            road.timing->stopAll(); // as RUN SHOW does it
        else
            road.editor->sendValue(0);
        if (show)
            road.timing->startShow();
        else
            road.timing->playAll(false);
        // Whatever the start queued on the job lane by now has run.
        std::atomic<bool> probed{false};
        road.table->runJob([&probed] { probed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(probed.load(), 60000);
        released.release();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(!road.cable->state().manual);
        QTRY_VERIFY(!road.net->state().manual);
        if (show) {
            QVERIFY(road.timing->showRunning());
            QCOMPARE(road.cable->state().playback, QByteArray::fromHex("ffffff"));
        } else {
            QVERIFY(road.timing->timerStatus());
            QCOMPARE(road.cable->state().playback, kScene1);
        }
        // Nothing is named: every fixture took every step.
        const QStringList failures = QStringList(order).filter(QRegularExpression(QStringLiteral("^(?!disconnect )")));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral(" | "))));
    }

    // STOP SHOW pressed right after RUN SHOW stops the show it started: the stop goes
    // out after the start, whatever waits before the start.
    void stopRightAfterRunStopsTheShow()
    {
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        road.editor->sendValue(0); // live values still going out when RUN SHOW comes
        road.timing->startShow();
        road.timing->stopShow();
        QVERIFY(road.settle());
        QVERIFY(!road.timing->showRunning());
        QCOMPARE(road.cable->state().dmxLostMode, uint8_t(2)); // Blackout
        QCOMPARE(road.net->state().dmxLostMode, uint8_t(2));
    }

    // PREVIEW pressed while the start of an earlier one is still on its way (its capture
    // holds it): the page shows the preview on at once, so the click is a STOP, not a
    // second start; a start asked for again meanwhile is dropped, so every fixture is
    // started, and its scenes captured, once.
    void secondPreviewWhileStartingStartsOnce()
    {
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        const qsizetype manualBefore = Road::setsOf(*road.cable, RDM_Pid::MANUAL_MODE).size();
        const auto captures = [&road] {
            int n = 0;
            for (const SimStandAloneModel::Command &c : road.cable->state().log)
                n += c.pid == RDM_Pid::CAPTURE_PRESET && c.commandClass == 0x30 ? 1 : 0;
            return n;
        };
        const int capturesBefore = captures();
        // The job lane is held, as by a capture that takes its time.
        QSemaphore released;
        const auto letGo = qScopeGuard([&released] { released.release(); });
        road.table->runJob([&released] { released.tryAcquire(1, 120000); });
        road.timing->playAll(true);
        QVERIFY(road.timing->timerStatus());
        road.timing->playAll(true);
        released.release();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(road.timing->timerStatus());
        QTRY_COMPARE(road.net->state().playback, kScene1);
        QCOMPARE(road.cable->state().playback, kScene1);
        // One manual output off for the one start.
        QCOMPARE(Road::setsOf(*road.cable, RDM_Pid::MANUAL_MODE).mid(manualBefore), QList<int>{0});
        // Each of the three scenes captured once.
        QCOMPARE(captures() - capturesBefore, 3);
    }

    // STOP pressed right after PREVIEW, while the start still waits on the job lane:
    // the stop reaches the fixtures after the start it stops, so they end on their live
    // values, as the page shows, and no step of the stopped preview goes out.
    void stopRightAfterPreviewStopsIt()
    {
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        QSemaphore released;
        const auto letGo = qScopeGuard([&released] { released.release(); });
        road.table->runJob([&released] { released.tryAcquire(1, 120000); });
        road.timing->playAll(false);
        road.timing->stopAll();
        QVERIFY(!road.timing->timerStatus());
        released.release();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(!road.timing->timerStatus());
        for (const SimStandAloneModel *m : {road.cable.get(), road.net.get()}) {
            QTRY_COMPARE(m->state().playback, kEnd);
            QVERIFY(m->state().manual);
            QCOMPARE(m->shownOutput(), QByteArray::fromHex("010203"));
        }
        // The stopped preview's scene was never played.
        for (const SimStandAloneModel::Command &c : road.cable->state().log)
            QVERIFY(c.data != kScene1);
        QTRY_VERIFY(!road.timing->data(road.timing->index(0, 0), RDM_SetTiming::LoaderRole).toBool());
    }

    // PREVIEW with no scene stored has nothing to play: the preview is not shown on and
    // the fixtures keep their live output instead of going dark behind it. STOP with
    // nothing running leaves them on their live values too, with nothing named.
    void previewWithoutScenesAndStopWithNothingRunning_data()
    {
        QTest::addColumn<bool>("preview"); // PREVIEW with no scene, else STOP alone
        QTest::newRow("preview without scenes") << true;
        QTest::newRow("stop with nothing running") << false;
    }
    void previewWithoutScenesAndStopWithNothingRunning()
    {
        QFETCH(bool, preview);
        QList<QString> order;
        Road road;
        QVERIFY(road.build());
        if (preview) {
            road.table->withEditor([](QList<RDM_ConfigParameters> &, StandAlone_SceneStore &store) {
                for (auto &subs : store) {
                    for (StandAlone_SceneStoreEntry &entry : subs)
                        entry.scenes.clear();
                }
            });
            road.timing->refreshScene();
            QCOMPARE(road.timing->rowCount(), 0);
        }
        QVERIFY(road.settle());
        road.recordShowMessages(this, order);
        QVERIFY(road.setCableManual(true)); // live output on, as the editor leaves it
        if (preview)
            road.timing->playAll(true);
        else
            road.timing->stopAll();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(!road.timing->timerStatus());
        QVERIFY(road.cable->state().manual);
        if (!preview)
            QTRY_VERIFY(road.net->state().manual);
        QVERIFY2(order.isEmpty(), qPrintable(order.join(QStringLiteral(" | "))));
    }

    // A fixture taken out of the editor while the preview plays: the preview goes on in
    // the other, and the stop ends it in both. The one taken out is back on its own
    // output at once (its playback ended, no manual output), not only once the preview
    // is stopped, and nothing after turns the editor's output on in it again.
    void fixtureLeavingDuringAPreview()
    {
        Road road;
        QVERIFY(road.startPreview());
        road.table->uncheckCombo(1, 0, false); // the Art-Net fixture leaves the editor
        QCOMPARE(road.table->editorFixtures().size(), 1);
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kEnd);
        QVERIFY(!road.net->state().manual);
        QCOMPARE(road.cable->state().playback, kScene1);
        road.timing->previewScenes();
        QVERIFY(road.settle());
        QCOMPARE(road.cable->state().playback, kScene2);
        road.timing->stopAll();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(!road.timing->timerStatus());
        QCOMPARE(road.cable->state().playback, kEnd);
        QVERIFY(road.cable->state().manual);
        // The stop reaches the fixture that left too (a step of the preview may have
        // reached it since), and gives live values only to the editor's fixtures.
        QTRY_COMPARE(road.net->state().playback, kEnd);
        QVERIFY(!road.net->state().manual);
        QVERIFY(road.net->shownOutput().isEmpty());
    }

    // A fixture taken out of the editor during a preview, on a link where another
    // fixture of its maker still previews: the later steps, which reach that link's
    // fixtures by the maker's broadcast, do not play in it again; it stays on its own
    // output while the others step on, after the stop, and in the next preview.
    void fixtureLeavingBesideOneOfItsMakerStaysOut_data()
    {
        QTest::addColumn<bool>("onArtNet");
        QTest::newRow("cable") << false;
        QTest::newRow("Art-Net") << true;
    }
    void fixtureLeavingBesideOneOfItsMakerStaysOut()
    {
        QFETCH(bool, onArtNet);
        Road road;
        road.twinOn = onArtNet ? SimLinkRig::Link::ArtNet : SimLinkRig::Link::Cable;
        QVERIFY(road.startPreview());
        QTRY_COMPARE(road.twin->state().playback, kScene1);
        road.table->uncheckCombo(2, 0, false); // the third fixture leaves the editor
        QCOMPARE(road.table->editorFixtures().size(), 2);
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QTRY_COMPARE(road.twin->state().playback, kEnd);
        const qsizetype seen = road.twin->state().log.size();
        const auto playedSince = [&road, seen] {
            QList<QByteArray> out;
            for (const SimStandAloneModel::Command &c : road.twin->state().log.mid(seen)) {
                if (c.pid == RDM_Pid::PRESET_PLAYBACK && c.commandClass == 0x30)
                    out.append(c.data);
            }
            return out;
        };
        road.timing->previewScenes();
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kScene2);
        QCOMPARE(road.cable->state().playback, kScene2);
        road.timing->goToPreviousPreview();
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kScene1);
        QCOMPARE(road.cable->state().playback, kScene1);
        // What reached the others reached it then, had it been sent its way.
        QCOMPARE(playedSince(), QList<QByteArray>());
        QCOMPARE(road.twin->state().playback, kEnd);
        road.timing->stopAll();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kEnd);
        QCOMPARE(road.cable->state().playback, kEnd);
        QCOMPARE(road.twin->state().playback, kEnd);
        QVERIFY(!road.twin->state().manual);
        // Nor does the next preview reach it.
        road.timing->playAll(false);
        QVERIFY(road.settle());
        QTRY_VERIFY(road.timing->timerStatus());
        QTRY_COMPARE(road.net->state().playback, kScene1);
        QCOMPARE(road.cable->state().playback, kScene1);
        QCOMPARE(playedSince(), QList<QByteArray>{kEnd});
        QCOMPARE(road.twin->state().playback, kEnd);
    }

    // A fixture of the maker that the table lists but the user never took into the
    // editor, beside one of the show on its link: neither the preview's steps nor its
    // stop reach it, so its output and what it plays stay its own. The show's fixtures
    // preview as ever.
    void fixtureNeverChosenHearsNoPreview_data()
    {
        QTest::addColumn<bool>("onArtNet");
        QTest::newRow("cable") << false;
        QTest::newRow("Art-Net") << true;
    }
    void fixtureNeverChosenHearsNoPreview()
    {
        QFETCH(bool, onArtNet);
        Road road;
        road.twinOn = onArtNet ? SimLinkRig::Link::ArtNet : SimLinkRig::Link::Cable;
        road.twinInEditor = false;
        QVERIFY(road.startPreview());
        QCOMPARE(road.table->editorFixtures().size(), 2);
        QCOMPARE(road.cable->state().playback, kScene1);
        road.timing->previewScenes();
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kScene2);
        QCOMPARE(road.cable->state().playback, kScene2);
        road.timing->goToPreviousPreview();
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kScene1);
        QCOMPARE(road.cable->state().playback, kScene1);
        road.timing->stopAll();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kEnd);
        QCOMPARE(road.cable->state().playback, kEnd);
        // Art-Net datagrams arrive a little later: a last settle for any to the twin.
        QVERIFY(road.settle());
        QList<SimStandAloneModel::Command> heard;
        for (const SimStandAloneModel::Command &c : road.twin->state().log) {
            if (c.commandClass == 0x30)
                heard.append(c);
        }
        QCOMPARE(heard.size(), 0);
        QVERIFY(!road.twin->state().manual);
    }

    // A fixture taken out of the editor while the preview's STOP gives the editor's
    // fixtures their live output back, after the stop read the editor and before it
    // reached that fixture: the off its leaving sent must not be followed by the stop's
    // on. It ends on its own output, the one still in the editor on the live values.
    void fixtureLeavingDuringTheStopStaysOff()
    {
        // Outlive the road, whose cable fixture reads them.
        std::atomic<bool> armed{true};
        std::atomic<bool> leftInTime{false};
        Road road;
        QVERIFY(road.startPreview());
        // The cable's fixture (the editor's first) holds the stop's on until the Art-Net
        // fixture has left and its leaving has turned its output off.
        const auto offsToNet = [&road] { return Road::setsOf(*road.net, RDM_Pid::MANUAL_MODE).count(0); };
        const qsizetype offsBefore = offsToNet();
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(SimLinkRig::Link::Cable).mutex());
            SimRdmResponder::PidHandlers handlers = road.cableFixture->handlersOf(RDM_Pid::MANUAL_MODE);
            const SimRdmResponder::Handler set = handlers.set;
            RDM_SelectTableModel *table = road.table.get();
            handlers.set = [&armed, &leftInTime, offsToNet, offsBefore, set,
                            table](SimRdmResponder &fixture, const SimRdm::Request &q) {
                if (!q.data.isEmpty() && q.data.at(0) == 1 && armed.exchange(false)) {
                    QMetaObject::invokeMethod(table, [table] { table->uncheckCombo(1, 0, false); },
                                              Qt::QueuedConnection);
                    QDeadlineTimer deadline(60000);
                    while (offsToNet() == offsBefore && !deadline.hasExpired())
                        QThread::msleep(5);
                    leftInTime = offsToNet() > offsBefore;
                }
                return set(fixture, q);
            };
            road.cableFixture->setHandlers(RDM_Pid::MANUAL_MODE, handlers);
        }
        road.timing->stopAll();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(!armed.load());
        QVERIFY(leftInTime.load());
        QCOMPARE(road.table->editorFixtures().size(), 1);
        QVERIFY(road.cable->state().manual);
        QCOMPARE(road.cable->shownOutput(), QByteArray::fromHex("010203"));
        QTRY_COMPARE(road.net->state().playback, kEnd);
        QVERIFY(!road.net->state().manual);
        QVERIFY(road.net->shownOutput().isEmpty());
    }

    // A fixture taken out of the editor while the STOP sends the editor's fixtures the
    // values of their first scene: every fixture still in the editor gets its values,
    // none is passed over because the editor's rows moved up under the stop.
    void fixtureLeavingDuringTheStopsValuesSkipsNoOther()
    {
        std::atomic<bool> armed{true}; // outlives the road, whose cable fixture reads it
        Road road;
        road.twinOn = SimLinkRig::Link::Cable;
        QVERIFY(road.startPreview());
        // The first scene's values changed in the editor and not sent yet: the stop
        // sends them.
        road.table->withEditor([](QList<RDM_ConfigParameters> &, StandAlone_SceneStore &store) {
            for (qint64 uid : {kNet, kTwin}) {
                QList<StandAlone_Channel> &channels = store[QString::number(uid)][0].scenes[0].channels;
                for (qsizetype k = 0; k < channels.size(); ++k)
                    channels[k].value = QString::number(4 + k);
            }
        });
        // The editor's first fixture leaves as its values go out to it.
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(SimLinkRig::Link::Cable).mutex());
            SimRdmResponder::PidHandlers handlers = road.cableFixture->handlersOf(RDM_Pid::MANUAL_MODE);
            const SimRdmResponder::Handler set = handlers.set;
            RDM_SelectTableModel *table = road.table.get();
            handlers.set = [&armed, set, table](SimRdmResponder &fixture, const SimRdm::Request &q) {
                if (q.data.size() > 1 && armed.exchange(false)) {
                    QMetaObject::invokeMethod(table, [table] { table->uncheckCombo(0, 0, false); },
                                              Qt::QueuedConnection);
                    QDeadlineTimer deadline(60000);
                    while (table->editorFixtures().size() > 2 && !deadline.hasExpired())
                        QThread::msleep(5);
                }
                return set(fixture, q);
            };
            road.cableFixture->setHandlers(RDM_Pid::MANUAL_MODE, handlers);
        }
        road.timing->stopAll();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(!armed.load());
        QCOMPARE(road.table->editorFixtures().size(), 2);
        QTRY_COMPARE(road.net->shownOutput(), QByteArray::fromHex("040506"));
        QCOMPARE(road.twin->shownOutput(), QByteArray::fromHex("040506"));
        QTRY_VERIFY(!road.cable->state().manual);
    }

    // A fixture that does not take a step of the preview's start (the DMX lost mode,
    // the stand-alone mode, its manual output off) does not play the preview with the
    // other: it is named in the create/edit view, the other is not and plays. Each
    // fixture or module is set on its own sub-device; a mode answered with ACK is read
    // back.
    void previewStartFailureIsNamed_data()
    {
        QTest::addColumn<int>("fault"); // as Road::fault
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<ushort>("cableSub");
        QTest::addColumn<bool>("isSave");
        const quint16 manual = RDM_Pid::MANUAL_MODE;
        QTest::newRow("DMX lost mode refused") << 0 << kDmxLostMode << ushort(0) << false;
        QTest::newRow("DMX lost mode kept") << 1 << kDmxLostMode << ushort(0) << false;
        QTest::newRow("stand-alone mode kept") << 1 << kStandAloneMode << ushort(0) << false;
        QTest::newRow("stand-alone mode no answer") << 2 << kStandAloneMode << ushort(0) << false;
        QTest::newRow("manual output refused") << 0 << manual << ushort(0) << false;
        QTest::newRow("manual output kept") << 1 << manual << ushort(0) << false;
        QTest::newRow("unplugged") << 3 << quint16(0) << ushort(0) << false;
        QTest::newRow("DMX lost mode kept by a sub-device") << 1 << kDmxLostMode << ushort(1) << false;
        QTest::newRow("stand-alone mode kept, scenes stored first") << 1 << kStandAloneMode << ushort(0) << true;
    }
    void previewStartFailureIsNamed()
    {
        QFETCH(int, fault);
        QFETCH(quint16, pid);
        QFETCH(ushort, cableSub);
        QFETCH(bool, isSave);
        QList<QString> order; // outlive the road, whose editor reports into them
        QObject receiver;
        Road road;
        QVERIFY(road.build({}, cableSub));
        QVERIFY(road.settle());
        // Live output on, as the editor leaves it: the start has to turn it off.
        QVERIFY(road.setCableManual(true));
        road.fault(fault, pid);
        road.recordShowMessages(&receiver, order);
        road.timing->playAll(isSave);
        QVERIFY(road.settle());
        QTRY_VERIFY(road.timing->timerStatus());
        QTRY_COMPARE(road.net->state().playback, kScene1);
        QTRY_VERIFY2(!Road::startingWith(order, QStringLiteral("The preview could not be started")).isEmpty(),
                     qPrintable(order.join(QStringLiteral(" | "))));
        const QStringList named = Road::startingWith(order, QStringLiteral("The preview could not be started"));
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(QString::number(kCable, 16)), qPrintable(named.first()));
        QVERIFY2(!named.first().contains(QString::number(kNet, 16)), qPrintable(named.first()));
    }

    // A preview whose start no fixture took (each kept its live output, or every
    // fixture is gone) plays nowhere: it is not shown running, no step goes out, and
    // both fixtures are named.
    void previewStartedNowhere_data()
    {
        QTest::addColumn<bool>("gone");
        QTest::newRow("manual output refused by both") << false;
        QTest::newRow("both gone") << true;
    }
    void previewStartedNowhere()
    {
        QFETCH(bool, gone);
        QList<QString> order; // outlives the road, whose editor reports into it
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        road.failBoth(gone, RDM_Pid::MANUAL_MODE);
        road.recordShowMessages(this, order);
        road.timing->playAll(false);
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QTRY_VERIFY2(!Road::startingWith(order, QStringLiteral("The preview could not be started")).isEmpty(),
                     qPrintable(order.join(QStringLiteral(" | "))));
        const QStringList named = Road::startingWith(order, QStringLiteral("The preview could not be started"));
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(QString::number(kCable, 16)), qPrintable(named.first()));
        QVERIFY2(named.first().contains(QString::number(kNet, 16)), qPrintable(named.first()));
        QVERIFY(!road.timing->timerStatus());
        QVERIFY(!road.timing->data(road.timing->index(0, 0), RDM_SetTiming::LoaderRole).toBool());
    }

    // The other way: with both fixtures taking every step, nothing is named.
    void previewStartNamesNobodyWhenAllTookIt()
    {
        QList<QString> order;
        QObject receiver;
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        QVERIFY(road.setCableManual(true));
        road.recordShowMessages(&receiver, order);
        road.timing->playAll(false);
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kScene1);
        QVERIFY(!road.cable->state().manual);
        road.timing->stopAll();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QTRY_VERIFY(road.cable->state().manual);
        QCOMPARE(order, QList<QString>{});
    }

    // Stopping the preview turns each fixture's manual output back on: one that refuses,
    // keeps it off, does not answer or was unplugged shows no live values and is named;
    // the other is not.
    void previewStopFailureIsNamed_data()
    {
        QTest::addColumn<int>("fault"); // as Road::fault
        QTest::addColumn<ushort>("cableSub");
        QTest::newRow("refused") << 0 << ushort(0);
        QTest::newRow("kept") << 1 << ushort(0);
        QTest::newRow("no answer") << 2 << ushort(0);
        QTest::newRow("unplugged") << 3 << ushort(0);
        QTest::newRow("kept by a sub-device") << 1 << ushort(1);
    }
    void previewStopFailureIsNamed()
    {
        QFETCH(int, fault);
        QFETCH(ushort, cableSub);
        QList<QString> order; // outlive the road, whose editor reports into them
        QObject receiver;
        Road road;
        QVERIFY(road.build({}, cableSub));
        QVERIFY(road.settle());
        road.timing->playAll(false);
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kScene1);
        QVERIFY(!road.cable->state().manual);
        road.fault(fault, RDM_Pid::MANUAL_MODE);
        road.recordShowMessages(&receiver, order);
        road.timing->stopAll();
        QVERIFY(road.settle());
        QVERIFY(road.settle()); // the live sends the stop queued
        QTRY_VERIFY(!road.timing->timerStatus());
        QTRY_VERIFY2(!Road::startingWith(order, QStringLiteral("The preview could not be stopped")).isEmpty(),
                     qPrintable(order.join(QStringLiteral(" | "))));
        const QStringList named = Road::startingWith(order, QStringLiteral("The preview could not be stopped"));
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(QString::number(kCable, 16)), qPrintable(named.first()));
        QVERIFY2(!named.first().contains(QString::number(kNet, 16)), qPrintable(named.first()));
        QVERIFY(road.net->state().manual);
    }

    // Two fixtures of the show behind one Art-Net link, which a step of the preview
    // reaches by one broadcast: each still answers for itself. One that refuses a step of
    // the start, of Next or of the stop is named, alone; the other fixture of its link
    // and the cable's are not, and do what they were asked.
    void eachFixtureOfAnArtNetLinkAnswersForItself_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QString>("failure");
        QTest::newRow("start") << QString("start") << kDmxLostMode
                               << QString("The preview could not be started");
        QTest::newRow("Next") << QString("next") << kStandAloneMode
                              << QString("Sync Client could not be set in fixture(s) ");
        QTest::newRow("stop") << QString("stop") << quint16(RDM_Pid::MANUAL_MODE)
                              << QString("The preview could not be stopped");
    }
    void eachFixtureOfAnArtNetLinkAnswersForItself()
    {
        QFETCH(QString, step);
        QFETCH(quint16, pid);
        QFETCH(QString, failure);
        QList<QString> order; // outlive the road, whose editor reports into them
        QObject receiver;
        Road road;
        road.twinOn = SimLinkRig::Link::ArtNet;
        const auto twinRefuses = [&road, pid] {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(SimLinkRig::Link::ArtNet).mutex());
            road.twinFixture->addFault(SimFault{SimFault::Nack, pid, 0x0006, 0});
        };
        if (step == QLatin1String("start")) {
            QVERIFY(road.build());
            QVERIFY(road.settle());
            twinRefuses();
            road.recordShowMessages(&receiver, order);
            road.timing->playAll(false);
            QVERIFY(road.settle());
            QTRY_VERIFY(road.timing->timerStatus());
            QTRY_COMPARE(road.net->state().playback, kScene1);
            QCOMPARE(road.cable->state().playback, kScene1);
        } else {
            QVERIFY(road.startPreview());
            QTRY_COMPARE(road.twin->state().playback, kScene1);
            twinRefuses();
            road.recordShowMessages(&receiver, order);
            if (step == QLatin1String("next")) {
                // The fixtures were put back to Individual meanwhile (power cycled).
                road.net->setModes(1, 0);
                road.twin->setModes(1, 0);
                road.timing->goToNextPreview();
                QVERIFY(road.settle());
                QTRY_COMPARE(road.net->state().playback, kScene2);
                QCOMPARE(road.net->state().standAloneMode, uint8_t(2));
                QCOMPARE(road.cable->state().playback, kScene2);
            } else {
                road.timing->stopAll();
                QVERIFY(road.settle());
                QVERIFY(road.settle()); // the live sends the stop queued
                QTRY_VERIFY(!road.timing->timerStatus());
                QTRY_VERIFY(road.net->state().manual);
                QVERIFY(road.cable->state().manual);
            }
        }
        QTRY_VERIFY2(!Road::startingWith(order, failure).isEmpty(), qPrintable(order.join(QStringLiteral(" | "))));
        const QStringList named = Road::startingWith(order, failure);
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(QString::number(kTwin, 16)), qPrintable(named.first()));
        QVERIFY2(!named.first().contains(QString::number(kNet, 16)), qPrintable(named.first()));
        QVERIFY2(!named.first().contains(QString::number(kCable, 16)), qPrintable(named.first()));
    }

    // Previous and Next make each fixture a Sync Client before the step plays. One that
    // refuses, answers ACK and stays Individual, does not answer or was unplugged does
    // not follow the step: it is named on the page, on its own sub-device; the other
    // fixture is not, and plays the step.
    void previewStepFailureIsNamed_data()
    {
        QTest::addColumn<int>("fault"); // as Road::fault; -1 none
        QTest::addColumn<ushort>("cableSub");
        QTest::addColumn<bool>("next");
        QTest::newRow("Next, refused") << 0 << ushort(0) << true;
        QTest::newRow("Next, kept") << 1 << ushort(0) << true;
        QTest::newRow("Previous, no answer") << 2 << ushort(0) << false;
        QTest::newRow("Next, unplugged") << 3 << ushort(0) << true;
        QTest::newRow("Previous, kept by a sub-device") << 1 << ushort(2) << false;
        QTest::newRow("Next, all taken") << -1 << ushort(0) << true;
    }
    void previewStepFailureIsNamed()
    {
        QFETCH(int, fault);
        QFETCH(ushort, cableSub);
        QFETCH(bool, next);
        QList<QString> order; // outlive the road, whose editor reports into them
        QObject receiver;
        Road road;
        QVERIFY(road.build({}, cableSub));
        QVERIFY(road.settle());
        road.timing->playAll(false);
        QVERIFY(road.settle());
        QTRY_COMPARE(road.net->state().playback, kScene1);
        // The cable fixture was put back to Individual meanwhile (power cycled).
        road.cable->setModes(0, 0, cableSub);
        if (fault >= 0)
            road.fault(fault, kStandAloneMode);
        road.recordShowMessages(&receiver, order);
        if (next)
            road.timing->goToNextPreview();
        else
            road.timing->goToPreviousPreview();
        QVERIFY(road.settle());
        // Next plays scene 2; Previous after scene 1 plays the last scene.
        const QByteArray stepped = next ? kScene2 : QByteArray::fromHex("0003ff003200320032");
        QTRY_COMPARE(road.net->state().playback, stepped);
        QCOMPARE(road.net->state().standAloneMode, uint8_t(2));
        const QString failure = QStringLiteral("Sync Client could not be set in fixture(s) ");
        if (fault < 0) {
            QCOMPARE(road.cable->state().standAloneModeOf(cableSub), uint8_t(2));
            QCOMPARE(order, QList<QString>{});
            return;
        }
        QTRY_VERIFY2(!Road::startingWith(order, failure).isEmpty(), qPrintable(order.join(QStringLiteral(" | "))));
        const QStringList named = Road::startingWith(order, failure);
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(QString::number(kCable, 16)), qPrintable(named.first()));
        QVERIFY2(!named.first().contains(QString::number(kNet, 16)), qPrintable(named.first()));
        QCOMPARE(named.first().contains(QStringLiteral(" sub-device %1").arg(cableSub)), cableSub != 0);
    }

    // A fixture that refuses the stop's Blackout, never answers it, answers ACK and
    // keeps Stand-Alone, or was unplugged while the show ran goes on playing the show
    // once the controller is gone: it is named on the page; the other fixture, which
    // stopped, is not.
    void refusedShowStopIsNamed_data()
    {
        QTest::addColumn<int>("fault"); // 0 refused, 1 kept, 2 silent, 3 gone
        QTest::addColumn<ushort>("cableSub");
        QTest::newRow("refused") << 0 << ushort(0);
        QTest::newRow("kept") << 1 << ushort(0);
        QTest::newRow("no answer") << 2 << ushort(0);
        QTest::newRow("gone") << 3 << ushort(0);
        QTest::newRow("kept by a sub-device") << 1 << ushort(1);
    }
    void refusedShowStopIsNamed()
    {
        QFETCH(int, fault);
        QFETCH(ushort, cableSub);
        QList<QString> order; // outlive the road, whose editor reports into them
        QObject receiver;
        Road road;
        QVERIFY(road.build({}, cableSub));
        QSignalSpy started(road.editor.get(), &RDM_CreateTableModel::emitDisconnectMessage);
        road.timing->startShow();
        QVERIFY(road.settle());
        QVERIFY(road.timing->showRunning());
        // The start's own message has come before the stop's are recorded.
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(road.cable->state().dmxLostModeOf(cableSub), uint8_t(0));
        if (fault == 0) {
            road.refuse(SimLinkRig::Link::Cable, kDmxLostMode);
        } else if (fault == 1) {
            road.ignore(SimLinkRig::Link::Cable, kDmxLostMode);
        } else if (fault == 2) {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(SimLinkRig::Link::Cable).mutex());
            road.cableFixture->addFault(SimFault{SimFault::Silent, kDmxLostMode, 0, 0});
        } else {
            {
                std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(SimLinkRig::Link::Cable).mutex());
                road.rig.busOf(SimLinkRig::Link::Cable).remove(kCable);
            }
            road.table->onExistingFixtureDisconnected(kCable, cableSub);
            QTRY_COMPARE(road.table->editorFixtures().size(), 1);
        }
        road.recordShowMessages(&receiver, order);
        road.timing->stopShow();
        QVERIFY(road.settle());
        QTRY_VERIFY2(!order.isEmpty(), "nothing named");
        QVERIFY2(order.size() == 1, qPrintable(order.join(QStringLiteral(" | "))));
        QVERIFY2(order.first().startsWith(QStringLiteral("The show could not be stopped")), qPrintable(order.first()));
        QVERIFY2(order.first().contains(QString::number(kCable, 16)), qPrintable(order.first()));
        QVERIFY2(!order.first().contains(QString::number(kNet, 16)), qPrintable(order.first()));
        QCOMPARE(road.net->state().dmxLostMode, uint8_t(2));
        QCOMPARE(road.cable->state().dmxLostModeOf(cableSub), uint8_t(0));
        QVERIFY(!road.timing->showRunning());
    }

    // The show's start gives the Art-Net fixture universe 1 through its node: a node that
    // does not state it is named with the fixture before the page says to disconnect; one
    // that takes it adds no message.
    void universeNotTakenIsNamed_data()
    {
        QTest::addColumn<bool>("ignores");
        // The RDM page's setter busy meanwhile (a request still being tried): the start
        // still says what the node did, and nothing of it reaches the node afterwards.
        QTest::addColumn<bool>("setterBusy");
        QTest::newRow("node takes it") << false << false;
        QTest::newRow("node takes it, setter busy") << false << true;
        QTest::newRow("node ignores it") << true << false;
    }
    void universeNotTakenIsNamed()
    {
        QFETCH(bool, ignores);
        QFETCH(bool, setterBusy);
        QList<QString> order;  // outlives the road, whose editor reports into it
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        if (ignores)
            road.rig.node->addressHabit = SimArtNetNode::AddressHabit::Ignores;
        QSemaphore released;
        const auto letGo = qScopeGuard([&released] { released.release(); });
        if (setterBusy)
            QMetaObject::invokeMethod(
                road.setter.get(), [&released] { released.tryAcquire(1, 120000); }, Qt::QueuedConnection);
        road.recordShowMessages(this, order);
        road.timing->startShow();
        QVERIFY(road.settle());
        QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("disconnect Open")), 30000);
        QCOMPARE(road.rig.node->receivedCount(RDM_ARTNET_Communication::kOpAddress), 1);
        if (setterBusy) {
            // The setter's work goes on, and the writes it asked for reach the node.
            released.release();
            std::function<bool()> written;
            QMetaObject::invokeMethod(
                road.setter.get(),
                [&road, &written] { written = road.rig.artNetRig->transport->sentMark(); },
                Qt::BlockingQueuedConnection);
            QTRY_VERIFY_WITH_TIMEOUT(written(), 30000);
            QCOMPARE(road.rig.node->receivedCount(RDM_ARTNET_Communication::kOpAddress), 1);
        }
        if (!ignores) {
            QCOMPARE(order, QList<QString>{QStringLiteral("disconnect Open")});
            return;
        }
        QCOMPARE(order.size(), 2);
        QVERIFY2(order.first().startsWith(QStringLiteral("Universe 1 was not taken for fixture(s) ")),
                 qPrintable(order.first()));
        QVERIFY2(order.first().contains(QString::number(kNet, 16)), qPrintable(order.first()));
        QVERIFY2(order.first().contains(QStringLiteral("(no answer)")), qPrintable(order.first()));
        QVERIFY2(!order.first().contains(QString::number(kCable, 16)), qPrintable(order.first()));
    }

    // A fixture that refuses a step of the show's start, or answers ACK to a mode and
    // keeps another one, does not play the show once the cable is gone: it is named
    // before the page says to disconnect; the other is not.
    void refusedShowStartIsNamed_data()
    {
        QTest::addColumn<quint16>("refusedPid");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("preset playback") << quint16(RDM_Pid::PRESET_PLAYBACK) << false;
        QTest::newRow("DMX lost mode") << kDmxLostMode << false;
        QTest::newRow("stand-alone mode") << kStandAloneMode << false;
        QTest::newRow("DMX lost mode kept") << kDmxLostMode << true;
        QTest::newRow("stand-alone mode kept") << kStandAloneMode << true;
    }
    void refusedShowStartIsNamed()
    {
        QFETCH(quint16, refusedPid);
        QFETCH(bool, ignored);
        QList<QString> order; // outlives the road, whose editor reports into it
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        if (ignored)
            road.ignore(SimLinkRig::Link::Cable, refusedPid);
        else
            road.refuse(SimLinkRig::Link::Cable, refusedPid);
        road.recordShowMessages(this, order);
        road.timing->startShow();
        QVERIFY(road.settle());
        QTRY_VERIFY(order.contains(QStringLiteral("disconnect Open")));
        QCOMPARE(order.size(), 2);
        QVERIFY(road.timing->showRunning());
        QVERIFY2(order.first().startsWith(QStringLiteral("The show could not be started")), qPrintable(order.first()));
        QVERIFY2(order.first().contains(QString::number(kCable, 16)), qPrintable(order.first()));
        QVERIFY2(!order.first().contains(QString::number(kNet, 16)), qPrintable(order.first()));
        QTRY_COMPARE(road.net->state().playback, QByteArray::fromHex("ffffff"));
    }

    // A fixture that answers every request with ACK_TIMER and never gets to act holds the
    // show's start (the scenes' store included) for one request's waits, not for each
    // request's: after those it is asked once per request. It is named as not started,
    // and the show runs in the other fixture.
    void busyFixtureHoldsTheStartOnce()
    {
        QList<QString> order; // outlives the road, whose editor reports into it
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(SimLinkRig::Link::Cable).mutex());
            road.cableFixture->addFault(SimFault{SimFault::BusyForever, 0, 0, 0});
            road.cableFixture->recordRequests();
        }
        road.recordShowMessages(this, order);
        QSignalSpy answers(road.timing.get(), &RDM_SetTiming::showStartAnswered);
        road.timing->startShow();
        QVERIFY(road.settle());
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 60000);
        QCOMPARE(answers.first().first().toBool(), true);
        QVERIFY(road.timing->showRunning());
        const QStringList named = Road::startingWith(order, QStringLiteral("The show could not be started"));
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(QString::number(kCable, 16)), qPrintable(named.first()));
        QVERIFY2(!named.first().contains(QString::number(kNet, 16)), qPrintable(named.first()));
        QTRY_COMPARE(road.net->state().playback, QByteArray::fromHex("ffffff"));
        // A request asked again is one the same as the one before it.
        QList<SimRdm::Request> asked;
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(SimLinkRig::Link::Cable).mutex());
            asked = road.cableFixture->requests();
        }
        int askedAgain = 0;
        for (qsizetype i = 1; i < asked.size(); ++i) {
            const SimRdm::Request &a = asked.at(i - 1);
            const SimRdm::Request &b = asked.at(i);
            if (a.pid == b.pid && a.commandClass == b.commandClass && a.subDevice == b.subDevice && a.data == b.data)
                ++askedAgain;
        }
        QVERIFY(asked.size() > 1);
        QVERIFY2(askedAgain <= StandAlone_Commands::kAckTimerWaits, qPrintable(QStringLiteral("%1 of %2 requests asked again")
                                                      .arg(askedAgain)
                                                      .arg(asked.size())));
    }

    // The show's start reached no fixture (each refused a step, or every fixture is
    // gone): no show runs, so nothing says to disconnect the cable for it; every fixture
    // is named, and a later stop has nothing to stop.
    void showStartedNowhere_data()
    {
        QTest::addColumn<bool>("gone");
        QTest::newRow("refused by both") << false;
        QTest::newRow("both gone") << true;
    }
    void showStartedNowhere()
    {
        QFETCH(bool, gone);
        QList<QString> order; // outlives the road, whose editor reports into it
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        road.failBoth(gone, RDM_Pid::PRESET_PLAYBACK);
        road.recordShowMessages(this, order);
        QSignalSpy answers(road.timing.get(), &RDM_SetTiming::showStartAnswered);
        road.timing->startShow();
        QVERIFY(road.settle());
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 30000);
        QCOMPARE(answers.first().first().toBool(), false);
        QVERIFY(road.settle());
        // (Gone fixtures also fail the scenes' store before it, which is named on its own.)
        const QStringList named = Road::startingWith(order, QStringLiteral("The show could not be started"));
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(QString::number(kCable, 16)), qPrintable(named.first()));
        QVERIFY2(named.first().contains(QString::number(kNet, 16)), qPrintable(named.first()));
        QVERIFY2(!order.contains(QStringLiteral("disconnect Open")), qPrintable(order.join(QStringLiteral(" | "))));
        QVERIFY(!road.timing->showRunning());
    }

    // Leaving the view: a fixture that refuses to take back its saved modes or to end
    // manual output is named on the selection page; the other is not.
    void refusedResetOnLeavingIsNamed_data()
    {
        QTest::addColumn<quint16>("refusedPid");
        QTest::addColumn<bool>("ignored");  // ACK, and the mode programming set is kept
        QTest::newRow("DMX lost mode") << kDmxLostMode << false;
        QTest::newRow("stand-alone mode") << kStandAloneMode << false;
        QTest::newRow("manual output") << quint16(RDM_Pid::MANUAL_MODE) << false;
        QTest::newRow("DMX lost mode kept") << kDmxLostMode << true;
        QTest::newRow("stand-alone mode kept") << kStandAloneMode << true;
    }
    void refusedResetOnLeavingIsNamed()
    {
        QFETCH(quint16, refusedPid);
        QFETCH(bool, ignored);
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        if (ignored) {
            // The modes programming set, which the fixture then keeps.
            road.cable->setModes(0, 2);
            road.ignore(SimLinkRig::Link::Cable, refusedPid);
        } else {
            road.refuse(SimLinkRig::Link::Cable, refusedPid);
        }
        const std::optional<QStringList> left = road.leave();
        QVERIFY2(left, "the way back did not end");
        const QStringList &messages = *left;
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QString::number(kCable, 16)), qPrintable(messages.first()));
        QVERIFY2(!messages.first().contains(QString::number(kNet, 16)), qPrintable(messages.first()));
    }

    // A fixture taken out of the editor during programming still had its modes changed
    // when programming started: one that refuses them back on leaving is named too.
    void refusedRestoreOutsideTheEditorIsNamed()
    {
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        road.table->uncheckCombo(1, 0, false); // the Art-Net fixture leaves the editor
        QCOMPARE(road.table->editorFixtures().size(), 1);
        QVERIFY(road.settle());
        road.refuse(SimLinkRig::Link::ArtNet, kDmxLostMode);
        const std::optional<QStringList> left = road.leave();
        QVERIFY2(left, "the way back did not end");
        const QStringList &messages = *left;
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QString::number(kNet, 16)), qPrintable(messages.first()));
        QVERIFY2(!messages.first().contains(QString::number(kCable, 16)), qPrintable(messages.first()));
        QCOMPARE(road.cable->state().dmxLostMode, uint8_t(3));
    }

    // Programming ended without the way back (the window goes): the same restore as the
    // way back, leading nowhere; after a way back it sends nothing more.
    void endProgrammingRestoresTheModes_data()
    {
        QTest::addColumn<bool>("backFirst");
        QTest::newRow("alone") << false;
        QTest::newRow("after the way back") << true;
    }
    void endProgrammingRestoresTheModes()
    {
        QFETCH(bool, backFirst);
        Road road;
        QVERIFY(road.build());
        road.timing->playAll(false);
        QVERIFY(road.settle());
        QCOMPARE(road.cable->state().dmxLostMode, uint8_t(0));
        QSignalSpy back(road.timing.get(), &RDM_SetTiming::gotoSelectPG);
        if (backFirst)
            road.timing->backClicked(false);
        road.timing->endProgramming();
        QVERIFY(road.settle());
        QVERIFY(road.settle()); // the live sends the stop queued
        QTRY_VERIFY(!road.timing->timerStatus());
        // The way back is announced on the GUI thread after its job has run.
        QTRY_COMPARE_WITH_TIMEOUT(back.size(), backFirst ? 1 : 0, 60000);
        QVERIFY(road.table->standAloneCommands()->restoreMap().isEmpty());
        for (const SimStandAloneModel *m : {road.cable.get(), road.net.get()})
            QVERIFY(!m->state().manual);
        QCOMPARE(road.cable->state().dmxLostMode, uint8_t(3));
        QCOMPARE(road.cable->state().standAloneMode, uint8_t(0));
        QCOMPARE(road.net->state().dmxLostMode, uint8_t(1));
        QCOMPARE(road.net->state().standAloneMode, uint8_t(1));
        // Restored once only.
        QCOMPARE(Road::setsOf(*road.cable, kStandAloneMode).count(0), 1);
    }

    // The window goes while RUN SHOW stores the scenes: the capture ends at its next
    // request instead of storing every scene first (the modes are restored behind it,
    // within the close's wait), the show is not started, and what each fixture was
    // left holding is told: the scenes not stored and the scene count not set.
    void closingStopsACaptureAtItsNextRequest()
    {
        Road road;
        QVERIFY(road.build());
        const auto captures = [](const SimStandAloneModel &m) {
            int n = 0;
            for (const SimStandAloneModel::Command &c : m.state().log)
                n += c.pid == RDM_Pid::CAPTURE_PRESET && c.commandClass == 0x30 ? 1 : 0;
            return n;
        };
        const int before = captures(*road.cable) + captures(*road.net);
        QList<QString> messages;
        QObject scope;
        road.recordShowMessages(&scope, messages);
        // The capture is held after its first scene until the window has gone.
        std::atomic<bool> firstStored{false};
        QSemaphore closed;
        const auto letGo = qScopeGuard([&closed] { closed.release(); });
        connect(road.editor.get(), &RDM_CreateTableModel::emitSceneSavingMessage, &scope,
                [&](const QString &text) {
                    if (text.startsWith(QStringLiteral(" ( ")) && !firstStored.exchange(true))
                        closed.tryAcquire(1, 120000);
                },
                Qt::DirectConnection);
        QSignalSpy answered(road.timing.get(), &RDM_SetTiming::showStartAnswered);
        road.timing->startShow();
        QTRY_VERIFY_WITH_TIMEOUT(firstStored.load(), 60000);
        road.timing->endProgramming();
        closed.release();
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 60000);
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QCOMPARE(answered.first().at(0).toBool(), false);
        // One scene of six reached a fixture, and no fixture was told to play.
        QCOMPARE(captures(*road.cable) + captures(*road.net) - before, 1);
        for (const SimStandAloneModel *m : {road.cable.get(), road.net.get()}) {
            for (const SimStandAloneModel::Command &c : m->state().log)
                QVERIFY(c.pid != RDM_Pid::PRESET_PLAYBACK || c.commandClass != 0x30 || c.data.startsWith('\0'));
        }
        QCOMPARE(road.cable->state().dmxLostMode, uint8_t(3));
        QCOMPARE(road.net->state().dmxLostMode, uint8_t(1));
        QVERIFY(road.table->standAloneCommands()->restoreMap().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 60000);
        const QString told = messages.join(QStringLiteral(" | "));
        QVERIFY2(told.contains(QStringLiteral("Scene(s) 2, 3 could not be stored in fixture Spot 33 (%1)")
                                   .arg(QString::number(kCable, 16))),
                 qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("Scene(s) 1, 2, 3 could not be stored in fixture Spot 34 (%1)")
                                   .arg(QString::number(kNet, 16))),
                 qPrintable(told));
    }

    // Leaving during a preview stops it (live output on again) and then goes back (live
    // output off, modes restored). With the live lane still busy when the way back is
    // asked for, the preview's stop must not reach the fixtures after the way back:
    // they would be left on live output once the page said programming had ended.
    void leavingDuringAPreviewEndsOnTheWayBack()
    {
        Road road;
        QVERIFY(road.startPreview());
        // A fader send still going out on the live lane.
        QSemaphore released;
        const auto letGo = qScopeGuard([&released] { released.release(); });
        road.table->runLiveJob([&released] { released.tryAcquire(1, 120000); });
        QSignalSpy back(road.timing.get(), &RDM_SetTiming::gotoSelectPG);
        // As the leave confirmation does it.
        road.timing->stopAll();
        road.timing->backClicked(false);
        // Whatever the way back queued on the job lane by now has run.
        std::atomic<bool> probed{false};
        road.table->runJob([&probed] { probed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(probed.load(), 60000);
        released.release();
        QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 60000);
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(!road.cable->state().manual);
        QTRY_VERIFY(!road.net->state().manual);
        QCOMPARE(road.cable->state().playback, kEnd);
        QCOMPARE(road.cable->state().dmxLostMode, uint8_t(3));
        QCOMPARE(road.cable->state().standAloneMode, uint8_t(0));
    }

    // Leaving the view: the saved modes come back in every case; a running show is
    // stopped before they do (and a later stop from the hidden view changes nothing);
    // in create mode the fixtures' scenes are cleared and Edit is no longer offered.
    void back_data()
    {
        QTest::addColumn<bool>("runShow");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<int>("available");
        QTest::newRow("show running") << true << false << 3;
        QTest::newRow("create mode after a preview") << false << true << 0;
    }
    void back()
    {
        QFETCH(bool, runShow);
        QFETCH(bool, clear);
        QFETCH(int, available);
        Road road;
        QVERIFY(road.build());
        if (runShow)
            road.timing->startShow();
        else
            road.timing->playAll(true);
        QVERIFY(road.settle());
        QCOMPARE(int(road.cable->state().available), 3);
        QSignalSpy back(road.timing.get(), &RDM_SetTiming::gotoSelectPG);
        road.timing->backClicked(clear);
        QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 60000);
        // Edit is offered from what the fixtures hold after the back job's own changes
        // (the flag comes to the GUI thread before the way back does).
        QCOMPARE(road.table->isEditAvailable(), available > 0);
        QVERIFY(!road.timing->showRunning());
        QTRY_VERIFY(!road.timing->timerStatus());
        // The hidden view stops what it thinks still runs.
        road.timing->stopShow();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        const QList<int> cableLost = Road::setsOf(*road.cable, kDmxLostMode);
        if (runShow)
            QCOMPARE(cableLost.mid(cableLost.size() - 2), (QList<int>{2, 3})); // Blackout, then the saved mode
        for (const SimStandAloneModel *m : {road.cable.get(), road.net.get()}) {
            const SimStandAloneModel::State s = m->state();
            QVERIFY(!s.manual);
            QCOMPARE(int(s.available), available);
        }
        QCOMPARE(road.cable->state().dmxLostMode, uint8_t(3));
        QCOMPARE(road.cable->state().standAloneMode, uint8_t(0));
        QCOMPARE(road.net->state().dmxLostMode, uint8_t(1));
        QCOMPARE(road.net->state().standAloneMode, uint8_t(1));
        QCOMPARE(Road::setsOf(*road.net, kStandAloneMode).last(), 1);
    }

    // A link that is not ready holds the live values back, retried on the timer a
    // bounded number of times; then every fixture gets them, the cable's first one too.
    void refreshWaitsForTheLink()
    {
        StandAlone_ShowTimings t;
        t.refreshRetryMs = 20;
        Road road;
        QVERIFY(road.build(t));
        QVERIFY(road.settle());
        road.timing->setTransports(road.rig.usb(), nullptr); // Art-Net not there
        road.timing->playAll(false); // manual output off
        QVERIFY(road.settle());
        QVERIFY(road.cable->shownOutput().isEmpty());
        QSignalSpy retry(road.timing.get(), &RDM_SetTiming::emitSetRetryTimer);
        road.timing->refreshFixture();
        QTRY_VERIFY_WITH_TIMEOUT(!road.net->shownOutput().isEmpty(), 60000);
        QCOMPARE(retry.size(), t.refreshRetries);
        // Each fixture its current scene: the preview left the first one at scene 2.
        QCOMPARE(road.net->shownOutput(), QByteArray::fromHex("010203"));
        QCOMPARE(road.cable->shownOutput(), QByteArray::fromHex("0b0c0d"));
    }

    // Live values go only to the fixtures still ticked: one unticked during programming
    // gets none, and once programming is left (every tick cleared) coming back to the
    // page turns manual output on in no fixture.
    void liveOutputFollowsTicks()
    {
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        road.table->uncheckCombo(1, 0, false); // the Art-Net fixture leaves the set
        QCOMPARE(road.table->selectionCount(), 1);
        const auto manualOn = [](const SimStandAloneModel &m) {
            int n = 0;
            for (const SimStandAloneModel::Command &c : m.state().log)
                n += c.pid == RDM_Pid::MANUAL_MODE && c.commandClass == 0x30 && !c.data.isEmpty() && c.data.at(0) == 1;
            return n;
        };
        const int netBefore = manualOn(*road.net);
        const int cableBefore = manualOn(*road.cable);
        road.timing->refreshFixture();
        QVERIFY(road.settle());
        QCOMPARE(manualOn(*road.net), netBefore);
        QVERIFY(manualOn(*road.cable) > cableBefore);

        QSignalSpy back(road.timing.get(), &RDM_SetTiming::gotoSelectPG);
        road.timing->backClicked(false);
        QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 60000);
        road.table->clearSelectedCells(); // the page, back on the selection view
        QCOMPARE(road.table->selectionCount(), 0);
        QVERIFY(road.settle());
        const int netLeft = manualOn(*road.net);
        const int cableLeft = manualOn(*road.cable);
        road.timing->refreshFixture(); // the page shown again
        QVERIFY(road.settle());
        QCOMPARE(manualOn(*road.net), netLeft);
        QCOMPARE(manualOn(*road.cable), cableLeft);
        QVERIFY(!road.cable->state().manual);
        QVERIFY(!road.net->state().manual);
    }

    // Live values asked for once the way back was (a fader or a scene moved while the way
    // back runs, the scene reset of the preview's stop) do not reach the fixtures after
    // it: they would show live values once the page said programming had ended. The next
    // programming sends live values again.
    void liveOutputEndsWithTheWayBack_data()
    {
        QTest::addColumn<int>("late"); // 0 a value set, 1 a scene moved, 2 the preview stopped
        QTest::newRow("a value set") << 0;
        QTest::newRow("a scene moved") << 1;
        QTest::newRow("the preview stopped") << 2;
    }
    void liveOutputEndsWithTheWayBack()
    {
        QFETCH(int, late);
        Road road;
        QVERIFY(late == 2 ? road.startPreview() : road.build());
        QVERIFY(road.settle());
        // Each blocker holds the live lane until released, so that what is queued behind
        // it goes out only after the way back has ended.
        QSemaphore first, second;
        const auto letGo = qScopeGuard([&first, &second] {
            first.release();
            second.release();
        });
        road.table->runLiveJob([&first] { first.tryAcquire(1, 120000); });
        QSignalSpy back(road.timing.get(), &RDM_SetTiming::gotoSelectPG);
        if (late == 2)
            road.timing->stopAll(); // as the leave confirmation does it
        road.timing->backClicked(false);
        road.table->runLiveJob([&second] { second.tryAcquire(1, 120000); });
        if (late == 0)
            road.editor->sendValue(0);
        else if (late == 1)
            road.editor->nextScene();
        first.release();
        QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 60000);
        QVERIFY(!road.cable->state().manual);
        second.release();
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QVERIFY(!road.cable->state().manual);
        QVERIFY(!road.net->state().manual);
        // Programming starts again: the editor's fixtures show its values.
        road.editor->onNewFixtureParametersReceived();
        QVERIFY(road.settle());
        QTRY_VERIFY(road.cable->state().manual);
    }

    // A preset the fetch could not read (refused, or never answered) is marked unread in
    // the editor; SAVE and RUN SHOW leave it in the fixture as it was, and the fixture
    // still plays it. Once the user sets a value in that scene, it is stored.
    void unreadPresetIsKept_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("refused") << false;
        QTest::newRow("no answer") << true;
    }
    void unreadPresetIsKept()
    {
        QFETCH(bool, silent);
        Road road;
        QVERIFY(road.build());
        QVERIFY(road.settle());
        // Three presets in each fixture: scene s holds s, 10 + s, 20 + s, times 5.0 s.
        const auto preset = [](int s) {
            QByteArray d = QByteArray::fromHex("0000003200320032");
            d[1] = char(s);
            d.append(char(s));
            d.append(char(10 + s));
            d.append(char(20 + s));
            return d;
        };
        for (SimStandAloneModel *m : {road.cable.get(), road.net.get()}) {
            for (int s = 1; s <= 3; ++s)
                m->storePreset(s, preset(s));
        }
        const QByteArray before = preset(2);
        road.cable->failPresetRead(2, silent);
        for (qint64 uid : {kCable, kNet}) {
            for (const char *slot : {"Dimmer", "Pan", "Zoom"})
                road.table->onModifiedListsReceived(QString::number(uid), QStringLiteral("list"),
                                                    QString::fromLatin1(slot), 0);
            road.table->onModifiedListsReceived(QString::number(uid), QStringLiteral("list\n**End**"), QString(), 0);
        }
        road.editor->onModifiedListsReceived();
        road.table->editLookClicked();
        QVERIFY(road.settle());
        const QList<StandAlone_Scenes> fetched =
            road.table->sceneStore().value(QString::number(kCable)).value(0).scenes;
        QCOMPARE(fetched.size(), 3);
        QCOMPARE(QList<bool>({fetched.at(0).unread, fetched.at(1).unread, fetched.at(2).unread}),
                 QList<bool>({false, true, false}));
        QVERIFY(!road.table->sceneStore().value(QString::number(kNet)).value(0).scenes.at(1).unread);
        road.editor->onNewFixtureParametersReceived();
        road.timing->refreshScene();
        QVERIFY(road.settle());
        road.editor->setScene(1);
        QVERIFY(road.editor->currentSceneUnread());
        road.editor->setScene(0);
        QVERIFY(!road.editor->currentSceneUnread());

        const auto setsOfScene2 = [](const SimStandAloneModel &m) {
            int n = 0;
            for (const SimStandAloneModel::Command &c : m.state().log)
                n += c.pid == RDM_Pid::CAPTURE_PRESET && c.commandClass == 0x30 && c.data.size() >= 2 && c.data.at(1) == 2;
            return n;
        };
        QSignalSpy failed(road.editor.get(), &RDM_CreateTableModel::emitFailedMessage);
        road.timing->storeScene(true); // SAVE
        QVERIFY(road.settle());
        road.timing->startShow(); // RUN SHOW
        QVERIFY(road.settle());
        QCOMPARE(road.cable->state().presets.value(2), before);
        QCOMPARE(setsOfScene2(*road.cable), 0);
        QCOMPARE(int(road.cable->state().available), 3); // still played
        // The other fixture's scene 2 was read: stored again, with its own times.
        QCOMPARE(road.net->state().presets.value(2), before);
        QVERIFY(setsOfScene2(*road.net) > 0);
        QVERIFY(!failed.isEmpty());
        QVERIFY(failed.last().first().toString().contains(QStringLiteral("could not be read")));
        road.timing->stopShow();
        QVERIFY(road.settle());

        // The user sets a value in scene 2: now it is theirs and it is stored.
        road.editor->setData(road.editor->index(0, 0), true, RDM_CreateTableModel::SelectionRole);
        road.editor->valueChanged(0, 0, true);
        road.editor->setScene(1);
        road.editor->setChannelValue(0, 77);
        QVERIFY(!road.editor->currentSceneUnread());
        road.timing->storeScene(true);
        QVERIFY(road.settle());
        QCOMPARE(road.cable->state().presets.value(2).mid(8, 1), QByteArray(1, char(77)));
    }

    // Adding and deleting scenes during a preview stops it; the rows follow on the GUI
    // thread.
    void scenesDuringPreview()
    {
        Road road;
        QVERIFY(road.build());
        // Direct connections: the thread that emits is the thread that QML bindings
        // would run in.
        QThread *insertedOn = nullptr;
        QList<QThread *> announcedOn;
        std::mutex announcedLock;
        connect(road.timing.get(), &QAbstractItemModel::rowsInserted, this,
                [&insertedOn] { insertedOn = QThread::currentThread(); }, Qt::DirectConnection);
        const auto record = [&] {
            std::lock_guard<std::mutex> lock(announcedLock);
            announcedOn.append(QThread::currentThread());
        };
        connect(road.editor.get(), &RDM_CreateTableModel::currentSceneChanged, this, record, Qt::DirectConnection);
        connect(road.editor.get(), &RDM_CreateTableModel::availableSceneChanged, this, record,
                Qt::DirectConnection);
        road.timing->playAll(false);
        road.timing->addScene(true);
        QVERIFY(road.settle());
        QTRY_COMPARE(road.timing->rowCount(), 4);
        QCOMPARE(insertedOn, QThread::currentThread());
        QCOMPARE(road.cable->state().playback, kEnd);
        QTRY_VERIFY(!road.timing->timerStatus());
        road.timing->delScene(false);
        QVERIFY(road.settle());
        QTRY_COMPARE(road.timing->rowCount(), 3);
        std::lock_guard<std::mutex> lock(announcedLock);
        QVERIFY(!announcedOn.isEmpty());
        for (QThread *t : std::as_const(announcedOn))
            QCOMPARE(t, QThread::currentThread());
    }
};

QTEST_MAIN(TestRDM_SetTimingRoad)
#include "tst_RDM_SetTimingRoad.moc"
