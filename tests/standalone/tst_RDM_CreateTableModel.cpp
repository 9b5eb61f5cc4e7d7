#include <QtTest>

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QTemporaryDir>

#include <thread>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "standalone/StandAlone_Commands.h"
#include "ScriptedWorkerTransport.h"
#include "StandAloneEditorFixtures.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_CreateTableModel {

// The scene editor without fixtures to talk to: its rows over the selection table's
// editor list, the scene counters and navigation, ticks, Ctrl and identify, removal,
// the live and preset blocks, the capture's progress and the channel values of a
// small GDTF description.
namespace {
namespace F = StandAloneEditorFixtures;
constexpr qint64 kA = 0x7FF400000001LL;
constexpr qint64 kB = 0x7FF400000002LL;
const QString kShowFull = QStringLiteral("A show holds at most 255 scenes: no scene can be added.");
const QString kTooMany = QStringLiteral("Stand-Alone Programming not supported in the selected DMX Mode(s). Please "
                                        "select a DMX Mode with less channels for Stand-Alone Programming.");

QList<QPair<qint64, int>> identifies(const QSignalSpy &spy)
{
    QList<QPair<qint64, int>> out;
    for (const QList<QVariant> &args : spy) {
        const SetRDMParameter p = args.at(0).value<SetRDMParameter>();
        if (p.pid == RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE))
            out.append({p.deviceList.firstKey(), p.data[0]});
    }
    return out;
}
} // namespace

class TestRDM_CreateTableModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    struct Rig
    {
        RDM_SelectTableModel table;
        RDM_CreateTableModel editor{&table};
        // `cable`: the fixtures' link (none: nothing answers).
        explicit Rig(RDM_Communication *cable = nullptr) : table(cable, nullptr)
        {
            QObject::connect(&table, &RDM_SelectTableModel::emitExistingFixtureRemoved, &editor,
                             &RDM_CreateTableModel::onExistingFixtureDisconnected, Qt::DirectConnection);
        }
        ~Rig() { table.waitForJobs(); }
        // Fixtures in the editor: per fixture (current, count, largest) and its scenes.
        void load(const QList<RDM_ConfigParameters> &records, const QList<QList<StandAlone_Scenes>> &scenes)
        {
            StandAlone_SceneStore store;
            for (int i = 0; i < records.size(); ++i)
                store[QString::number(records.at(i).devUID.value)][records.at(i).subDevice].scenes = scenes.at(i);
            table.setEditorContent(records, store);
            editor.onNewFixtureParametersReceived();
            table.waitForJobs();
        }
        QList<StandAlone_Scenes> scenesOf(qint64 uid, int sub = 0) const
        {
            return table.sceneStore().value(QString::number(uid)).value(sub).scenes;
        }
        RDM_ConfigParameters row(int i) const { return table.editorFixtures().value(i); }
    };

    RDM_ConfigParameters readyFixture(qint64 uid, quint16 current, quint16 count, quint16 largest, quint16 sub = 0)
    {
        RDM_ConfigParameters r = F::fixture(uid, sub);
        F::ready(r, current, count, largest);
        return r;
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        QVERIFY(m_dir.isValid());
    }

    void emptyEditor()
    {
        Rig rig;
        QAbstractItemModelTester tester(&rig.editor);
        QCOMPARE(rig.editor.currentScene(), ushort(0));
        QCOMPARE(rig.editor.availableScene(), ushort(0));
        QCOMPARE(rig.editor.maxScene(), ushort(0));
        QVERIFY(!rig.editor.isGDTFAvailable());
        rig.editor.ctrlPressed(true);
        rig.editor.nextScene();
        rig.editor.addScene();
        QCOMPARE(rig.editor.getFaderList(), QStringList());
        QCOMPARE(rig.editor.columnCount(), 7);
    }

    // Scene navigation, add and delete over two fixtures that move together. Add and
    // delete check every fixture first: one at its limit changes nobody.
    void sceneCounters_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QList<int>>("first");  // current, count, largest
        QTest::addColumn<QList<int>>("second");
        QTest::addColumn<QList<int>>("expected"); // current, count of both
        QTest::addColumn<QString>("message");
        QTest::newRow("next wraps") << "next" << QList<int>{4, 5, 9} << QList<int>{4, 5, 9} << QList<int>{0, 5} << "";
        QTest::newRow("next") << "next" << QList<int>{1, 5, 9} << QList<int>{1, 5, 9} << QList<int>{2, 5} << "";
        QTest::newRow("prev wraps") << "prev" << QList<int>{0, 5, 9} << QList<int>{0, 5, 9} << QList<int>{4, 5} << "";
        QTest::newRow("set -1") << "set-1" << QList<int>{1, 5, 9} << QList<int>{1, 5, 9} << QList<int>{4, 5} << "";
        QTest::newRow("set 7") << "set7" << QList<int>{1, 5, 9} << QList<int>{1, 5, 9} << QList<int>{0, 5} << "";
        QTest::newRow("set 2") << "set2" << QList<int>{1, 5, 9} << QList<int>{1, 5, 9} << QList<int>{2, 5} << "";
        QTest::newRow("add") << "add" << QList<int>{1, 3, 5} << QList<int>{1, 3, 5} << QList<int>{2, 4} << "";
        QTest::newRow("add, second at limit") << "add" << QList<int>{1, 3, 5} << QList<int>{1, 3, 3}
                                              << QList<int>{1, 3} << "You've reached Maximum scene Limit";
        // A show file holds 255 scenes, whatever more a fixture declares (65535 fills
        // the field): the 256th is refused where it is added, not when the show is saved.
        QTest::newRow("add the 255th of 65535") << "add" << QList<int>{253, 254, 65535} << QList<int>{253, 254, 300}
                                                << QList<int>{254, 255} << "";
        QTest::newRow("add the 256th of 65535") << "add" << QList<int>{254, 255, 65535} << QList<int>{254, 255, 65535}
                                                << QList<int>{254, 255} << kShowFull;
        QTest::newRow("add the 256th of 300") << "add" << QList<int>{0, 255, 65535} << QList<int>{0, 255, 300}
                                              << QList<int>{0, 255} << kShowFull;
        QTest::newRow("delete first") << "delete" << QList<int>{0, 3, 5} << QList<int>{0, 3, 5} << QList<int>{0, 2}
                                      << "";
        QTest::newRow("delete last") << "delete" << QList<int>{2, 3, 5} << QList<int>{2, 3, 5} << QList<int>{1, 2}
                                     << "";
        QTest::newRow("delete, second has one") << "delete" << QList<int>{0, 3, 5} << QList<int>{0, 1, 5}
                                                << QList<int>{0, -1} << "You've reached Minimum scene Limit";
    }
    void sceneCounters()
    {
        QFETCH(QString, op);
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        QFETCH(QList<int>, expected);
        QFETCH(QString, message);
        Rig rig;
        QSignalSpy limit(&rig.editor, &RDM_CreateTableModel::emitLimitMessage);
        const QList<StandAlone_Channel> channels = F::rawChannels({1, 2, 3});
        rig.load({readyFixture(kA, quint16(first[0]), quint16(first[1]), quint16(first[2])),
                  readyFixture(kB, quint16(second[0]), quint16(second[1]), quint16(second[2]))},
                 {F::scenes(channels, first[1]), F::scenes(channels, second[1])});
        const QList<StandAlone_Scenes> before = rig.scenesOf(kA);
        if (op == "next")
            rig.editor.nextScene();
        else if (op == "prev")
            rig.editor.prevScene();
        else if (op.startsWith("set"))
            rig.editor.setScene(op.mid(3).toInt());
        else if (op == "add")
            rig.editor.addScene();
        else
            rig.editor.deleteScene();
        QCOMPARE(int(rig.row(0).presetNumber), expected[0]);
        QCOMPARE(int(rig.row(1).presetNumber), expected[0]);
        QCOMPARE(int(rig.editor.currentScene()), expected[0]);
        if (!message.isEmpty()) {
            QCOMPARE(limit.size(), 1);
            QCOMPARE(limit.first().at(0).toString(), QStringLiteral("Limit Reached"));
            QCOMPARE(limit.first().at(1).toString(), message);
            QCOMPARE(rig.scenesOf(kA), before); // nobody changed
            QCOMPARE(int(rig.row(0).presetCount), first[1]);
            QCOMPARE(int(rig.row(1).presetCount), second[1]);
            return;
        }
        QCOMPARE(limit.size(), 0);
        QCOMPARE(int(rig.row(0).presetCount), expected[1]);
        QCOMPARE(int(rig.row(1).presetCount), expected[1]);
        QCOMPARE(rig.scenesOf(kA).size(), expected[1]);
        QCOMPARE(rig.scenesOf(kB).size(), expected[1]);
        if (op == "add") // a copy of the current scene after it
            QCOMPARE(rig.scenesOf(kA).at(first[0] + 1), before.at(first[0]));
        if (op == "delete" && first[0] == 0)
            QCOMPARE(rig.scenesOf(kA).at(0), before.at(1));
    }

    // The limit message of a scene operation run on a pool thread reaches a receiver
    // on the GUI thread queued.
    void limitMessageFromPool()
    {
        Rig rig;
        rig.load({readyFixture(kA, 0, 2, 2)}, {F::scenes(F::rawChannels({1}), 2)});
        QThread *receivedOn = nullptr;
        connect(&rig.editor, &RDM_CreateTableModel::emitLimitMessage, this,
                [&receivedOn] { receivedOn = QThread::currentThread(); });
        std::thread pool([&] { rig.editor.addScene(); });
        pool.join();
        QTRY_VERIFY_WITH_TIMEOUT(receivedOn != nullptr, 10000);
        QCOMPARE(receivedOn, QThread::currentThread());
    }

    // Ticks: compatible selected fixtures tick together and take the edited fixture's
    // scenes; an incompatible one is unticked; Ctrl greys out what cannot join.
    void ticksAndCtrl()
    {
        Rig rig;
        QAbstractItemModelTester tester(&rig.editor);
        const QList<StandAlone_Channel> three = F::rawChannels({1, 2, 3});
        rig.load({readyFixture(kA, 0, 2, 5), readyFixture(kB, 0, 3, 5), readyFixture(kB + 1, 0, 2, 5)},
                 {F::scenes(three, 2), F::scenes(F::rawChannels({9, 9, 9}), 3), F::scenes(three, 2)});
        // Slot names: A and B alike (case aside), C has another layout.
        rig.table.onModifiedListsReceived(QString::number(kA), "l", "Dimmer", 0);
        rig.table.onModifiedListsReceived(QString::number(kA), "l", "Pan", 0);
        rig.table.onModifiedListsReceived(QString::number(kB), "l", "DIMMER", 0);
        rig.table.onModifiedListsReceived(QString::number(kB), "l", "pan", 0);
        rig.table.onModifiedListsReceived(QString::number(kB + 1), "l", "Dimmer", 0);
        rig.editor.onModifiedListsReceived();
        QVERIFY(rig.editor.compareDMXChannels(0, 1));
        QVERIFY(!rig.editor.compareDMXChannels(0, 2));

        // Tick A alone: A is edited.
        rig.editor.setData(rig.editor.index(0, 0), true, RDM_CreateTableModel::SelectionRole);
        rig.editor.valueChanged(0, 0, true);
        QCOMPARE(rig.editor.getLastRowIndex(), 0);
        QCOMPARE(rig.editor.getFaderList(), QStringList({"Dimmer", "Pan"}));
        // Select A and B, tick B: both ticked, B takes A's show.
        rig.editor.setData(rig.editor.index(1, 0), true, RDM_CreateTableModel::SelectionRole);
        rig.editor.valueChanged(1, 0, true);
        QVERIFY(rig.editor.data(rig.editor.index(0, 0), 1).toBool());
        QVERIFY(rig.editor.data(rig.editor.index(1, 0), 1).toBool());
        QCOMPARE(rig.scenesOf(kB), rig.scenesOf(kA));
        QCOMPARE(int(rig.row(1).presetCount), 2);
        QCOMPARE(rig.editor.getLastRowIndex(), 1);
        // Ctrl: C cannot join the edited B.
        rig.editor.ctrlPressed(true);
        QVERIFY(rig.editor.getViewEnabled(0));
        QVERIFY(!rig.editor.getViewEnabled(2));
        rig.editor.ctrlPressed(false);
        QVERIFY(rig.editor.getViewEnabled(2));
        // Select C as well and tick it: incompatible with the others, ticked alone.
        rig.editor.setData(rig.editor.index(2, 0), true, RDM_CreateTableModel::SelectionRole);
        rig.editor.setData(rig.editor.index(0, 0), false, RDM_CreateTableModel::SelectionRole);
        rig.editor.setData(rig.editor.index(1, 0), false, RDM_CreateTableModel::SelectionRole);
        rig.editor.valueChanged(2, 0, true);
        QVERIFY(!rig.editor.data(rig.editor.index(0, 0), 1).toBool());
        QVERIFY(!rig.editor.data(rig.editor.index(1, 0), 1).toBool());
        QVERIFY(rig.editor.data(rig.editor.index(2, 0), 1).toBool());
        // Unticking leaves no edited row.
        rig.editor.valueChanged(2, 0, false);
        QCOMPARE(rig.editor.getLastRowIndex(), -1);
    }

    // Selecting a cell makes its fixture identify; leaving the selection stops it.
    void identifyOnSelection()
    {
        Rig rig;
        rig.load({readyFixture(kA, 0, 1, 5), readyFixture(kB, 0, 1, 5)},
                 {F::scenes(F::rawChannels({1}), 1), F::scenes(F::rawChannels({1}), 1)});
        QSignalSpy spy(&rig.editor, &RDM_CreateTableModel::setRDMParameter);
        rig.editor.clickedOnCell({rig.editor.index(0, 4), rig.editor.index(1, 4)});
        rig.editor.clickedOnCell({rig.editor.index(1, 4)});
        const QList<QPair<qint64, int>> expected{{kA, 1}, {kB, 1}, {kA, 0}};
        QCOMPARE(identifies(spy), expected);
        QVERIFY(rig.editor.data(rig.editor.index(1, 4), RDM_CreateTableModel::SelectionRole).toBool());
        QVERIFY(!rig.editor.data(rig.editor.index(0, 4), RDM_CreateTableModel::SelectionRole).toBool());
    }

    // A fixture leaves the editor by UID and sub-device, between the editor's own
    // begin/endRemoveRows; the edited row follows its fixture.
    void removal()
    {
        Rig rig;
        QAbstractItemModelTester tester(&rig.editor);
        rig.load({readyFixture(kA, 0, 1, 5, 1), readyFixture(kA, 0, 1, 5, 2), readyFixture(kB, 0, 1, 5)},
                 {F::scenes(F::rawChannels({1}), 1), F::scenes(F::rawChannels({2}), 1),
                  F::scenes(F::rawChannels({3}), 1)});
        rig.editor.setData(rig.editor.index(2, 0), true, RDM_CreateTableModel::SelectionRole);
        rig.editor.valueChanged(2, 0, true);
        QCOMPARE(rig.editor.getLastRowIndex(), 2);
        rig.table.removeCTIndex(kA, 2);
        QCOMPARE(rig.editor.rowCount(), 2);
        QCOMPARE(int(rig.row(0).subDevice), 1);
        QCOMPARE(rig.row(1).devUID.value, kB);
        QCOMPARE(rig.editor.getLastRowIndex(), 1);
        rig.table.removeCTIndex(kB, 0);
        QCOMPARE(rig.editor.rowCount(), 1);
        QCOMPARE(rig.editor.getLastRowIndex(), -1);
        rig.editor.reinitBuffer();
        QCOMPARE(rig.editor.rowCount(), 0);
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<QString>("mode");
        QTest::newRow("five words") << "1: A B C D E" << "A B C D";
        QTest::newRow("two words and footprint") << "2: Extended 16bit 32ch" << "Extended 16bit";
        QTest::newRow("footprint repeated") << "2: Extended 16ch 16ch" << "Extended";
        QTest::newRow("one word") << "1:Basic" << "";
        QTest::newRow("extended 16ch") << "2: Extended 16ch" << "Extended";
        QTest::newRow("MODE and ch skipped") << "1: MODE Basic 12ch x" << "Basic";
    }
    void rowTexts()
    {
        QFETCH(QString, modeText);
        QFETCH(QString, mode);
        Rig rig;
        RDM_ConfigParameters r = readyFixture(kA, 0, 1, 5);
        r.personality.value.modeText = modeText;
        rig.load({r}, {F::scenes(F::rawChannels({1}), 1)});
        rig.editor.onModifiedListsReceived();
        QCOMPARE(rig.editor.getMode(0), mode);
        QCOMPARE(rig.editor.getMode(5), QString());
        QCOMPARE(rig.editor.getModel(5), 0);
        QCOMPARE(rig.editor.getCurrentModeTypeIndex(0), 0);
    }

    void columnWidths()
    {
        Rig rig;
        QSettings store(QStringLiteral("pellam"), QStringLiteral("orbanis"));
        store.remove(QStringLiteral("column_width/SELECT_Width-2"));
        QCOMPARE(rig.editor.getColumnWidth(2), 165);
        QVERIFY(!store.contains(QStringLiteral("column_width/SELECT_Width-2")));
        store.setValue(QStringLiteral("column_width/SELECT_Width-2"), 30);
        store.sync();
        QCOMPARE(rig.editor.getColumnWidth(2), 50);
        QCOMPARE(rig.editor.getColumnWidth(7), 0);
    }

    // The blocks the fixtures get: live (flag, values, forced zeros) and preset
    // (header, values).
    void blocks_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QString>("names"); // comma-separated channel names
        QTest::addColumn<int>("fine");      // coarse index of a 16-bit pair, -1 none
        QTest::addColumn<QByteArray>("live");
        QTest::addColumn<QByteArray>("captured"); // channel bytes of the preset
        QTest::newRow("16-bit pair") << QList<int>{1000, 0, 7} << ",," << 0 << QByteArray::fromHex("0103e807")
                                     << QByteArray::fromHex("03e807");
        QTest::newRow("No Function") << QList<int>{128, 5} << "No Function," << -1 << QByteArray::fromHex("010005")
                                     << QByteArray::fromHex("8005");
        QTest::newRow("Settings, No Feature") << QList<int>{9, 9, 9} << "Settings,No Feature,Dimmer" << -1
                                              << QByteArray::fromHex("01000009") << QByteArray::fromHex("090909");
        QTest::newRow("pair last") << QList<int>{4, 0x1234} << "," << 1 << QByteArray::fromHex("010412")
                                   << QByteArray::fromHex("0412");
    }
    void blocks()
    {
        QFETCH(QList<int>, values);
        QFETCH(QString, names);
        QFETCH(int, fine);
        QFETCH(QByteArray, live);
        QFETCH(QByteArray, captured);
        QList<StandAlone_Channel> channels = F::rawChannels(values);
        const QStringList nameList = names.split(',');
        for (int i = 0; i < channels.size(); ++i)
            channels[i].channelName = nameList.value(i);
        const auto isFine = [fine](int k) { return k == fine; };
        QCOMPARE(RDM_CreateTableModel::liveBlock(channels, isFine), live);
        StandAlone_Scenes timing;
        timing.upFade = 30;
        timing.downFade = 50;
        timing.duration = 100;
        QCOMPARE(RDM_CreateTableModel::presetBlock(2, timing, channels, isFine),
                 QByteArray::fromHex("0002001e00320032") + captured);
    }

    // Times are 16-bit tenths: a fade longer than the scene waits 0, not ~6553 s.
    void presetTiming_data()
    {
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("wait 50") << 30 << 50 << 100 << QByteArray::fromHex("0001001e00320032");
        QTest::newRow("fade above duration") << 0 << 80 << 50 << QByteArray::fromHex("0001000000500000");
        QTest::newRow("negative") << -5 << -5 << -10 << QByteArray::fromHex("0001000000000000");
        QTest::newRow("too long") << 70000 << 0 << 131070 << QByteArray::fromHex("0001ffff0000ffff");
    }
    void presetTiming()
    {
        QFETCH(int, up);
        QFETCH(int, down);
        QFETCH(int, duration);
        QFETCH(QByteArray, header);
        StandAlone_Scenes timing;
        timing.upFade = up;
        timing.downFade = down;
        timing.duration = duration;
        QCOMPARE(RDM_CreateTableModel::presetBlock(1, timing, {}, {}), header);
    }

    void channelLimit()
    {
        QCOMPARE(RDM_CreateTableModel::liveBlock(F::rawChannels(QList<int>(222, 1)), {}).size(), 223);
        QVERIFY(RDM_CreateTableModel::liveBlock(F::rawChannels(QList<int>(223, 1)), {}).isEmpty());
        QCOMPARE(RDM_CreateTableModel::presetBlock(1, {}, F::rawChannels(QList<int>(222, 1)), {}).size(), 230);
        QVERIFY(RDM_CreateTableModel::presetBlock(1, {}, F::rawChannels(QList<int>(223, 1)), {}).isEmpty());
        // Live output of a 223-channel scene says so and sends nothing.
        Rig rig;
        QSignalSpy failed(&rig.editor, &RDM_CreateTableModel::emitFailedMessage);
        rig.load({readyFixture(kA, 0, 1, 5)}, {F::scenes(F::rawChannels(QList<int>(223, 1)), 1)});
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.pendingLiveSends(), 0, 30000); // the load's own send
        rig.editor.sendValueThread(0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), kTooMany);
        // Each fader move sends again: the failures kept on screen get it once.
        rig.editor.sendValueThread(0);
        rig.editor.sendValueThread(0);
        QCOMPARE(failed.size(), 1);
    }

    // Progress over two fixtures of three scenes; with nothing answering, every scene
    // is named as not stored. Without fixtures nothing happens; a fixture with fewer
    // scenes is not read past its list.
    void captureProgress()
    {
        Rig rig;
        rig.load({readyFixture(kA, 0, 3, 5), readyFixture(kB, 0, 3, 5)},
                 {F::scenes(F::rawChannels({1}), 3), F::scenes(F::rawChannels({1}), 3)});
        QSignalSpy progress(&rig.editor, &RDM_CreateTableModel::emitSceneSavingMessage);
        QSignalSpy failed(&rig.editor, &RDM_CreateTableModel::emitFailedMessage);
        rig.editor.storeCapturePreset();
        QStringList texts;
        QList<int> percents;
        for (const QList<QVariant> &args : progress) {
            texts.append(args.at(0).toString());
            percents.append(args.at(1).toInt());
        }
        QCOMPARE(texts, QStringList({"Open", " ( 0 / 6 )", " ( 1 / 6 )", " ( 2 / 6 )", " ( 3 / 6 )", " ( 4 / 6 )",
                                     " ( 5 / 6 )", " Completed "}));
        QCOMPARE(percents, QList<int>({0, 0, 16, 33, 50, 66, 83, 0}));
        // Nothing answers here: each fixture names the scenes it did not store.
        QCOMPARE(failed.size(), 2);
        QVERIFY(failed.at(0).first().toString().startsWith("Scene(s) 1, 2, 3 could not be stored"));
    }

    // Scenes with too many channels to capture: the advice to pick another DMX mode is
    // given once, not once per scene of every fixture (the list of failures would fill
    // with it), and each fixture names the scenes it did not store.
    void captureOfTooManyChannelsToldOnce()
    {
        Rig rig;
        rig.load({readyFixture(kA, 0, 3, 5), readyFixture(kB, 0, 3, 5)},
                 {F::scenes(F::rawChannels(QList<int>(223, 1)), 3), F::scenes(F::rawChannels(QList<int>(223, 1)), 3)});
        QSignalSpy failed(&rig.editor, &RDM_CreateTableModel::emitFailedMessage);
        rig.editor.storeCapturePreset();
        QStringList texts;
        for (const QList<QVariant> &args : failed)
            texts.append(args.first().toString());
        QCOMPARE(texts.count(kTooMany), 1);
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.first(), kTooMany);
        for (int i = 1; i < 3; ++i)
            QVERIFY2(texts.at(i).startsWith("Scene(s) 1, 2, 3 could not be stored in fixture"), qPrintable(texts.at(i)));
    }

    // The capture of a fixture whose every request the network refused on the spot (no
    // route to its node) names it not sent, in the words the other stand-alone commands
    // use, and so does one whose link stopped itself after a write failed for good; one
    // whose link the user stopped as the capture was to go out is named as not sent it
    // as the link was stopped; one whose requests left and went unanswered is named as
    // ever.
    void captureNamesAFixtureTheNetworkRefusedNotSent_data()
    {
        QTest::addColumn<int>("link"); // 0 every request unanswered, 1 refused by the network,
                                       // the link stops at the first request: 2 by the user, 3 failed for good
        QTest::addColumn<QString>("named"); // what follows the fixture's name
        const QString failed = QStringLiteral(" (not sent: the fixture's link failed to send)");
        QTest::newRow("every request refused by the network") << 1 << failed;
        QTest::newRow("every request unanswered") << 0 << QString();
        QTest::newRow("link stopped by the user") << 2 << QStringLiteral(" (not sent: the fixture's link was stopped)");
        QTest::newRow("link failed for good") << 3 << failed;
    }
    void captureNamesAFixtureTheNetworkRefusedNotSent()
    {
        QFETCH(int, link);
        QFETCH(QString, named);
        ScriptedWorkerTransport cable;
        cable.setDefaultReply(link == 0 ? ScriptedWorkerTransport::failure(RDM_Packet::ResultTimeout)
                                        : ScriptedWorkerTransport::notSent());
        if (link >= 2) {
            cable.respond(kA, RDM_Pid::CAPTURE_PRESET, [&cable, link](const RDM_Packet &) {
                cable.stop(link == 3);
                return ScriptedWorkerTransport::notSent();
            });
        }
        Rig rig(&cable);
        rig.table.onNewFixtureParametersReceived(F::fixture(kA));
        rig.load({readyFixture(kA, 0, 2, 5)}, {F::scenes(F::rawChannels({1}), 2)});
        QSignalSpy failed(&rig.editor, &RDM_CreateTableModel::emitFailedMessage);
        rig.editor.storeCapturePreset();
        QVERIFY(!cable.callsFor(RDM_Pid::CAPTURE_PRESET).isEmpty());
        QCOMPARE(failed.size(), 1);
        const QString name = StandAlone_Commands::fixtureText(rig.row(0)) + named;
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("Scene(s) 1, 2 could not be stored in fixture %1. Its scene count could not be set "
                                "to 0: it plays as many scene(s) as before.")
                     .arg(name));
    }

    // A fixture with fewer scenes than the first is not read past its list; without
    // fixtures nothing happens.
    void captureUnevenAndEmpty()
    {
        Rig rig;
        rig.load({readyFixture(kA, 0, 3, 5), readyFixture(kB, 0, 2, 5)},
                 {F::scenes(F::rawChannels({1}), 3), F::scenes(F::rawChannels({1}), 2)});
        QSignalSpy progress(&rig.editor, &RDM_CreateTableModel::emitSceneSavingMessage);
        QSignalSpy failed(&rig.editor, &RDM_CreateTableModel::emitFailedMessage);
        rig.editor.storeCapturePreset();
        QCOMPARE(progress.size(), 1 + 3 + 2 + 1);
        QCOMPARE(failed.size(), 2);
        QVERIFY(failed.at(1).first().toString().startsWith("Scene(s) 1, 2, 3 could not be stored"));

        Rig none;
        QSignalSpy nothing(&none.editor, &RDM_CreateTableModel::emitSceneSavingMessage);
        none.editor.storeCapturePreset();
        QCOMPARE(nothing.size(), 0);
    }

    // Channel values of a GDTF fixture: lists of the shown function, which function a
    // value belongs to, mode-master switching, a channel naming itself as master, the
    // value range and the copy to another ticked fixture.
    void channelValues()
    {
        GdtfLinkInfo area = F::readGdtfArea(m_dir.filePath(QStringLiteral("spot")));
        QCOMPARE(area.gdtfAvailable, quint8(1));
        QCOMPARE(area.channels.size(), 7);
        QVERIFY(area.fineChannels.contains(1));
        QVERIFY(area.modeMasterChannels.contains(3));
        QVERIFY(area.modeDependentChannels.contains(4));
        // The strobe names itself as its mode master; whether or not the reader links
        // it so, the editor must end its follow-up: link it here.
        area.modeMasterChannels.insert(6, 6);
        area.modeDependentChannels.insert(6, 6);
        area.channels[6].dependentChannels = QStringList{QStringLiteral("6")};
        Rig rig;
        QList<RDM_ConfigParameters> fixtures;
        QList<QList<StandAlone_Scenes>> scenes;
        for (const qint64 uid : {kA, kB}) {
            RDM_ConfigParameters r = readyFixture(uid, 0, 1, 5);
            r.gdtfLink.value = area;
            fixtures.append(r);
            scenes.append(F::scenes(area.channels, 1));
        }
        rig.load(fixtures, scenes);
        // The view: a master's follow-up chooses the dependent channel's function.
        connect(&rig.editor, &RDM_CreateTableModel::emitFunManualChanged, &rig.editor,
                [&rig](int ch, int combIndex, bool isManual) {
                    const QStringList offered = rig.editor.channel_functionsList(ch);
                    rig.editor.set_functionsList(ch, combIndex, isManual, offered.value(combIndex));
                });
        for (int row : {0, 1}) {
            rig.editor.setData(rig.editor.index(row, 0), true, RDM_CreateTableModel::SelectionRole);
        }
        rig.editor.valueChanged(0, 0, true);
        QCOMPARE(rig.editor.getLastRowIndex(), 0);
        QVERIFY(rig.editor.isGDTFAvailable());
        QCOMPARE(rig.editor.getFaderList(), area.channelNames);
        QVERIFY(rig.editor.isFineIndex(1));
        QVERIFY(!rig.editor.isFineIndex(2));

        // Lists of the shown function (function 0 while none is named).
        QCOMPARE(rig.editor.channel_setList(0).mid(2, 2), QStringList({"Closed", "Open"}));
        QCOMPARE(rig.editor.channel_allLists(0).value("setList").toStringList(), rig.editor.channel_setList(0));
        QCOMPARE(rig.editor.channel_functionsList(3), QStringList({"Wheel", "Spin"}));
        QCOMPARE(rig.editor.channel_functionsList(4), QStringList({"Gobo"}));
        QCOMPARE(rig.editor.channel_setList(99), QStringList());

        // Which function a value belongs to.
        const int wheelMax = rig.editor.getChannelMax(3);
        QCOMPARE(rig.editor.check_Range(3, 64), -1);  // inside the shown function
        QCOMPARE(rig.editor.check_Range(3, 150), 1);  // the next function
        QCOMPARE(rig.editor.check_Range(3, wheelMax + 1), -1);
        QCOMPARE(rig.editor.check_Range(99, 1), 0);

        // Master switching: the wheel into its spin range moves the gobo to its
        // shake functions, reset to its minimum.
        rig.editor.set_channelList(4, 100);
        rig.editor.set_channelList(3, 150, true);
        QCOMPARE(rig.editor.channel_functionsList(4), QStringList({"GoboShake"}));
        QCOMPARE(rig.editor.current_setList().at(4), QStringLiteral("0"));
        QCOMPARE(rig.editor.current_setList().at(3), QStringLiteral("150"));

        // A channel that names itself as master is followed once and the edit ends.
        rig.editor.set_channelList(6, 30);
        QCOMPARE(rig.editor.current_setList().at(6), QStringLiteral("30"));

        // Values stay in the channel's width.
        rig.editor.set_channelList(0, 300);
        QCOMPARE(rig.editor.current_setList().at(0), QStringLiteral("255"));
        rig.editor.set_channelList(1, 70000);
        QCOMPARE(rig.editor.current_setList().at(1), QStringLiteral("65535"));
        rig.editor.set_channelList(0, -4);
        QCOMPARE(rig.editor.current_setList().at(0), QStringLiteral("0"));

        // The ticked compatible fixture takes the edited one's show.
        rig.table.waitForJobs();
        QCOMPARE(rig.scenesOf(kB), rig.scenesOf(kA));
    }

    // A mode of more than 223 channels refuses every value edit.
    void valueEditRefused()
    {
        Rig rig;
        RDM_ConfigParameters r = readyFixture(kA, 0, 1, 5);
        r.gdtfLink.value.gdtfAvailable = 1;
        const QList<StandAlone_Channel> channels = F::rawChannels(QList<int>(224, 1));
        for (int i = 0; i < 224; ++i)
            r.gdtfLink.value.channelNames.append(QStringLiteral("c%1").arg(i));
        r.gdtfLink.value.channels = channels;
        rig.load({r}, {F::scenes(channels, 1)});
        rig.editor.setData(rig.editor.index(0, 0), true, RDM_CreateTableModel::SelectionRole);
        rig.editor.valueChanged(0, 0, true);
        QSignalSpy failed(&rig.editor, &RDM_CreateTableModel::emitFailedMessage);
        const QList<StandAlone_Scenes> before = rig.scenesOf(kA);
        rig.editor.set_channelList(0, 9);
        rig.editor.setChannelValue(0, 9);
        QCOMPARE(failed.size(), 2);
        QCOMPARE(rig.scenesOf(kA), before);
    }

    // Raw fixtures: values by slot, clamped to the slot's width.
    void rawValues()
    {
        Rig rig;
        rig.load({readyFixture(kA, 0, 1, 5)}, {F::scenes(F::rawChannels({1, 2, 3}), 1)});
        rig.table.onModifiedListsReceived(QString::number(kA), "l", "Dimmer", 0);
        rig.table.onModifiedListsReceived(QString::number(kA), "l", "Dimmer fine", 0);
        rig.table.onModifiedListsReceived(QString::number(kA), "l **End**", "Zoom", 0);
        rig.editor.onModifiedListsReceived();
        rig.editor.setData(rig.editor.index(0, 0), true, RDM_CreateTableModel::SelectionRole);
        rig.editor.valueChanged(0, 0, true);
        QVERIFY(rig.editor.isFineIndex(0));
        rig.editor.setChannelValue(0, 70000);
        rig.editor.setChannelValue(2, 300);
        QCOMPARE(rig.editor.getFaderValue(), QStringList({"65535", "2", "255"}));
        // An added scene is a deep copy: editing it leaves the scene it came from.
        rig.editor.addScene();
        rig.editor.setChannelValue(1, 99);
        QCOMPARE(rig.scenesOf(kA).at(0).channels.at(1).value, QStringLiteral("2"));
        QCOMPARE(rig.scenesOf(kA).at(1).channels.at(1).value, QStringLiteral("99"));
    }
};

} // namespace tst_RDM_CreateTableModel

using tst_RDM_CreateTableModel::TestRDM_CreateTableModel;
QTEST_MAIN(TestRDM_CreateTableModel)
#include "tst_RDM_CreateTableModel.moc"
