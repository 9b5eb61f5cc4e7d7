#include <QtTest>

#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "SimArtNetProgram.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"

// The scene editor end to end, with both links at once: a GDTF fixture on one link
// and a raw one (with a "Dimmer fine" slot) on the other. Edits reach what each
// fixture shows, a burst of edits ends on the last value, three scenes are captured
// byte for byte with the playback limit 3, and a fixture unplugged during a capture
// leaves the editor cleanly.
namespace {
namespace F = StandAloneEditorFixtures;
constexpr qint64 kGdtf = 0x7FF400000011LL;
constexpr qint64 kRaw = 0x7FF400000012LL;
enum class RefusesLive { Nack, Silent, Gone };
} // namespace

class TestStandAloneEditorRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    struct Road
    {
        SimLinkRig rig{SimLinkRig::Link::Both};
        SimLinkRig::Link gdtfLink;
        SimLinkRig::Link rawLink;
        std::unique_ptr<SimStandAloneModel> gdtfModel;
        std::unique_ptr<SimStandAloneModel> rawModel;
        SimRdmResponder *rawFixture = nullptr;
        std::unique_ptr<RDM_SelectTableModel> table;
        std::unique_ptr<RDM_CreateTableModel> editor;
        GdtfLinkInfo area;

        bool build(bool gdtfOnCable, const QString &folder)
        {
            gdtfLink = gdtfOnCable ? SimLinkRig::Link::Cable : SimLinkRig::Link::ArtNet;
            rawLink = gdtfOnCable ? SimLinkRig::Link::ArtNet : SimLinkRig::Link::Cable;
            area = F::readGdtfArea(folder);
            gdtfModel = std::make_unique<SimStandAloneModel>(rig.addFullFixtureOn(gdtfLink, kGdtf, 0, 1), 3,
                                                             int(area.channels.size()));
            rawFixture = &rig.addFullFixtureOn(rawLink, kRaw, 0, 2);
            rawModel = std::make_unique<SimStandAloneModel>(*rawFixture, 3, 3);
            if (!rig.start())
                return false;
            table = std::make_unique<RDM_SelectTableModel>(rig.usb(), rig.artNet());
            editor = std::make_unique<RDM_CreateTableModel>(table.get());
            QObject::connect(table.get(), &RDM_SelectTableModel::emitExistingFixtureRemoved, editor.get(),
                             &RDM_CreateTableModel::onExistingFixtureDisconnected, Qt::DirectConnection);
            table->onNewFixtureParametersReceived(F::fixture(kGdtf, 0, SimLinkRig::typeOf(gdtfLink), 7));
            table->onNewFixtureParametersReceived(F::fixture(kRaw, 0, SimLinkRig::typeOf(rawLink), 3));
            for (const char *slot : {"Dimmer", "Dimmer fine", "Zoom"})
                table->onModifiedListsReceived(QString::number(kRaw), QStringLiteral("list"), QString::fromLatin1(slot), 0);
            table->onModifiedListsReceived(QString::number(kRaw), QStringLiteral("list\n**End**"), QString(), 0);
            QList<RDM_ConfigParameters> fixtures{table->record(0), table->record(1)};
            F::ready(fixtures[0], 0, 3, 3);
            F::ready(fixtures[1], 0, 3, 3);
            fixtures[0].gdtfLink.value = area;
            StandAlone_SceneStore store;
            store[QString::number(kGdtf)][0].scenes = F::scenes(area.channels, 3);
            store[QString::number(kRaw)][0].scenes = F::scenes(F::rawChannels({1, 2, 3}), 3);
            table->setEditorContent(fixtures, store);
            editor->onModifiedListsReceived();
            editor->onNewFixtureParametersReceived();
            return true;
        }
        ~Road()
        {
            if (table)
                table->waitForJobs();
            editor.reset();
            table.reset();
        }
        // Waits for the job queue while the event loop runs (Art-Net needs it).
        bool settle() { return F::settleLanes(*table); }
        QByteArray expectedLive(int row)
        {
            const RDM_ConfigParameters r = table->editorFixtures().at(row);
            const StandAlone_Scenes scene =
                table->sceneStore().value(QString::number(r.devUID.value)).value(0).scenes.at(r.presetNumber);
            return RDM_CreateTableModel::liveBlock(scene.channels, [this, row](int k) {
                       return editor->isFineIndex(k, row);
                   }).mid(1);
        }
        // From now on the raw fixture takes a SET of `pid` as `rewrite` makes its data,
        // and answers as it would to that.
        void rewriteRawSet(quint16 pid, std::function<QByteArray(const QByteArray &)> rewrite)
        {
            std::lock_guard<std::recursive_mutex> lock(rig.busOf(rawLink).mutex());
            SimRdmResponder::PidHandlers handlers = rawFixture->handlersOf(pid);
            const SimRdmResponder::Handler set = handlers.set;
            handlers.set = [set, rewrite](SimRdmResponder &r, const SimRdm::Request &q) {
                SimRdm::Request kept = q;
                kept.data = rewrite(q.data);
                return set(r, kept);
            };
            rawFixture->setHandlers(pid, handlers);
        }
        void tick(int row)
        {
            for (int j = 0; j < 2; ++j)
                editor->setData(editor->index(j, 0), j == row, RDM_CreateTableModel::SelectionRole);
            editor->valueChanged(row, 0, true);
        }
    };

    static int manualSets(const SimStandAloneModel &model)
    {
        int n = 0;
        for (const SimStandAloneModel::Command &c : model.state().log)
            n += c.pid == RDM_Pid::MANUAL_MODE && c.commandClass == 0x30 ? 1 : 0;
        return n;
    }

    // Runs the capture on a thread of its own, as the page's job does, and waits for it.
    static bool captureAll(Road &road)
    {
        std::atomic<bool> captured{false};
        std::thread capture([&road, &captured] {
            road.editor->storeCapturePreset();
            captured = true;
        });
        const bool done = QTest::qWaitFor([&captured] { return captured.load(); }, 120000);
        capture.join();
        return done;
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        QVERIFY(m_dir.isValid());
    }

    void road_data()
    {
        QTest::addColumn<bool>("gdtfOnCable");
        QTest::newRow("GDTF on the cable, raw on Art-Net") << true;
        QTest::newRow("GDTF on Art-Net, raw on the cable") << false;
    }
    void road()
    {
        QFETCH(bool, gdtfOnCable);
        Road road;
        QVERIFY(road.build(gdtfOnCable, m_dir.filePath(QStringLiteral("road%1").arg(gdtfOnCable))));
        QCOMPARE(road.area.channels.size(), 7);
        QVERIFY(road.settle());
        // Filling the editor shows each fixture its first scene.
        QCOMPARE(road.gdtfModel->shownOutput(), road.expectedLive(0));
        QCOMPARE(road.rawModel->shownOutput(), road.expectedLive(1));

        // A GDTF value edit, and a scene change.
        road.tick(0);
        road.editor->set_channelList(0, 200);
        road.editor->set_channelList(1, 1000); // 16-bit pan: 3, 232
        QVERIFY(road.settle());
        QVERIFY(road.settle());
        QCOMPARE(road.gdtfModel->shownOutput(), road.expectedLive(0));
        QCOMPARE(road.gdtfModel->shownOutput().mid(0, 3), QByteArray::fromHex("c803e8"));
        road.editor->nextScene();
        QVERIFY(road.settle());
        QCOMPARE(road.gdtfModel->shownOutput(), road.expectedLive(0));
        road.editor->setScene(0);

        // 200 quick edits of the raw fixture's zoom end on the last value.
        road.tick(1);
        QVERIFY(road.settle());
        const int before = manualSets(*road.rawModel);
        for (int v = 1; v <= 200; ++v)
            road.editor->setChannelValue(2, v);
        QVERIFY(road.settle());
        QCOMPARE(road.rawModel->shownOutput(), road.expectedLive(1));
        QCOMPARE(quint8(road.rawModel->shownOutput().at(2)), quint8(200));
        const int sets = manualSets(*road.rawModel) - before;
        QVERIFY(sets >= 1 && sets <= 200);
        qInfo() << "live SETs for 200 edits:" << sets;

        // Capture: three presets each, byte for byte, and the limit 3.
        QVERIFY(captureAll(road));
        const StandAlone_SceneStore store = road.table->sceneStore();
        for (int row = 0; row < 2; ++row) {
            const RDM_ConfigParameters r = road.table->editorFixtures().at(row);
            const QList<StandAlone_Scenes> scenes = store.value(QString::number(r.devUID.value)).value(0).scenes;
            const SimStandAloneModel::State state = (row == 0 ? road.gdtfModel : road.rawModel)->state();
            QCOMPARE(state.presets.size(), 3);
            QCOMPARE(int(state.available), 3);
            for (int g = 0; g < 3; ++g) {
                const QByteArray expected = RDM_CreateTableModel::presetBlock(
                    g + 1, scenes.at(g), scenes.at(g).channels, [&road, row](int k) { return road.editor->isFineIndex(k, row); });
                QCOMPARE(state.presets.value(g + 1), expected);
            }
        }
    }

    void refusedLiveValuesAreNamed_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::newRow("refused (NACK)") << int(RefusesLive::Nack);
        QTest::newRow("no answer") << int(RefusesLive::Silent);
        QTest::newRow("unplugged") << int(RefusesLive::Gone);
    }
    // A fixture that does not take the live values keeps showing what it showed: the
    // editor names it once (not at every edit), and again when programming starts anew
    // or when it refuses after having taken values in between. The other fixture is not
    // named.
    void refusedLiveValuesAreNamed()
    {
        QFETCH(int, refusal);
        Road road;
        QVERIFY(road.build(true, m_dir.filePath(QStringLiteral("live%1").arg(refusal))));
        QVERIFY(road.settle());
        road.tick(1);
        QVERIFY(road.settle());
        QCOMPARE(road.rawModel->shownOutput(), road.expectedLive(1));
        const QByteArray shown = road.rawModel->shownOutput();
        QSignalSpy failed(road.editor.get(), &RDM_CreateTableModel::emitFailedMessage);
        const auto refuse = [&road, refusal] {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(road.rawLink).mutex());
            if (refusal == int(RefusesLive::Gone))
                road.rig.busOf(road.rawLink).remove(kRaw);
            else
                road.rawFixture->addFault(SimFault{refusal == int(RefusesLive::Nack) ? SimFault::Nack : SimFault::Silent,
                                                   RDM_Pid::MANUAL_MODE, 0x0006, 0});
        };
        refuse();
        for (int v : {77, 78, 79}) {
            road.editor->setChannelValue(2, v);
            QVERIFY(road.settle());
        }
        QCOMPARE(road.rawModel->shownOutput(), shown);
        QCOMPARE(failed.size(), 1);
        const QString text = failed.first().first().toString();
        QVERIFY2(text.contains(QString::number(kRaw, 16)), qPrintable(text));
        QVERIFY2(!text.contains(QString::number(kGdtf, 16)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("did not take the scene values")), qPrintable(text));
        if (refusal == int(RefusesLive::Gone))
            return;
        // Programming starts again while it still refuses: it is named again, once.
        road.editor->onNewFixtureParametersReceived();
        QVERIFY(road.settle());
        road.editor->setChannelValue(2, 80);
        QVERIFY(road.settle());
        QCOMPARE(failed.size(), 2);
        QVERIFY2(failed.last().first().toString().contains(QString::number(kRaw, 16)),
                 qPrintable(failed.last().first().toString()));

        // It takes values again: nothing more is said, and it shows the edit.
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(road.rawLink).mutex());
            road.rawFixture->clearFaults();
        }
        road.editor->setChannelValue(2, 90);
        QVERIFY(road.settle());
        QCOMPARE(road.rawModel->shownOutput(), road.expectedLive(1));
        QCOMPARE(quint8(road.rawModel->shownOutput().at(2)), quint8(90));
        QCOMPARE(failed.size(), 2);
        // Refusing once more is news again.
        refuse();
        road.editor->setChannelValue(2, 91);
        QVERIFY(road.settle());
        QCOMPARE(quint8(road.rawModel->shownOutput().at(2)), quint8(90));
        QCOMPARE(failed.size(), 3);
        QVERIFY2(failed.last().first().toString().contains(QString::number(kRaw, 16)),
                 qPrintable(failed.last().first().toString()));
    }

    void ackedLiveValuesAreReadBack_data()
    {
        QTest::addColumn<int>("taken");     // how many values of the SET the fixture takes; -1: all
        QTest::addColumn<bool>("readable"); // whether it gives its output back
        QTest::addColumn<QString>("named");
        QTest::newRow("ACK, values ignored") << 0 << true << QStringLiteral("did not take the scene values");
        QTest::newRow("ACK, first value only") << 1 << true << QStringLiteral("did not take the scene values");
        QTest::newRow("ACK, output not given back") << -1 << false << QStringLiteral("cannot confirm");
    }
    // A fixture that answers ACK to the live values and keeps showing something else
    // (or cannot say what it shows) is never taken as showing the editor's values: the
    // output is read back, and the fixture is named once, not at every edit. Once it
    // shows what it is sent, nothing more is said.
    void ackedLiveValuesAreReadBack()
    {
        QFETCH(int, taken);
        QFETCH(bool, readable);
        QFETCH(QString, named);
        Road road;
        QVERIFY(road.build(true, m_dir.filePath(QStringLiteral("acked%1%2").arg(taken).arg(readable))));
        QVERIFY(road.settle());
        road.tick(1);
        QVERIFY(road.settle());
        QCOMPARE(road.rawModel->shownOutput(), road.expectedLive(1));
        const SimRdmResponder::PidHandlers honest = [&road] {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(road.rawLink).mutex());
            return road.rawFixture->handlersOf(RDM_Pid::MANUAL_MODE);
        }();
        if (taken >= 0)
            road.rewriteRawSet(RDM_Pid::MANUAL_MODE, [taken](const QByteArray &data) { return data.left(1 + taken); });
        if (!readable) {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(road.rawLink).mutex());
            SimRdmResponder::PidHandlers handlers = road.rawFixture->handlersOf(RDM_Pid::MANUAL_MODE);
            handlers.get = [](SimRdmResponder &, const SimRdm::Request &) {
                return SimRdmResponder::Reply::nack(0x0000); // unknown PID
            };
            road.rawFixture->setHandlers(RDM_Pid::MANUAL_MODE, handlers);
        }
        QSignalSpy failed(road.editor.get(), &RDM_CreateTableModel::emitFailedMessage);
        for (int v : {77, 78, 79}) {
            road.editor->setChannelValue(2, v);
            QVERIFY(road.settle());
        }
        QCOMPARE(failed.size(), 1);
        const QString text = failed.first().first().toString();
        QVERIFY2(text.contains(QString::number(kRaw, 16)), qPrintable(text));
        QVERIFY2(!text.contains(QString::number(kGdtf, 16)), qPrintable(text));
        QVERIFY2(text.contains(named), qPrintable(text));

        // It shows what it is sent again: nothing more is said.
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(road.rawLink).mutex());
            road.rawFixture->setHandlers(RDM_Pid::MANUAL_MODE, honest);
        }
        road.editor->setChannelValue(2, 90);
        QVERIFY(road.settle());
        QCOMPARE(quint8(road.rawModel->shownOutput().at(2)), quint8(90));
        QCOMPARE(failed.size(), 1);
    }

    void rigFixtureShowsTheSceneOfItsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("channels");
        QTest::newRow("Basic, 8 channels") << 1 << 8;
        QTest::newRow("Standard, 16 channels (the rig's)") << 2 << 16;
        QTest::newRow("Extended, 24 channels") << 3 << 24;
    }
    // The rig's stand-alone fixture over Art-Net, as the program meets it: its mode's
    // slots read out, a scene created from what it shows, the editor entered. The scene
    // has one channel per slot of the mode; the fixture shows the editor's values on
    // entering and after an edit, and nobody is told it did not take them.
    void rigFixtureShowsTheSceneOfItsMode()
    {
        QFETCH(int, mode);
        QFETCH(int, channels);
        constexpr int kSerial = 7;
        constexpr qint64 kUid = qint64(SimArtNetProgram::kStandAloneManufacturer) << 32 | kSerial;
        SimLinkRig rig{SimLinkRig::Link::ArtNet};
        std::unique_ptr<SimStandAloneModel> model;
        SimRdmResponder *fixture = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            model = SimArtNetProgram::addStandAloneFixture(rig.bus(), kSerial, 8, 0x0002A1000014LL);
            fixture = rig.find(kUid);
            QVERIFY(fixture);
            fixture->device(0).personality = uint8_t(mode);
            QCOMPARE(int(fixture->device(0).personalities.at(mode - 1).footprint), channels);
        }
        QVERIFY(rig.start());
        RDM_SelectTableModel table(rig.usb(), rig.artNet());
        RDM_CreateTableModel editor(&table);
        connect(&table, &RDM_SelectTableModel::emitNewFixtureParameters, &editor,
                &RDM_CreateTableModel::onNewFixtureParametersReceived, Qt::QueuedConnection);
        connect(&table, &RDM_SelectTableModel::sendModifiedModeList, &editor,
                &RDM_CreateTableModel::onModifiedListsReceived, Qt::QueuedConnection);
        const auto waitForJobs = qScopeGuard([&table] { table.waitForJobs(); });
        table.onNewFixtureParametersReceived(F::fixture(kUid, 0, rig.announcedType(), quint16(channels)));
        for (int k = 0; k < channels; ++k)
            table.onModifiedListsReceived(QString::number(kUid), QStringLiteral("list"),
                                          SimFixtureModels::slotDescription(k), 0);
        table.onModifiedListsReceived(QString::number(kUid), QStringLiteral("list\n**End**"), QString(), 0);
        QCOMPARE(table.rowCount(), 1);
        table.appendCreateTableFixture(0);
        QVERIFY(F::settleLanes(table));
        QCOMPARE(table.selectionCount(), 1);

        // What it shows before: 1, 2, 3, ... on every channel of its mode.
        QByteArray before(1, char(1));
        for (int k = 0; k < channels; ++k)
            before.append(char(k + 1));
        table.runJob([&table, &before] {
            table.setManualMode(kUid, uchar(before.size()), reinterpret_cast<uchar *>(before.data()));
        });
        QVERIFY(F::settleLanes(table));
        QCOMPARE(model->shownOutput(), before.mid(1));

        QSignalSpy failed(&editor, &RDM_CreateTableModel::emitFailedMessage);
        QSignalSpy jobFailed(&table, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        table.createLookClicked();
        QVERIFY(F::settleLanes(table));
        QVERIFY(F::settleLanes(table));
        const QList<StandAlone_Scenes> scenes = table.sceneStore().value(QString::number(kUid)).value(0).scenes;
        QCOMPARE(scenes.size(), 1);
        QCOMPARE(scenes.first().channels.size(), channels);
        QVERIFY(!scenes.first().unread);
        const auto live = [&table, &editor] {
            const StandAlone_Scenes scene =
                table.sceneStore().value(QString::number(kUid)).value(0).scenes.at(table.editorFixtures().at(0).presetNumber);
            return RDM_CreateTableModel::liveBlock(scene.channels, [&editor](int k) { return editor.isFineIndex(k, 0); });
        };
        QCOMPARE(live().size(), channels + 1);
        // The live values go out through the editor, which hears of the new scene by a
        // queued signal: on a loaded machine they may still be on their way when both
        // lanes are idle for a moment.
        QTRY_COMPARE_WITH_TIMEOUT(model->shownOutput(), live().mid(1), 30000);

        editor.setData(editor.index(0, 0), true, RDM_CreateTableModel::SelectionRole);
        editor.valueChanged(0, 0, true);
        editor.setChannelValue(channels - 1, 99);
        QVERIFY(F::settleLanes(table));
        QTRY_COMPARE_WITH_TIMEOUT(model->shownOutput(), live().mid(1), 30000);
        QCOMPARE(quint8(model->shownOutput().at(channels - 1)), quint8(99));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.first().first().toString()));
        QVERIFY2(jobFailed.isEmpty(), qPrintable(jobFailed.isEmpty() ? QString() : jobFailed.first().first().toString()));
    }

    // A fixture that stores every scene but refuses the scene count keeps playing as
    // many scenes as before: the capture names it, and only it.
    void refusedSceneCountIsNamed()
    {
        Road road;
        QVERIFY(road.build(true, m_dir.filePath(QStringLiteral("limit"))));
        QVERIFY(road.settle());
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(road.rawLink).mutex());
            road.rawFixture->addFault(SimFault{SimFault::Nack, RDM_Pid::PRESET_PLAYBACK_LIMIT, 0x0006, 0});
        }
        QSignalSpy failed(road.editor.get(), &RDM_CreateTableModel::emitFailedMessage);
        QVERIFY(captureAll(road));
        QCOMPARE(road.rawModel->state().presets.size(), 3);
        QCOMPARE(road.gdtfModel->state().presets.size(), 3);
        QCOMPARE(int(road.gdtfModel->state().available), 3);
        QCOMPARE(failed.size(), 1);
        const QString text = failed.first().first().toString();
        QVERIFY2(text.contains(QString::number(kRaw, 16)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("scene count could not be set")), qPrintable(text));
    }

    // A fixture that stores every scene and answers ACK to the scene count, but holds a
    // smaller count than asked (its own limit): it plays fewer scenes than were stored,
    // and the capture says so with the count it holds, for it only.
    void clampedSceneCountIsNamed()
    {
        Road road;
        QVERIFY(road.build(true, m_dir.filePath(QStringLiteral("clamp"))));
        QVERIFY(road.settle());
        road.rewriteRawSet(RDM_Pid::PRESET_PLAYBACK_LIMIT, [](const QByteArray &data) {
            return data.size() == 2 && quint8(data[1]) > 2 && data[0] == 0 ? QByteArray::fromHex("0002") : data;
        });
        QSignalSpy failed(road.editor.get(), &RDM_CreateTableModel::emitFailedMessage);
        QVERIFY(captureAll(road));
        QCOMPARE(road.rawModel->state().presets.size(), 3);
        QCOMPARE(int(road.rawModel->state().available), 2);
        QCOMPARE(int(road.gdtfModel->state().available), 3);
        QCOMPARE(failed.size(), 1);
        const QString text = failed.first().first().toString();
        QVERIFY2(text.contains(QString::number(kRaw, 16)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("It plays 2 scene(s), not the 3 asked.")), qPrintable(text));
    }

    // A fixture that keeps a fade within its own range and answers ACK to the capture:
    // each preset is read back once, and the capture names the times the fixture holds
    // against the ones asked, for that fixture only. A fixture that cannot give a
    // preset back leaves the ACK standing.
    void presetTimesHeldOtherwiseAreNamed()
    {
        Road road;
        QVERIFY(road.build(true, m_dir.filePath(QStringLiteral("times"))));
        QVERIFY(road.settle());
        // The raw fixture fades up in 3.0 s at most; the GDTF fixture gives scene 3 back
        // to nobody.
        road.rewriteRawSet(RDM_Pid::CAPTURE_PRESET, [](QByteArray data) {
            if (data.size() >= 8 && (quint8(data[2]) << 8 | quint8(data[3])) > 30)
                data.replace(2, 2, QByteArray::fromHex("001e"));
            return data;
        });
        road.gdtfModel->failPresetRead(3, false);
        QSignalSpy failed(road.editor.get(), &RDM_CreateTableModel::emitFailedMessage);
        QVERIFY(captureAll(road));
        QCOMPARE(road.rawModel->state().presets.size(), 3);
        QCOMPARE(road.gdtfModel->state().presets.size(), 3);
        for (const SimStandAloneModel *model : {road.rawModel.get(), road.gdtfModel.get()}) {
            int reads = 0;
            for (const SimStandAloneModel::Command &c : model->state().log)
                reads += c.pid == RDM_Pid::CAPTURE_PRESET && c.commandClass == 0x20 ? 1 : 0;
            QCOMPARE(reads, 3);
        }
        QCOMPARE(failed.size(), 1);
        const QString text = failed.first().first().toString();
        QVERIFY2(text.contains(QString::number(kRaw, 16)), qPrintable(text));
        QVERIFY2(!text.contains(QString::number(kGdtf, 16)), qPrintable(text));
        for (int scene = 1; scene <= 3; ++scene)
            QVERIFY2(text.contains(QStringLiteral("scene %1 up fade 3.0 s (asked 5.0 s)").arg(scene)), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("down fade")) && !text.contains(QStringLiteral("wait"))
                     && !text.contains(QStringLiteral("channel values")),
                 qPrintable(text));
    }

    // A fixture unplugged during the capture: the capture ends, names what it could
    // not store, and the fixture leaves the editor on the GUI thread.
    void unpluggedDuringCapture()
    {
        Road road;
        QVERIFY(road.build(true, m_dir.filePath(QStringLiteral("unplug"))));
        QVERIFY(road.settle());
        QSignalSpy failed(road.editor.get(), &RDM_CreateTableModel::emitFailedMessage);
        std::atomic<bool> captured{false};
        std::thread capture([&] {
            road.editor->storeCapturePreset();
            captured = true;
        });
        // Once the raw fixture's first preset is in, it goes.
        QTRY_VERIFY_WITH_TIMEOUT(!road.rawModel->state().presets.isEmpty() || captured.load(), 60000);
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.busOf(road.rawLink).mutex());
            road.rig.busOf(road.rawLink).remove(kRaw);
        }
        road.table->onExistingFixtureDisconnected(kRaw, 0);
        QCOMPARE(road.editor->rowCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(captured.load(), 120000);
        capture.join();
        QCOMPARE(road.gdtfModel->state().presets.size(), 3);
        if (road.rawModel->state().presets.size() < 3) {
            QVERIFY(!failed.isEmpty());
            QVERIFY(failed.last().first().toString().contains(QStringLiteral("could not be stored")));
        }
        QCOMPARE(road.table->selectionCount(), 1);
    }
};

QTEST_MAIN(TestStandAloneEditorRoad)
#include "tst_StandAloneEditorRoad.moc"
