#include <QtTest>

#include <QElapsedTimer>

#include <atomic>

#include "communication/Communication.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/StandAlone_Commands.h"
#include "standalone/StandAlone_EditorSeam.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "SimulatedCable.h"
#include "ScriptedWorkerTransport.h"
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
// How the channel list of a fixture stands when Create or Edit is clicked.
enum class JobsList { AsRead, BrokenOff, HalfRead };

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
        explicit Rig(SimLinkRig::Link link = SimLinkRig::Link::Cable) : rig{link} {}
        SimLinkRig rig;
        std::unique_ptr<SimStandAloneModel> a;
        std::unique_ptr<SimStandAloneModel> b;
        SimRdmResponder *fixtureA = nullptr;
        SimRdmResponder *fixtureB = nullptr;
        std::unique_ptr<RDM_SelectTableModel> table;
        // A's and B's largest scene counts as the reader read them (0: none read).
        quint16 largestA = 0;
        quint16 largestB = 0;

        // With subA, A's row is that module (sub-device) of A, which keeps its modes
        // (Hold Last State, Individual) apart from its root's.
        bool build(int maxA, int maxB, quint16 footprint = 3, ushort subA = 0)
        {
            fixtureA = &rig.addFullFixture(kJobsA, subA, 1);
            fixtureB = &rig.addFullFixture(kJobsB, 0, 2);
            a = std::make_unique<SimStandAloneModel>(*fixtureA, maxA, 3);
            b = std::make_unique<SimStandAloneModel>(*fixtureB, maxB, 3);
            if (subA != 0)
                a->setModes(1, 0, subA);
            if (!rig.start())
                return false;
            table = std::make_unique<RDM_SelectTableModel>(rig.usb(), rig.artNet());
            for (qint64 uid : {kJobsA, kJobsB}) {
                RDM_ConfigParameters record =
                    F::fixture(uid, uid == kJobsA ? subA : 0, rig.announcedType(), footprint);
                record.presetLimit = uid == kJobsA ? largestA : largestB;
                table->onNewFixtureParametersReceived(record);
                for (const char *slot : {"Dimmer", "Dimmer fine", "Zoom"})
                    table->onModifiedListsReceived(QString::number(uid), QStringLiteral("list"),
                                                   QString::fromLatin1(slot), 0);
                table->onModifiedListsReceived(QString::number(uid), QStringLiteral("list\n**End**"), QString(), 0);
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
        // One fault of fixture `uid` for `pid`: 0 refused (NACK), 1 ACK and kept, 2 no
        // answer, 3 unplugged (nothing answers, the table still lists it).
        void fault(qint64 uid, int kind, quint16 pid)
        {
            SimRdmBus &bus = rig.bus();
            std::lock_guard<std::recursive_mutex> lock(bus.mutex());
            SimRdmResponder &r = *(uid == kJobsA ? fixtureA : fixtureB);
            if (kind == 0)
                r.addFault(SimFault{SimFault::Nack, pid, 0x0006, 0});
            else if (kind == 1)
                SimFixtureModels::makeIgnoring(r, pid);
            else if (kind == 2)
                r.addFault(SimFault{SimFault::Silent, pid, 0, 0});
            else if (kind == 4)
                r.addFault(SimFault{SimFault::BusyForever, pid, 0, 0});
            else if (kind == 5)
                r.addFault(SimFault{SimFault::WrongPid, pid, 0, 0});
            else
                bus.remove(uid);
        }
        // Both fixtures hold `scenes` scenes at most (as read too), three of them filled,
        // and are ticked for an erase that runs on the table's queue.
        bool tickedForErase(int scenes)
        {
            largestA = quint16(scenes);
            largestB = quint16(scenes);
            if (!build(scenes, scenes) || !fill(kJobsA, 3) || !fill(kJobsB, 3))
                return false;
            eraseOnJobs();
            table->valueChanged(0, 0, true);
            table->valueChanged(1, 0, true);
            return settle();
        }
        // The erase runs as a job of the table's own queue, as the hub has it run.
        void eraseOnJobs()
        {
            RDM_SelectTableModel *t = table.get();
            StandAlone_EditorSeam seam;
            seam.commands = t->standAloneCommands();
            seam.runJob = [t](std::function<void()> job) { t->runJob(std::move(job)); };
            t->setShowEditor(seam);
        }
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

    // The failure texts the table emits, on whichever thread a job emits them.
    struct FailureTexts
    {
        explicit FailureTexts(RDM_SelectTableModel *table)
        {
            connect(table, &RDM_SelectTableModel::emitCreateEditFailedMessage, &scope, [this](const QString &text) {
                QMutexLocker l(&lock);
                texts.append(text);
            }, Qt::DirectConnection);
        }
        QStringList taken()
        {
            QMutexLocker l(&lock);
            return texts;
        }
        QMutex lock;
        QStringList texts;
        QObject scope;
    };

    // What an erase tells: the fixtures announced as erased, its progress messages and
    // its failure texts. An erase still running when a check fails ends before the spies
    // go.
    struct EraseWatch
    {
        explicit EraseWatch(RDM_SelectTableModel *table)
            : table(table), deleted(table, &RDM_SelectTableModel::emitSceneDeleted),
              messages(table, &RDM_SelectTableModel::emitSceneDeleteMessage), failures(table)
        {
        }
        ~EraseWatch()
        {
            table->stopSceneJobs();
            table->waitForJobs();
        }
        // The erase announced its end.
        bool completed() const
        {
            return !messages.isEmpty() && messages.last().at(0).toString() == QStringLiteral(" Completed ");
        }
        RDM_SelectTableModel *table;
        QSignalSpy deleted;
        QSignalSpy messages;
        FailureTexts failures;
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
        // What a fixture declares bounds nothing above what a show holds.
        QTest::newRow("65535 declared") << QList{jobsCounts(65535, 65535)} << 255;
        QTest::newRow("300 declared, limit never read") << QList{jobsCounts(300, 0)} << 255;
        QTest::newRow("as many as a show holds") << QList{jobsCounts(255, 400), jobsCounts(3, 0)} << 255;
    }
    void fetchSceneCount()
    {
        QFETCH(QList<RDM_ConfigParameters>, fixtures);
        QFETCH(int, expected);
        QCOMPARE(RDM_SelectTableModel::fetchSceneCount(fixtures), expected);
    }

    // Create and Edit are refused while a mode is not read out or its channel list is
    // still being read (its scenes would take the channels named so far), when the
    // reading of a fixture's channel list broke off (it would get scenes without
    // channels; the refusal names it), or a mode has too many channels for a preset
    // (223 and more, as live output and capture refuse it).
    void refusals_data()
    {
        QTest::addColumn<int>("footprint");
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("refusal");
        const QString readout = QStringLiteral("Channel Readout is in progress.\n  Please wait ......");
        QTest::newRow("not read out") << 0 << int(JobsList::AsRead) << readout;
        QTest::newRow("channel list half read") << 3 << int(JobsList::HalfRead) << readout;
        QTest::newRow("channel list broken off")
            << 3 << int(JobsList::BrokenOff)
            << QStringLiteral("The channel list of fixture(s) Spot 82 (%1) could not be read; read it again.")
                   .arg(QString::number(kJobsB, 16));
        QTest::newRow("224 channels") << 224 << int(JobsList::AsRead) << QStringLiteral("Stand-Alone Programming not supported");
        QTest::newRow("223 channels") << 223 << int(JobsList::AsRead) << QStringLiteral("Stand-Alone Programming not supported");
        QTest::newRow("222 channels") << 222 << int(JobsList::AsRead) << QString();
    }
    void refusals()
    {
        QFETCH(int, footprint);
        QFETCH(int, list);
        QFETCH(QString, refusal);
        Rig rig;
        QVERIFY(rig.build(3, 3, quint16(footprint)));
        // Each holds the scene it plays: the fetch after the create reads it.
        QVERIFY(rig.fill(kJobsA, 1));
        QVERIFY(rig.fill(kJobsB, 1));
        QVERIFY(rig.takeBoth());
        const QString uid = QString::number(kJobsB);
        if (JobsList(list) == JobsList::BrokenOff)
            rig.table->onModifiedListsReceived(uid, QString(), QString(), 0);
        if (JobsList(list) == JobsList::HalfRead) {
            // The mode is read again (the fixture reported it anew): its first channel is in.
            rig.table->onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Dimmer\n"), QStringLiteral("Dimmer"), 0);
        }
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

    // A fixture declaring more presets than a show holds (65535 is what a fixture
    // gives that fills the field) is fetched up to what a show holds and no further:
    // the job ends, asks no preset beyond, and names the fixture with what it declared.
    // One declaring no more than that is fetched whole and not named for its count.
    void fetchStopsAtWhatAShowHolds_data()
    {
        QTest::addColumn<int>("declared");
        QTest::addColumn<int>("fetched");
        QTest::newRow("65535 declared") << 65535 << 255;
        QTest::newRow("256 declared") << 256 << 255;
        QTest::newRow("255 declared") << 255 << 255;
    }
    void fetchStopsAtWhatAShowHolds()
    {
        QFETCH(int, declared);
        QFETCH(int, fetched);
        Rig rig;
        QVERIFY(rig.build(declared, 3));
        QVERIFY(rig.fill(kJobsA, 3));
        StandAlone_Commands *c = rig.table->standAloneCommands();
        QVERIFY(rig.onQueue([c, declared] { c->setPresetPlaybackLimit(kJobsA, ushort(declared)); }));
        rig.table->appendCreateTableFixture(0);
        QVERIFY(rig.settle());
        QVERIFY(rig.settle());
        QCOMPARE(rig.editorRecord(kJobsA).presetCount, quint16(declared));
        const int logA = int(rig.a->state().log.size());
        QSignalSpy fetch(rig.table.get(), &RDM_SelectTableModel::emitSceneFetchMessage);
        QSignalSpy failed(rig.table.get(), &RDM_SelectTableModel::emitCreateEditFailedMessage);
        rig.table->editLookClicked();
        QVERIFY(rig.settle());
        QCOMPARE(fetch.last().at(0).toString(), QStringLiteral(" Completed "));
        QCOMPARE(fetch.at(1).at(0).toString(), QStringLiteral(" Scene(s) Fetching - ( 1 / %1)").arg(fetched));
        const QList<StandAlone_Scenes> scenes = rig.scenes(kJobsA);
        QCOMPARE(scenes.size(), fetched);
        QCOMPARE(values(scenes.at(2)), QStringList({"781", "13", "23"}));
        int asked = 0;
        int highest = 0;
        for (const SimStandAloneModel::Command &cmd : rig.a->state().log.mid(logA)) {
            if (cmd.pid == RDM_Pid::CAPTURE_PRESET && cmd.commandClass == 0x20) {
                ++asked;
                highest = std::max(highest, (quint8(cmd.data[0]) << 8) | quint8(cmd.data[1]));
            }
        }
        QCOMPARE(asked, fetched);
        QCOMPARE(highest, fetched);
        QString text;
        for (const QList<QVariant> &m : failed)
            text += m.at(0).toString();
        // The presets past the three stored are refused by the fixture: it is named with
        // them, as one range, whatever it declared.
        QVERIFY2(text.contains(QStringLiteral("Spot 81 (%1) (scene(s) 4 to 255)").arg(QString::number(kJobsA, 16))),
                 qPrintable(text));
        if (declared == fetched) {
            QVERIFY2(!text.contains(QStringLiteral("more scenes than a show holds")), qPrintable(text));
            return;
        }
        QVERIFY2(text.contains(QStringLiteral("Spot 81 (%1) (%2 scenes)").arg(QString::number(kJobsA, 16)).arg(declared)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("only scenes 1 to 255 were fetched")), qPrintable(text));
    }

    // A preset that comes back cut short (in its header or its channel values), or
    // as another scene, is no reading of the preset asked: its scene is marked unread
    // (so that a capture leaves the fixture's own preset as it is instead of storing
    // zeros over it) and the fixture is named with the scene. A longer answer is read.
    void fetchRefusesCutOrForeignPresets_data()
    {
        QTest::addColumn<QByteArray>("preset2");
        QTest::addColumn<bool>("taken");
        const QByteArray header = QByteArray::fromHex("0002000a00140000");
        QTest::newRow("header cut") << header.left(5) << false;
        QTest::newRow("header only") << header << false;
        QTest::newRow("one of three channel bytes") << header + QByteArray::fromHex("0c") << false;
        QTest::newRow("two of three channel bytes") << header + QByteArray::fromHex("0c0c") << false;
        QTest::newRow("another scene's number") << QByteArray::fromHex("0003000a00140000") + QByteArray::fromHex("0c0c16")
                                                << false;
        QTest::newRow("whole") << header + QByteArray::fromHex("0c0c16") << true;
        QTest::newRow("longer than the mode") << header + QByteArray::fromHex("0c0c16ff") << true;
    }
    void fetchRefusesCutOrForeignPresets()
    {
        QFETCH(QByteArray, preset2);
        QFETCH(bool, taken);
        Rig rig;
        QVERIFY(rig.build(3, 3));
        QVERIFY(rig.fill(kJobsA, 3));
        QVERIFY(rig.fill(kJobsB, 3));
        rig.a->storePreset(2, preset2);
        QVERIFY(rig.takeBoth());
        QSignalSpy failed(rig.table.get(), &RDM_SelectTableModel::emitCreateEditFailedMessage);
        rig.table->editLookClicked();
        QVERIFY(rig.settle());
        const QList<StandAlone_Scenes> a = rig.scenes(kJobsA);
        QCOMPARE(a.size(), 3);
        QVERIFY(!a.at(0).unread);
        QVERIFY(!a.at(2).unread);
        QCOMPARE(a.at(1).unread, !taken);
        if (taken)
            QCOMPARE(values(a.at(1)), QStringList({"3084", "12", "22"}));
        for (const StandAlone_Scenes &scene : rig.scenes(kJobsB))
            QVERIFY(!scene.unread);
        QString text;
        for (const QList<QVariant> &m : failed)
            text += m.at(0).toString();
        QCOMPARE(text.contains(QString::number(kJobsA, 16)), !taken);
        QVERIFY2(!text.contains(QString::number(kJobsB, 16)), qPrintable(text));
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

    // The erase acts on what was asked when CLEAR was clicked, as it stands when the job
    // runs: a fixture unticked while the erase waited behind another job keeps its
    // scenes and modes and is neither named nor told erased; one ticked meanwhile is
    // not erased in place of the row asked for.
    void eraseFollowsTicks_data()
    {
        QTest::addColumn<bool>("bTickedAtClick");
        QTest::addColumn<bool>("bTickedAtRun");
        QTest::newRow("B unticked while the erase waits") << true << false;
        QTest::newRow("B ticked while the erase of A waits") << false << true;
    }
    void eraseFollowsTicks()
    {
        QFETCH(bool, bTickedAtClick);
        QFETCH(bool, bTickedAtRun);
        Rig rig;
        QVERIFY(rig.build(3, 3));
        QVERIFY(rig.fill(kJobsA, 2));
        QVERIFY(rig.fill(kJobsB, 2));
        RDM_SelectTableModel *t = rig.table.get();
        rig.eraseOnJobs();
        // A ticked with B, or A the row asked for with nothing ticked.
        if (bTickedAtClick) {
            t->valueChanged(0, 0, true);
            t->valueChanged(1, 0, true);
        }
        QVERIFY(rig.settle());
        std::atomic<bool> release{false};
        t->runJob([&release] {
            while (!release.load())
                QThread::msleep(5);
        });
        QSignalSpy deleted(t, &RDM_SelectTableModel::emitSceneDeleted);
        FailureTexts failures(t);
        t->eraseFixture(0);
        t->valueChanged(1, 0, bTickedAtRun);
        const int logB = int(rig.b->state().log.size());
        release = true;
        QVERIFY(rig.settle());
        QCOMPARE(int(rig.a->state().available), 0);
        QCOMPARE(int(rig.b->state().available), 2);
        for (const SimStandAloneModel::Command &c : rig.b->state().log.mid(logB)) {
            if (c.commandClass != 0x30)
                continue;
            for (quint16 pid : {RDM_Pid::CAPTURE_PRESET, RDM_Pid::PRESET_PLAYBACK_LIMIT, RDM_Pid::STAND_ALONE_MODE,
                                RDM_Pid::DMX_LOST_MODE})
                QVERIFY2(c.pid != pid, qPrintable(QString::number(c.pid, 16)));
        }
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.first().at(0).toInt(), 0);
        QCOMPARE(failures.taken(), QStringList{});
    }

    // A fixture that does not take what a create or fetch job asks of it (Blackout for a
    // row outside the editor; Stand-Alone and the job's scene count for an editor
    // fixture) is named once the job has ended and the editor opened; the other fixture
    // is not. A value answered with ACK is read back; each row is set on its own
    // sub-device.
    void sceneJobFailuresAreNamed_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("inEditor"); // the faulty fixture: A in the editor, else B outside it
        // 0 refused, 1 ACK and kept, 2 no answer, 3 unplugged, 4 ACK_TIMER for ever, 5 another PID's answer
        QTest::addColumn<int>("fault");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<ushort>("subA");
        QTest::addColumn<QString>("named");
        const quint16 lost = RDM_Pid::DMX_LOST_MODE;
        const quint16 limit = RDM_Pid::PRESET_PLAYBACK_LIMIT;
        const QString blackout = QStringLiteral("Blackout could not be set in fixture(s) ");
        const QString standAlone = QStringLiteral("Stand-Alone could not be set in fixture(s) ");
        QTest::newRow("create, Blackout refused") << false << false << 0 << lost << ushort(0) << blackout;
        QTest::newRow("create, Blackout kept") << false << false << 1 << lost << ushort(0) << blackout;
        QTest::newRow("edit, Blackout no answer") << true << false << 2 << lost << ushort(0) << blackout;
        QTest::newRow("edit, other fixture unplugged") << true << false << 3 << quint16(0) << ushort(0) << blackout;
        QTest::newRow("create, Stand-Alone refused") << false << true << 0 << lost << ushort(0) << standAlone;
        QTest::newRow("edit, Stand-Alone kept") << true << true << 1 << lost << ushort(0) << standAlone;
        QTest::newRow("create, Stand-Alone kept by a sub-device") << false << true << 1 << lost << ushort(1)
                                                                  << standAlone;
        QTest::newRow("create, fixture unplugged") << false << true << 3 << quint16(0) << ushort(0) << standAlone;
        QTest::newRow("create, scene count refused")
            << false << true << 0 << limit << ushort(0) << QStringLiteral("The scene count could not be set to 1 in fixture(s) ");
        QTest::newRow("create, scene count kept")
            << false << true << 1 << limit << ushort(0) << QStringLiteral("The scene count could not be set to 1 in fixture(s) ");
        QTest::newRow("edit, scene count kept")
            << true << true << 1 << limit << ushort(0) << QStringLiteral("The scene count could not be set to 3 in fixture(s) ");
        QTest::newRow("edit, scene count no answer")
            << true << true << 2 << limit << ushort(0) << QStringLiteral("The scene count could not be set to 3 in fixture(s) ");
        // Scenes the fixture did not give back hold no values of its own: the editor
        // shows them, and the fixture is named with them when the fetch ends.
        const quint16 preset = RDM_Pid::CAPTURE_PRESET;
        const QString notRead = QStringLiteral("Scene(s) could not be read from fixture(s) ");
        QTest::newRow("edit, scenes refused") << true << true << 0 << preset << ushort(0) << notRead;
        QTest::newRow("edit, scenes no answer") << true << true << 2 << preset << ushort(0) << notRead;
        QTest::newRow("edit, scenes busy for ever") << true << true << 4 << preset << ushort(0) << notRead;
        QTest::newRow("edit, scenes answered as another parameter") << true << true << 5 << preset << ushort(0) << notRead;
        QTest::newRow("edit, scenes refused by a sub-device") << true << true << 0 << preset << ushort(1) << notRead;
    }
    void sceneJobFailuresAreNamed()
    {
        QFETCH(bool, edit);
        QFETCH(bool, inEditor);
        QFETCH(int, fault);
        QFETCH(quint16, pid);
        QFETCH(ushort, subA);
        QFETCH(QString, named);
        Rig rig;
        QVERIFY(rig.build(3, 3, 3, subA));
        // A holds 2 scenes and B 3: the fetch brings A to 3.
        QVERIFY(rig.fill(kJobsA, 2));
        QVERIFY(rig.fill(kJobsB, 3));
        // A is in the editor; B too when A is the faulty one, else B stays outside.
        rig.table->appendCreateTableFixture(0);
        if (inEditor)
            rig.table->appendCreateTableFixture(1);
        QVERIFY(rig.settle());
        QVERIFY(rig.settle());
        QCOMPARE(rig.table->selectionCount(), inEditor ? 2 : 1);
        QCOMPARE(rig.table->editorFixtures().first().devUID.value, kJobsA);
        const qint64 faulty = inEditor ? kJobsA : kJobsB;
        const qint64 other = inEditor ? kJobsB : kJobsA;
        rig.fault(faulty, fault, pid);
        // The job's messages in the order it sends them.
        QMutex lock;
        QStringList order;
        QObject scope;
        connect(rig.table.get(), &RDM_SelectTableModel::emitSceneFetchMessage, &scope,
                [&](const QString &text) {
                    QMutexLocker l(&lock);
                    order.append(QStringLiteral("progress ") + text);
                }, Qt::DirectConnection);
        connect(rig.table.get(), &RDM_SelectTableModel::emitCreateEditFailedMessage, &scope,
                [&](const QString &text) {
                    QMutexLocker l(&lock);
                    order.append(text);
                }, Qt::DirectConnection);
        if (edit)
            rig.table->editLookClicked();
        else
            rig.table->createLookClicked();
        QVERIFY(rig.settle());
        QMutexLocker l(&lock);
        QVERIFY2(order.size() >= 2, qPrintable(order.join(QStringLiteral(" | "))));
        // The editor has opened (" Completed ") when the user is told.
        QCOMPARE(order.at(order.size() - 2), QStringLiteral("progress  Completed "));
        const QString failure = order.last();
        QVERIFY2(failure.contains(named + QStringLiteral("Spot ") + QString::number(faulty & 0xFF)),
                 qPrintable(failure));
        QVERIFY2(failure.contains(QString::number(faulty, 16)), qPrintable(failure));
        QVERIFY2(!failure.contains(QString::number(other, 16)), qPrintable(failure));
        // A module is named with its sub-device, a root device without one.
        QCOMPARE(failure.contains(QStringLiteral(" sub-device %1").arg(subA)), inEditor && subA != 0);
        // The scenes it held are named, as a range; the one the fetch gave it room for
        // holds nothing stored and is not.
        if (pid == RDM_Pid::CAPTURE_PRESET)
            QVERIFY2(failure.contains(QStringLiteral("(scene(s) 1 to 2)")), qPrintable(failure));
        // The job went on after a failure: A has its scenes (fetched: as many as the
        // editor's fixtures hold at most, 3 with B, else A's own 2).
        QCOMPARE(rig.table->sceneStore().value(QString::number(kJobsA)).value(subA).scenes.size(),
                 edit ? (inEditor ? 3 : 2) : 1);
    }

    // The refresh after a show was loaded sets each row's DMX lost mode: Stand-Alone for
    // a loaded fixture, Blackout for every other (also an editor fixture not loaded, on
    // its way out). One that does not hold it is named once, after " Completed ".
    void refreshAfterLoadingNamesWhatWasNotTaken_data()
    {
        QTest::addColumn<bool>("faultyLoaded"); // the faulty fixture: A, loaded; else B
        QTest::addColumn<bool>("bInEditor");    // B in the editor, not loaded
        QTest::addColumn<int>("fault");         // 0 refused, 1 ACK and kept, 3 unplugged
        QTest::addColumn<QString>("named");
        const QString blackout = QStringLiteral("Blackout could not be set in fixture(s) Spot 82 (");
        QTest::newRow("loaded, Stand-Alone kept")
            << true << false << 1 << QStringLiteral("Stand-Alone could not be set in fixture(s) Spot 81 (");
        QTest::newRow("other, Blackout refused") << false << false << 0 << blackout;
        QTest::newRow("other unplugged") << false << false << 3 << blackout;
        QTest::newRow("not loaded, Blackout kept") << false << true << 1 << blackout;
        QTest::newRow("all taken") << false << false << -1 << QString();
    }
    void refreshAfterLoadingNamesWhatWasNotTaken()
    {
        QFETCH(bool, faultyLoaded);
        QFETCH(bool, bInEditor);
        QFETCH(int, fault);
        QFETCH(QString, named);
        Rig rig;
        QVERIFY(rig.build(3, 3));
        QList<RDM_ConfigParameters> editor{rig.table->record(0)};
        editor[0].showLoadState = 1;
        if (bInEditor)
            editor.append(rig.table->record(1));
        rig.table->setEditorContent(editor, {});
        RDM_SelectTableModel *t = rig.table.get();
        StandAlone_EditorSeam seam;
        seam.editorFixtures = [t] { return t->editorFixtures(); };
        seam.sceneStore = [t] { return t->sceneStore(); };
        seam.withEditor = [t](const StandAlone_EditorSeam::EditorEdit &fn) { t->withEditor(fn); };
        seam.commands = t->standAloneCommands();
        rig.table->setShowEditor(seam);
        const qint64 faulty = faultyLoaded ? kJobsA : kJobsB;
        if (fault >= 0)
            rig.fault(faulty, fault, RDM_Pid::DMX_LOST_MODE);
        QMutex lock;
        QStringList order;
        QObject scope;
        connect(rig.table.get(), &RDM_SelectTableModel::emitSceneFetchMessage, &scope,
                [&](const QString &text) {
                    QMutexLocker l(&lock);
                    order.append(QStringLiteral("progress ") + text);
                }, Qt::DirectConnection);
        connect(rig.table.get(), &RDM_SelectTableModel::emitCreateEditFailedMessage, &scope,
                [&](const QString &text) {
                    QMutexLocker l(&lock);
                    order.append(text);
                }, Qt::DirectConnection);
        QVERIFY(rig.onQueue([t] { t->removeInvalidAndrefreshCreateEditTable(); }));
        QMutexLocker l(&lock);
        QCOMPARE(rig.table->selectionCount(), 1);
        if (named.isEmpty()) {
            QCOMPARE(order.last(), QStringLiteral("progress  Completed "));
            QCOMPARE(int(rig.a->state().dmxLostMode), 0);
            QCOMPARE(int(rig.b->state().dmxLostMode), 2);
            return;
        }
        QVERIFY2(order.size() >= 2, qPrintable(order.join(QStringLiteral(" | "))));
        QCOMPARE(order.at(order.size() - 2), QStringLiteral("progress  Completed "));
        const QString failure = order.last();
        QVERIFY2(failure.startsWith(named), qPrintable(failure));
        QCOMPARE(failure.count(QString::number(faulty, 16)), 1);
        QVERIFY2(!failure.contains(QString::number(faultyLoaded ? kJobsB : kJobsA, 16)), qPrintable(failure));
    }

    // After loading, a fixture whose DMX lost mode was not sent because its Art-Net
    // node does not answer is named with that reason, not as one that refused.
    void refreshAfterLoadingNamesASilentNode_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("mode");
        QTest::newRow("loaded: Stand-Alone") << true << QStringLiteral("Stand-Alone");
        QTest::newRow("not loaded: Blackout") << false << QStringLiteral("Blackout");
    }
    void refreshAfterLoadingNamesASilentNode()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, mode);
        ScriptedWorkerTransport usb(ScriptedWorkerTransport::Link::Cable);
        ScriptedWorkerTransport artNet(ScriptedWorkerTransport::Link::ArtNet);
        artNet.setDefaultReply(ScriptedWorkerTransport::ack());
        artNet.script(kJobsA, RDM_Pid::DMX_LOST_MODE,
                      QList<ScriptedWorkerTransport::Reply>(4, ScriptedWorkerTransport::failure(
                                                                     RDM_Packet::ResultNodeSilent)));
        RDM_SelectTableModel table(&usb, &artNet);
        table.onNewFixtureParametersReceived(F::fixture(kJobsA, 0, ETHERNET_ARTNET, 3));
        QCOMPARE(table.rowCount(), 1);
        QList<RDM_ConfigParameters> editor{table.record(0)};
        editor[0].showLoadState = loaded ? 1 : 0;
        table.setEditorContent(editor, {});
        RDM_SelectTableModel *t = &table;
        StandAlone_EditorSeam seam;
        seam.editorFixtures = [t] { return t->editorFixtures(); };
        seam.sceneStore = [t] { return t->sceneStore(); };
        seam.withEditor = [t](const StandAlone_EditorSeam::EditorEdit &fn) { t->withEditor(fn); };
        seam.commands = t->standAloneCommands();
        table.setShowEditor(seam);
        QSignalSpy failed(&table, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        table.runJob([t] { t->removeInvalidAndrefreshCreateEditTable(); });
        QVERIFY(F::settleLanes(table));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("%1 could not be set in fixture(s) %2 (not sent: its Art-Net node does not answer).")
                     .arg(mode, StandAlone_Commands::fixtureText(table.record(0))));
        table.waitForJobs();
    }

    // Create takes each fixture's first scene from what it shows now. A fixture whose
    // output cannot be read (refused, no answer, unplugged) gets no values made up as if
    // they were its own: it is named once the editor has opened, and its scene is marked
    // unread (placeholders the capture does not store until the user sets a value).
    // The other fixture's scene is its own output, unmarked.
    void createNamesOutputNotRead_data()
    {
        QTest::addColumn<int>("fault"); // as Rig::fault; -1 none
        QTest::addColumn<ushort>("subA");
        QTest::newRow("refused") << 0 << ushort(0);
        QTest::newRow("no answer") << 2 << ushort(0);
        QTest::newRow("unplugged") << 3 << ushort(0);
        QTest::newRow("refused by a sub-device") << 0 << ushort(2);
        QTest::newRow("all read") << -1 << ushort(0);
    }
    void createNamesOutputNotRead()
    {
        QFETCH(int, fault);
        QFETCH(ushort, subA);
        Rig rig;
        QVERIFY(rig.build(3, 3, 3, subA));
        QVERIFY(rig.takeBoth());
        QByteArray shownB = QByteArray::fromHex("01010203");
        QVERIFY(rig.onQueue([&rig, &shownB] {
            rig.table->setManualMode(kJobsB, uchar(shownB.size()), reinterpret_cast<uchar *>(shownB.data()));
        }));
        if (fault >= 0)
            rig.fault(kJobsA, fault, RDM_Pid::MANUAL_MODE);
        QSignalSpy failed(rig.table.get(), &RDM_SelectTableModel::emitCreateEditFailedMessage);
        rig.table->createLookClicked();
        QVERIFY(rig.settle());
        const QList<StandAlone_Scenes> a = rig.table->sceneStore().value(QString::number(kJobsA)).value(subA).scenes;
        const QList<StandAlone_Scenes> b = rig.scenes(kJobsB);
        QCOMPARE(a.size(), 1);
        QCOMPARE(b.size(), 1);
        QVERIFY(!b.first().unread);
        QCOMPARE(values(b.first()), QStringList({"258", "2", "3"})); // "Dimmer" + "Dimmer fine": 0x0102
        QCOMPARE(a.first().unread, fault >= 0);
        const QString notRead = QStringLiteral("The current output could not be read from fixture(s) ");
        QStringList texts;
        for (const QList<QVariant> &m : failed)
            texts.append(m.at(0).toString());
        if (fault < 0) {
            QCOMPARE(texts, QStringList{});
            return;
        }
        QCOMPARE(texts.size(), 1);
        const QString text = texts.first();
        QVERIFY2(text.contains(notRead + QStringLiteral("Spot 81 (") + QString::number(kJobsA, 16)), qPrintable(text));
        QVERIFY2(!text.contains(QString::number(kJobsB, 16)), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral(" sub-device %1").arg(subA)), subA != 0);
    }

    // Erase also sets the stand-alone mode Individual and the DMX lost mode Blackout. A
    // fixture that refuses either, answers ACK and keeps its mode, does not answer or
    // was unplugged is named with the setting it did not take, on its own sub-device;
    // the other ticked fixture is not.
    void eraseNamesSettingsNotTaken_data()
    {
        QTest::addColumn<int>("fault"); // as Rig::fault; -1 none
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<ushort>("subA");
        QTest::addColumn<QStringList>("named");
        const quint16 sync = RDM_Pid::STAND_ALONE_MODE;
        const quint16 lost = RDM_Pid::DMX_LOST_MODE;
        const QString individual = QStringLiteral("Individual could not be set in fixture(s) ");
        const QString blackout = QStringLiteral("Blackout could not be set in fixture(s) ");
        QTest::newRow("Individual refused") << 0 << sync << ushort(0) << QStringList{individual};
        QTest::newRow("Individual kept") << 1 << sync << ushort(0) << QStringList{individual};
        QTest::newRow("Individual no answer") << 2 << sync << ushort(0) << QStringList{individual};
        QTest::newRow("Blackout refused") << 0 << lost << ushort(0) << QStringList{blackout};
        QTest::newRow("Blackout kept") << 1 << lost << ushort(0) << QStringList{blackout};
        QTest::newRow("Blackout kept by a sub-device") << 1 << lost << ushort(1) << QStringList{blackout};
        QTest::newRow("unplugged") << 3 << quint16(0) << ushort(0) << QStringList{individual, blackout};
        // A fixture that answers ACK to the scene count 0 and keeps its count plays its
        // scenes on: it is not erased (and stays ticked).
        const QString notErased = QStringLiteral("Scene(s) could not be erased in fixture(s) ");
        const quint16 limit = RDM_Pid::PRESET_PLAYBACK_LIMIT;
        QTest::newRow("scene count kept") << 1 << limit << ushort(0) << QStringList{notErased};
        QTest::newRow("scene count refused") << 0 << limit << ushort(0) << QStringList{notErased};
        QTest::newRow("all taken") << -1 << quint16(0) << ushort(0) << QStringList{};
    }
    void eraseNamesSettingsNotTaken()
    {
        QFETCH(int, fault);
        QFETCH(quint16, pid);
        QFETCH(ushort, subA);
        QFETCH(QStringList, named);
        Rig rig;
        QVERIFY(rig.build(3, 3, 3, subA));
        RDM_SelectTableModel *t = rig.table.get();
        rig.eraseOnJobs();
        // Both play as Sync Host with their DMX lost mode Hold Last State.
        rig.a->setModes(1, 1, subA);
        rig.b->setModes(1, 1);
        // A plays two scenes.
        if (subA == 0)
            QVERIFY(rig.fill(kJobsA, 2));
        t->setData(t->index(0, 0), true, RDM_SelectTableModel::ParameterValueRole);
        t->setData(t->index(1, 0), true, RDM_SelectTableModel::ParameterValueRole);
        QVERIFY(rig.settle());
        if (fault >= 0)
            rig.fault(kJobsA, fault, pid);
        FailureTexts failures(t);
        t->eraseFixture(-1);
        QVERIFY(rig.settle());
        const QStringList texts = failures.taken();
        QCOMPARE(int(rig.b->state().standAloneMode), 0);
        QCOMPARE(int(rig.b->state().dmxLostMode), 2);
        if (named.isEmpty()) {
            QCOMPARE(texts, QStringList{});
            QCOMPARE(int(rig.a->state().standAloneModeOf(subA)), 0);
            QCOMPARE(int(rig.a->state().dmxLostModeOf(subA)), 2);
            QCOMPARE(int(rig.a->state().available), 0);
            return;
        }
        QCOMPARE(texts.size(), 1);
        const QString text = texts.first();
        for (const QString &n : std::as_const(named))
            QVERIFY2(text.contains(n + QStringLiteral("Spot 81 (") + QString::number(kJobsA, 16)), qPrintable(text));
        QVERIFY2(!text.contains(QString::number(kJobsB, 16)), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral(" sub-device %1").arg(subA)), subA != 0);
    }

    // Erasing blanks the presets a show can reach, 1 to 255: a fixture declaring more
    // (65535 fills the field) is not held for hours on presets no show plays. Those left
    // are named with the fixture, which stays ticked as not erased; nothing beyond 255 is
    // asked, and a preset stored there is left as the fixture holds it. One declaring
    // 255 is erased whole and named for nothing.
    void eraseStopsAtWhatAShowHolds_data()
    {
        QTest::addColumn<int>("declared");
        QTest::newRow("65535 declared") << 65535;
        QTest::newRow("300 declared") << 300;
        QTest::newRow("255 declared") << 255;
    }
    void eraseStopsAtWhatAShowHolds()
    {
        QFETCH(int, declared);
        Rig rig;
        rig.largestA = quint16(declared);
        QVERIFY(rig.build(declared, 3));
        QVERIFY(rig.fill(kJobsA, 3));
        const QByteArray beyond = QByteArray::fromHex("0100000a00140000010203");
        if (declared > 256)
            rig.a->storePreset(256, beyond);
        RDM_SelectTableModel *t = rig.table.get();
        rig.eraseOnJobs();
        const int logA = int(rig.a->state().log.size());
        EraseWatch erase(t);
        t->eraseFixture(0);
        QVERIFY(rig.settle());
        QTRY_VERIFY_WITH_TIMEOUT(erase.completed(), 60000);
        QCoreApplication::sendPostedEvents(t);
        QList<int> blanked;
        for (const SimStandAloneModel::Command &cmd : rig.a->state().log.mid(logA)) {
            if (cmd.pid == RDM_Pid::CAPTURE_PRESET && cmd.commandClass == 0x30)
                blanked.append((quint8(cmd.data[0]) << 8) | quint8(cmd.data[1]));
        }
        QCOMPARE(blanked.size(), 255);
        QCOMPARE(blanked.first(), 1);
        QCOMPARE(blanked.last(), 255);
        QCOMPARE(erase.messages.at(erase.messages.size() - 2).at(0).toString(), QStringLiteral("( 254 / 255)"));
        QCOMPARE(int(rig.a->state().available), 0);
        QCOMPARE(rig.a->state().presets.value(3).mid(8), QByteArray(3, '\0'));
        const QStringList texts = erase.failures.taken();
        if (declared <= 255) {
            QCOMPARE(texts, QStringList{});
            QCOMPARE(erase.deleted.size(), 1);
            return;
        }
        // Still ticked: the fixture may hold scenes the erase did not reach.
        QCOMPARE(erase.deleted.size(), 0);
        QCOMPARE(rig.a->state().presets.value(256), beyond);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("Spot 81 (%1) (scenes 256 to %2)")
                                            .arg(QString::number(kJobsA, 16))
                                            .arg(declared)),
                 qPrintable(texts.first()));
        QVERIFY2(!texts.first().contains(QString::number(kJobsB, 16)), qPrintable(texts.first()));
    }

    // A fixture silent on everything (gone from the rig after it was found) ticked for
    // an erase beside one that answers: the answering one is erased whole; the silent
    // one is given up after a few requests it answered none of, sent none of its blank
    // presets, and named as not erased with why, well before its presets' tries would
    // have run out. One that refuses every blank preset answers, so it is sent all of
    // them and named without that reason.
    void silentFixtureIsGivenUp_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("fault");        // as Rig::fault, on every PID of B
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("silent, Art-Net") << int(SimLinkRig::Link::ArtNet) << 2 << true;
        QTest::newRow("silent, cable") << int(SimLinkRig::Link::Cable) << 2 << true;
        QTest::newRow("refusing, Art-Net") << int(SimLinkRig::Link::ArtNet) << 0 << false;
    }
    void silentFixtureIsGivenUp()
    {
        QFETCH(int, link);
        QFETCH(int, fault);
        QFETCH(bool, givenUp);
        constexpr int kScenes = 40;
        Rig rig{SimLinkRig::Link(link)};
        QVERIFY(rig.tickedForErase(kScenes));
        RDM_SelectTableModel *t = rig.table.get();
        const int logA = int(rig.a->state().log.size());
        const auto presetsTo = [](SimRdmResponder *f) {
            return f->requestCount(RDM_Pid::CAPTURE_PRESET, SimRdm::SET_COMMAND);
        };
        const int presetsToB = presetsTo(rig.fixtureB);
        if (fault == 2) {
            // Silent on every request, as a fixture unplugged after it was found.
            std::lock_guard<std::recursive_mutex> lock(rig.rig.mutex());
            rig.fixtureB->addFault(SimFault{SimFault::Silent, 0, 0, 0});
        } else {
            rig.fault(kJobsB, fault, RDM_Pid::CAPTURE_PRESET);
        }
        EraseWatch erase(t);
        QElapsedTimer clock;
        clock.start();
        t->eraseFixture(0);
        // Generous: a fixture given up costs a few tries, not one per preset.
        QTRY_VERIFY_WITH_TIMEOUT(erase.completed(), 120000);
        qInfo() << "Erase beside a faulty fixture took" << clock.elapsed() << "ms";
        QCoreApplication::sendPostedEvents(t);
        // The answering fixture: every blank preset, its scene count 0, unticked.
        QList<int> blanked;
        for (const SimStandAloneModel::Command &cmd : rig.a->state().log.mid(logA)) {
            if (cmd.pid == RDM_Pid::CAPTURE_PRESET && cmd.commandClass == 0x30)
                blanked.append((quint8(cmd.data[0]) << 8) | quint8(cmd.data[1]));
        }
        QCOMPARE(blanked.size(), kScenes);
        QCOMPARE(int(rig.a->state().available), 0);
        QCOMPARE(erase.deleted.size(), 1);
        QCOMPARE(erase.deleted.first().at(0).toInt(), 0);
        // The faulty one: given up before its presets, or asked for every one.
        QCOMPARE(presetsTo(rig.fixtureB) - presetsToB, givenUp ? 0 : kScenes);
        const QStringList texts = erase.failures.taken();
        QCOMPARE(texts.size(), 1);
        const QString b = QString::number(kJobsB, 16);
        QVERIFY2(texts.first().contains(QStringLiteral("Scene(s) could not be erased in fixture(s)")),
                 qPrintable(texts.first()));
        QVERIFY2(texts.first().contains(b), qPrintable(texts.first()));
        QVERIFY2(!texts.first().contains(QString::number(kJobsA, 16)), qPrintable(texts.first()));
        QCOMPARE(texts.first().contains(StandAlone_Commands::givenUpText()), givenUp);
    }

    // The program closes while the erase blanks the first of two ticked fixtures: the
    // erase stops there. The first is named with the scenes it did not reach, the second
    // as not erased, both only as stopped by the close: neither refused anything, so
    // neither is named as a fixture whose scenes could not be erased. Both stay ticked.
    void eraseStoppedByTheCloseNamesWhatItDidNotReach()
    {
        constexpr int kScenes = 10;
        Rig rig;
        QVERIFY(rig.tickedForErase(kScenes));
        RDM_SelectTableModel *t = rig.table.get();
        {
            // The close comes as the first fixture takes its third blank preset.
            std::lock_guard<std::recursive_mutex> lock(rig.rig.mutex());
            const SimRdmResponder::PidHandlers own = rig.fixtureA->handlersOf(RDM_Pid::CAPTURE_PRESET);
            rig.fixtureA->setHandlers(RDM_Pid::CAPTURE_PRESET,
                                      {own.get, [own, t](SimRdmResponder &r, const SimRdm::Request &q) {
                                           if (q.data.size() >= 2 && q.data.at(0) == 0 && q.data.at(1) == 3)
                                               t->stopSceneJobs();
                                           return own.set(r, q);
                                       }});
        }
        EraseWatch erase(t);
        t->eraseFixture(0);
        QTRY_VERIFY_WITH_TIMEOUT(erase.completed(), 60000);
        QCoreApplication::sendPostedEvents(t);
        QCOMPARE(erase.deleted.size(), 0);
        const QString a = QString::number(kJobsA, 16);
        const QString b = QString::number(kJobsB, 16);
        QCOMPARE(erase.failures.taken(),
                 QStringList{QStringLiteral("The erase was stopped as Orbanis closed; not done: Spot 81 (%1): scene(s) "
                                            "4 to %2 not erased, Spot 82 (%3): not erased.")
                                 .arg(a)
                                 .arg(kScenes)
                                 .arg(b)});
        // The second fixture was sent nothing of the erase.
        QCOMPARE(rig.b->state().available, quint16(3));
    }

    // The cable pulled while the erase blanks the first of two ticked fixtures on it
    // (before its third blank preset reaches it): the erase ends without hanging,
    // neither fixture is told as erased, and both are named as not erased, each once
    // wherever it is named, with the cable's disconnection as why. Once the cable is
    // back and opened again, as the RDM page does, a new erase empties both.
    void eraseCablePulled()
    {
        constexpr int kScenes = 10;
        Rig rig;
        QVERIFY(rig.tickedForErase(kScenes));
        RDM_SelectTableModel *t = rig.table.get();
        SimulatedCable *cable = rig.rig.cable->cable;
        // The cable's presence reaches the table as the page frame and the RDM page's
        // controller carry it: each change once.
        QObject presence;
        connect(rig.rig.cable->communication.get(), &Communication::deviceStatus, &presence, [t](int status) {
            if (status == 0 || status == 1)
                t->cableConnectionChanged(status == 0);
        });
        cable->pullAt(
            [](const QByteArray &frame) {
                const std::optional<SimRdm::Request> q = SimRdm::Request::parse(frame);
                return q && q->pid == RDM_Pid::CAPTURE_PRESET && q->commandClass == SimRdm::SET_COMMAND
                       && q->destination == kJobsA && q->data.size() >= 2 && q->data.at(0) == 0 && q->data.at(1) == 3;
            },
            SimulatedCable::PullPoint::BeforeLine);
        EraseWatch erase(t);
        t->eraseFixture(0);
        QTRY_VERIFY_WITH_TIMEOUT(erase.completed(), 120000);
        QCoreApplication::sendPostedEvents(t);
        QVERIFY(cable->pulled());
        QCOMPARE(erase.deleted.size(), 0);
        const QStringList texts = erase.failures.taken();
        QCOMPARE(texts.size(), 1);
        const QString told = texts.first();
        QVERIFY2(told.startsWith(QStringLiteral("Scene(s) could not be erased in fixture(s) ")), qPrintable(told));
        for (qint64 uid : {kJobsA, kJobsB}) {
            const QString named = QStringLiteral("(%1)").arg(QString::number(uid, 16));
            QVERIFY2(told.contains(named), qPrintable(told));
            // Wherever it is named, with why, and in no sentence twice.
            QCOMPARE(told.count(named), told.count(named + QStringLiteral(" (the Orbanis Cable was disconnected)")));
            for (const QString &sentence : told.split(QStringLiteral(". ")))
                QVERIFY2(sentence.count(named) <= 1, qPrintable(told));
        }
        QCOMPARE(rig.b->state().available, quint16(3));

        cable->setPresent(true);
        QVERIFY(rig.rig.cable->start());
        erase.messages.clear();
        t->valueChanged(0, 0, true);
        t->valueChanged(1, 0, true);
        QVERIFY(rig.settle());
        t->eraseFixture(0);
        QTRY_VERIFY_WITH_TIMEOUT(erase.completed(), 120000);
        QCoreApplication::sendPostedEvents(t);
        QCOMPARE(erase.failures.taken(), texts);
        QCOMPARE(erase.deleted.size(), 2); // one per fixture erased
        QCOMPARE(rig.a->state().available, quint16(0));
        QCOMPARE(rig.b->state().available, quint16(0));
    }

    // The fetch gives up a fixture silent on everything (gone from the rig after it was
    // taken into the editor) after a few requests it answered none of: it is asked for
    // no more of its presets, its scenes are kept as not read, and it is named with
    // why; the other fixture is fetched whole.
    void fetchGivesUpASilentFixture()
    {
        constexpr int kScenes = 40;
        Rig rig;
        rig.largestA = kScenes;
        rig.largestB = kScenes;
        QVERIFY(rig.build(kScenes, kScenes));
        QVERIFY(rig.fill(kJobsA, kScenes));
        QVERIFY(rig.fill(kJobsB, kScenes));
        QVERIFY(rig.takeBoth());
        {
            std::lock_guard<std::recursive_mutex> lock(rig.rig.mutex());
            rig.fixtureA->addFault(SimFault{SimFault::Silent, 0, 0, 0});
        }
        const auto asked = [](SimRdmResponder *f) {
            return f->requestCount(RDM_Pid::CAPTURE_PRESET, SimRdm::GET_COMMAND);
        };
        const int askedA = asked(rig.fixtureA);
        const int askedB = asked(rig.fixtureB);
        FailureTexts failures(rig.table.get());
        rig.table->editLookClicked();
        QVERIFY(rig.settle());
        QVERIFY(asked(rig.fixtureA) - askedA < StandAlone_Commands::kUnansweredToGiveUp);
        QCOMPARE(asked(rig.fixtureB) - askedB, kScenes);
        const QList<StandAlone_Scenes> a = rig.scenes(kJobsA);
        QCOMPARE(a.size(), kScenes);
        for (const StandAlone_Scenes &scene : a)
            QVERIFY(scene.unread);
        for (const StandAlone_Scenes &scene : rig.scenes(kJobsB))
            QVERIFY(!scene.unread);
        const QStringList texts = failures.taken();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("Scene(s) could not be read from fixture(s) Spot 81 (%1) (%2)")
                                            .arg(QString::number(kJobsA, 16), StandAlone_Commands::givenUpText())),
                 qPrintable(texts.first()));
        QVERIFY2(!texts.first().contains(QString::number(kJobsB, 16)), qPrintable(texts.first()));
    }

    // Unticking a fixture whose scenes the editor showed switches its manual output off,
    // so that it plays its presets again. One that refuses, answers ACK and keeps it on,
    // does not answer or was unplugged is named on its own sub-device.
    void untickNamesOutputNotOff_data()
    {
        QTest::addColumn<int>("fault"); // as Rig::fault; -1 none
        QTest::addColumn<ushort>("subA");
        QTest::newRow("refused") << 0 << ushort(0);
        QTest::newRow("kept") << 1 << ushort(0);
        QTest::newRow("no answer") << 2 << ushort(0);
        QTest::newRow("unplugged") << 3 << ushort(0);
        QTest::newRow("kept by a sub-device") << 1 << ushort(1);
        QTest::newRow("taken") << -1 << ushort(0);
    }
    void untickNamesOutputNotOff()
    {
        QFETCH(int, fault);
        QFETCH(ushort, subA);
        Rig rig;
        QVERIFY(rig.build(3, 3, 3, subA));
        QVERIFY(rig.takeBoth());
        rig.table->createLookClicked();
        QVERIFY(rig.settle());
        // The editor's live output is on.
        StandAlone_Commands *c = rig.table->standAloneCommands();
        QVERIFY(rig.onQueue([c, subA] {
            uchar on[4] = {1, 9, 9, 9};
            c->setManualMode(kJobsA, 4, on, subA);
        }));
        QVERIFY(rig.a->state().manual);
        if (fault >= 0)
            rig.fault(kJobsA, fault, RDM_Pid::MANUAL_MODE);
        QStringList texts;
        QMutex lock;
        QObject scope;
        connect(rig.table.get(), &RDM_SelectTableModel::emitCreateEditFailedMessage, &scope,
                [&](const QString &text) {
                    QMutexLocker l(&lock);
                    texts.append(text);
                }, Qt::DirectConnection);
        rig.table->valueChanged(0, 0, false);
        QCOMPARE(rig.table->selectionCount(), 1);
        QVERIFY(rig.settle());
        QVERIFY(rig.settle()); // the report the untick's send queued
        QMutexLocker l(&lock);
        if (fault < 0) {
            QVERIFY(!rig.a->state().manual);
            QCOMPARE(texts, QStringList{});
            return;
        }
        QCOMPARE(texts.size(), 1);
        const QString text = texts.first();
        QVERIFY2(text.startsWith(QStringLiteral("The manual output could not be switched off in fixture(s) Spot 81 (")
                                 + QString::number(kJobsA, 16)),
                 qPrintable(text));
        QVERIFY2(!text.contains(QString::number(kJobsB, 16)), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral(" sub-device %1").arg(subA)), subA != 0);
    }

    // Every fixture taking every step: the job tells of no failure.
    void sceneJobsNameNobodyWhenAllTookIt()
    {
        Rig rig;
        QVERIFY(rig.build(3, 3));
        QVERIFY(rig.fill(kJobsA, 2));
        QVERIFY(rig.fill(kJobsB, 3));
        QVERIFY(rig.takeBoth());
        QSignalSpy failed(rig.table.get(), &RDM_SelectTableModel::emitCreateEditFailedMessage);
        rig.table->editLookClicked();
        QVERIFY(rig.settle());
        rig.table->createLookClicked();
        QVERIFY(rig.settle());
        QCOMPARE(failed.size(), 0);
        QCOMPARE(int(rig.a->state().available), 1);
        QCOMPARE(int(rig.a->state().dmxLostMode), 0);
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
