#include <QtTest>

#include <atomic>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/StandAlone_Commands.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "SimLinkRig.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"

// Taking fixtures into the editor, and the create and fetch jobs over simulated
// fixtures on the cable: the refusals while a mode is not read out or too large, a
// created scene from the fixture's current output (16-bit pairs from two bytes), a
// fetch that brings every fixture to the same number of presets without asking any
// for more than it holds, the fetch's progress, and a fixture leaving during a job.
namespace {
namespace F = StandAloneEditorFixtures;
constexpr qint64 kJobsA = 0x7FF400000051LL;
constexpr qint64 kJobsB = 0x7FF400000052LL;

RDM_ConfigParameters jobsCounts(quint16 count, quint16 largest)
{
    RDM_ConfigParameters r;
    r.presetCount = count;
    r.presetLimit = largest;
    return r;
}
} // namespace

class tst_RDM_SelectTableSceneJobs : public QObject
{
    Q_OBJECT

    struct Rig
    {
        SimLinkRig rig{SimLinkRig::Link::Cable};
        std::unique_ptr<SimStandAloneModel> a;
        std::unique_ptr<SimStandAloneModel> b;
        std::unique_ptr<RDM_SelectTableModel> table;

        bool build(int maxA, int maxB, quint16 footprint = 3)
        {
            a = std::make_unique<SimStandAloneModel>(rig.addFullFixture(kJobsA, 0, 1), maxA, 3);
            b = std::make_unique<SimStandAloneModel>(rig.addFullFixture(kJobsB, 0, 2), maxB, 3);
            if (!rig.start())
                return false;
            table = std::make_unique<RDM_SelectTableModel>(rig.usb(), rig.artNet());
            for (qint64 uid : {kJobsA, kJobsB}) {
                table->onNewFixtureParametersReceived(F::fixture(uid, 0, USB_CABLE, footprint));
                for (const char *slot : {"Dimmer", "Dimmer fine", "Zoom"})
                    table->onModifiedListsReceived(QString::number(uid), QStringLiteral("list"),
                                                   QString::fromLatin1(slot), 0);
            }
            return table->rowCount() == 2;
        }
        ~Rig()
        {
            if (table)
                table->waitForJobs();
            table.reset();
        }
        bool settle() { return F::settleLanes(*table); }
        // Runs `fn` on the job queue and waits for it.
        bool onQueue(std::function<void()> fn)
        {
            table->runJob(std::move(fn));
            return settle();
        }
        bool takeBoth()
        {
            table->appendCreateTableFixture(0);
            table->appendCreateTableFixture(1);
            table->appendCreateTableFixture(1); // already there: nothing
            return settle() && settle() && table->selectionCount() == 2;
        }
        // Stores `count` presets of three values (scene s: s, 10 + s, 20 + s) in a fixture.
        bool fill(qint64 uid, int count)
        {
            StandAlone_Commands *c = table->standAloneCommands();
            return onQueue([c, uid, count] {
                c->setPresetPlaybackLimit(uid, ushort(count));
                for (int s = 1; s <= count; ++s) {
                    QByteArray d = QByteArray::fromHex("0000000a00140000");
                    d[1] = char(s);
                    d.append(char(s));
                    d.append(char(10 + s));
                    d.append(char(20 + s));
                    c->setCapturePreset(uid, uchar(d.size()), reinterpret_cast<uchar *>(d.data()));
                }
            });
        }
        QList<StandAlone_Scenes> scenes(qint64 uid) const
        {
            return table->sceneStore().value(QString::number(uid)).value(0).scenes;
        }
        RDM_ConfigParameters editorRecord(qint64 uid) const
        {
            for (const RDM_ConfigParameters &r : table->editorFixtures()) {
                if (r.devUID.value == uid)
                    return r;
            }
            return {};
        }
    };

    static QStringList values(const StandAlone_Scenes &scene)
    {
        QStringList out;
        for (const StandAlone_Channel &c : scene.channels)
            out.append(c.value);
        return out;
    }
    static QList<int> limitSets(const SimStandAloneModel &model)
    {
        QList<int> out;
        for (const SimStandAloneModel::Command &c : model.state().log) {
            if (c.pid == RDM_Pid::PRESET_PLAYBACK_LIMIT && c.commandClass == 0x30 && c.data.size() == 2)
                out.append((quint8(c.data[0]) << 8) | quint8(c.data[1]));
        }
        return out;
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void fetchSceneCount_data()
    {
        QTest::addColumn<QList<RDM_ConfigParameters>>("fixtures");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << QList<RDM_ConfigParameters>{} << 0;
        QTest::newRow("3 and 5 scenes, room for 5 and 8") << QList{jobsCounts(3, 5), jobsCounts(5, 8)} << 5;
        QTest::newRow("5 scenes, one holds only 4") << QList{jobsCounts(3, 4), jobsCounts(5, 8)} << 4;
        QTest::newRow("limits never read") << QList{jobsCounts(2, 0), jobsCounts(1, 0)} << 2;
        QTest::newRow("no scenes") << QList{jobsCounts(0, 5), jobsCounts(0, 8)} << 0;
    }
    void fetchSceneCount()
    {
        QFETCH(QList<RDM_ConfigParameters>, fixtures);
        QFETCH(int, expected);
        QCOMPARE(RDM_SelectTableModel::fetchSceneCount(fixtures), expected);
    }

    // Create and Edit are refused while a mode is not read out or has too many
    // channels for a preset (223 and more, as live output and capture refuse it).
    void refusals_data()
    {
        QTest::addColumn<int>("footprint");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("not read out") << 0 << QStringLiteral("Channel Readout is in progress.\n  Please wait ......");
        QTest::newRow("224 channels") << 224 << QStringLiteral("Stand-Alone Programming not supported");
        QTest::newRow("223 channels") << 223 << QStringLiteral("Stand-Alone Programming not supported");
        QTest::newRow("222 channels") << 222 << QString();
    }
    void refusals()
    {
        QFETCH(int, footprint);
        QFETCH(QString, refusal);
        Rig rig;
        QVERIFY(rig.build(3, 3, quint16(footprint)));
        QVERIFY(rig.takeBoth());
        QSignalSpy failed(rig.table.get(), &RDM_SelectTableModel::emitCreateEditFailedMessage);
        QSignalSpy fetch(rig.table.get(), &RDM_SelectTableModel::emitSceneFetchMessage);
        rig.table->createLookClicked();
        rig.table->editLookClicked();
        QVERIFY(rig.settle());
        if (refusal.isEmpty()) {
            QCOMPARE(failed.size(), 0);
            QCOMPARE(fetch.first().at(0).toString(), QStringLiteral("Open"));
        } else {
            QCOMPARE(failed.size(), 2);
            QVERIFY(failed.at(0).at(0).toString().startsWith(refusal));
            QVERIFY(failed.at(1).at(0).toString().startsWith(refusal));
            QCOMPARE(fetch.size(), 0);
        }
    }

    // One scene per fixture from what it shows now; the other selection rows go dark
    // and the editor fixtures to stand-alone; the counters come from the fixture.
    void create()
    {
        Rig rig;
        QVERIFY(rig.build(3, 3));
        QVERIFY(rig.takeBoth());
        QByteArray shown = QByteArray::fromHex("01123456");
        QVERIFY(rig.onQueue([&rig, &shown] {
            rig.table->setManualMode(kJobsA, uchar(shown.size()), reinterpret_cast<uchar *>(shown.data()));
        }));
        QSignalSpy fetch(rig.table.get(), &RDM_SelectTableModel::emitSceneFetchMessage);
        QSignalSpy head(rig.table.get(), &RDM_SelectTableModel::emitSceneFetchHeadMessage);
        rig.table->createLookClicked();
        QVERIFY(rig.settle());
        QCOMPARE(fetch.last().at(0).toString(), QStringLiteral(" Completed "));
        QCOMPARE(fetch.at(1).at(0).toString(), QStringLiteral("Scene(s) Creating - 1 / 2"));
        QCOMPARE(fetch.at(2).at(1).toInt(), 100);
        QCOMPARE(head.first().at(0).toString(), QStringLiteral("Fixture(s) - 1/2"));

        const QList<StandAlone_Scenes> a = rig.scenes(kJobsA);
        QCOMPARE(a.size(), 1);
        QCOMPARE(values(a.first()), QStringList({"4660", "52", "86"})); // "Dimmer" + "Dimmer fine": 0x1234
        QCOMPARE(a.first().sceneNumber, qint16(1));
        QCOMPARE(a.first().duration, 100);
        QCOMPARE(values(rig.scenes(kJobsB).first()), QStringList({"0", "0", "0"}));
        const RDM_ConfigParameters ra = rig.editorRecord(kJobsA);
        QCOMPARE(ra.presetCount, quint16(1));
        QCOMPARE(ra.presetLimit, quint16(3));
        QCOMPARE(ra.presetNumber, quint16(0));
        QCOMPARE(ra.selectMark.bits & 0x03, 0x02);
        QCOMPARE(int(rig.a->state().available), 1);
        QCOMPARE(int(rig.a->state().dmxLostMode), 0);
    }

    // The fetch brings every fixture to V presets (V: the highest count, no more than
    // the smallest preset memory) and reads V scenes from each, in order.
    void fetch_data()
    {
        QTest::addColumn<int>("countA");
        QTest::addColumn<int>("maxA");
        QTest::addColumn<int>("countB");
        QTest::addColumn<int>("maxB");
        QTest::addColumn<int>("v");
        QTest::newRow("3 and 5 scenes") << 3 << 5 << 5 << 8 << 5;
        QTest::newRow("A holds only 4") << 3 << 4 << 5 << 8 << 4;
    }
    void fetch()
    {
        QFETCH(int, countA);
        QFETCH(int, maxA);
        QFETCH(int, countB);
        QFETCH(int, maxB);
        QFETCH(int, v);
        Rig rig;
        QVERIFY(rig.build(maxA, maxB));
        QVERIFY(rig.fill(kJobsA, countA));
        QVERIFY(rig.fill(kJobsB, countB));
        QVERIFY(rig.takeBoth());
        QCOMPARE(rig.editorRecord(kJobsA).presetCount, quint16(countA));
        QSignalSpy fetch(rig.table.get(), &RDM_SelectTableModel::emitSceneFetchMessage);
        rig.table->editLookClicked();
        QVERIFY(rig.settle());
        for (qint64 uid : {kJobsA, kJobsB}) {
            const QList<StandAlone_Scenes> scenes = rig.scenes(uid);
            const int count = uid == kJobsA ? countA : countB;
            QCOMPARE(scenes.size(), v);
            for (int s = 1; s <= v; ++s) {
                const StandAlone_Scenes &scene = scenes.at(s - 1);
                // A preset never stored reads as number 0, zero times and values, and
                // is marked unread (refused by the fixture).
                QCOMPARE(scene.unread, s > count);
                if (s <= count) {
                    QCOMPARE(scene.sceneNumber, qint16(s));
                    QCOMPARE(scene.upFade, 10);
                    QCOMPARE(scene.duration, 20);
                    QCOMPARE(values(scene), QStringList({QString::number(s * 256 + 10 + s), QString::number(10 + s),
                                                         QString::number(20 + s)}));
                } else {
                    QCOMPARE(scene.sceneNumber, qint16(0));
                    QCOMPARE(values(scene), QStringList({"0", "0", "0"}));
                }
            }
            QCOMPARE(rig.editorRecord(uid).presetCount, quint16(v));
        }
        QCOMPARE(int(rig.a->state().available), v);
        QCOMPARE(int(rig.b->state().available), v);
        // No fixture is asked for more presets than it holds.
        for (int n : limitSets(*rig.a))
            QVERIFY(n <= maxA);
        QStringList progress;
        for (const QList<QVariant> &m : fetch)
            progress.append(m.at(0).toString());
        QCOMPARE(progress.first(), QStringLiteral("Open"));
        QCOMPARE(progress.at(1), QStringLiteral(" Scene(s) Fetching - ( 1 / %1)").arg(2 * v));
        QCOMPARE(progress.at(2 * v), QStringLiteral(" Scene(s) Fetching - ( %1 / %1)").arg(2 * v));
        QCOMPARE(fetch.at(2 * v).at(1).toInt(), 100);
        QCOMPARE(progress.last(), QStringLiteral(" Completed "));
    }

    // Create and Edit reach the ticked fixtures only: B ticked and unticked again gets
    // no preset request; as a fixture outside the editor it is blacked out.
    void jobsFollowTicks_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("create") << false;
        QTest::newRow("edit") << true;
    }
    void jobsFollowTicks()
    {
        QFETCH(bool, edit);
        Rig rig;
        QVERIFY(rig.build(3, 3));
        QVERIFY(rig.fill(kJobsA, 2));
        QVERIFY(rig.fill(kJobsB, 2));
        rig.table->valueChanged(0, 0, true);
        rig.table->valueChanged(1, 0, true);
        QVERIFY(rig.settle());
        QCOMPARE(rig.table->selectionCount(), 2);
        rig.table->valueChanged(1, 0, false);
        QCOMPARE(rig.table->selectionCount(), 1);
        QVERIFY(rig.settle());
        const int logB = int(rig.b->state().log.size());
        if (edit)
            rig.table->editLookClicked();
        else
            rig.table->createLookClicked();
        QVERIFY(rig.settle());
        QCOMPARE(rig.scenes(kJobsA).size(), edit ? 2 : 1);
        QVERIFY(rig.scenes(kJobsB).isEmpty());
        const QList<SimStandAloneModel::Command> after = rig.b->state().log.mid(logB);
        for (const SimStandAloneModel::Command &c : after) {
            QVERIFY(c.pid != RDM_Pid::CAPTURE_PRESET);
            QVERIFY(c.pid != RDM_Pid::PRESET_PLAYBACK_LIMIT || c.commandClass != 0x30);
            QVERIFY(c.pid != RDM_Pid::MANUAL_MODE);
        }
        QCOMPARE(int(rig.b->state().dmxLostMode), 2); // Blackout
        QCOMPARE(int(rig.a->state().dmxLostMode), 0); // Stand-Alone
    }

    // A fixture that leaves the editor while the fetch is reading it: the other
    // fixture's result still lands on the other fixture, the gone one gets none.
    void fixtureLeavesDuringAJob()
    {
        Rig rig;
        QVERIFY(rig.build(3, 3));
        QVERIFY(rig.fill(kJobsA, 2));
        QVERIFY(rig.fill(kJobsB, 2));
        QVERIFY(rig.takeBoth());
        RDM_SelectTableModel *table = rig.table.get();
        std::atomic<bool> removed{false};
        // On the job's thread, at the first scene read: the first fixture is unticked
        // (its removal runs on the GUI thread, which the test waits on).
        connect(table, &RDM_SelectTableModel::emitSceneFetchHeadMessage, table, [table, &removed](QString) {
            if (removed.exchange(true))
                return;
            table->removeCTIndex(kJobsA, 0);
            (void)QTest::qWaitFor([table] { return table->selectionCount() == 1; }, 60000);
        }, Qt::DirectConnection);
        rig.table->editLookClicked();
        QTRY_VERIFY(removed.load());
        QVERIFY(rig.settle());
        QCOMPARE(rig.table->selectionCount(), 1);
        QCOMPARE(rig.table->editorFixtures().first().devUID.value, kJobsB);
        QCOMPARE(rig.scenes(kJobsB).size(), 2);
        QCOMPARE(rig.scenes(kJobsB).at(1).sceneNumber, qint16(2));
        QVERIFY(rig.scenes(kJobsA).isEmpty());
    }
};

QTEST_MAIN(tst_RDM_SelectTableSceneJobs)
#include "tst_RDM_SelectTableSceneJobs.moc"
