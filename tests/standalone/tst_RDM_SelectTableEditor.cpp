#include <QtTest>

#include <QJSEngine>

#include <algorithm>
#include <thread>

#include "standalone/RDM_SelectTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/records/RDM_ChangeConversion.h"
#include "StandAloneEditorFixtures.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_SelectTableEditor {

// The selection table's scene-editor side: change records reaching the editor list
// (preset playback limit, announcements with their latches per fixture, the mode and
// its readout and channel-count messages), removal of editor fixtures on the GUI
// thread, and the one job queue.
namespace {
namespace F = StandAloneEditorFixtures;
constexpr qint64 kA = 0x7FF400000001LL;
constexpr qint64 kB = 0x7FF400000002LL;

ModifiedFixture record(qint64 uid, quint16 heldPid, const QByteArray &data, bool fromPoll = false, bool refused = false,
                       int sub = 0)
{
    SetRDMParameter p;
    p.pid = heldPid;
    std::copy(data.begin(), data.end(), p.data.begin());
    p.length = quint8(data.size());
    p.nack = refused ? 1 : 0;
    ModifiedFixture m;
    m.hasChanges = fromPoll ? 1 : 0;
    m.devUID = uid;
    m.modifiedParameters[sub].append(p);
    return m;
}
} // namespace

class TestRDM_SelectTableEditor : public QObject
{
    Q_OBJECT

    // A table with fixtures A and B shown and both taken into the editor (A with a
    // scene-store entry).
    void fill(RDM_SelectTableModel &table, quint16 footprintA = 6, quint16 footprintB = 6)
    {
        table.onNewFixtureParametersReceived(F::fixture(kA, 0, USB_CABLE, footprintA));
        table.onNewFixtureParametersReceived(F::fixture(kB, 0, USB_CABLE, footprintB));
        QList<RDM_ConfigParameters> editor{table.record(0), table.record(1)};
        F::ready(editor[0], 2, 3, 5);
        F::ready(editor[1], 2, 3, 5);
        StandAlone_SceneStore store;
        store[QString::number(kA)][0].scenes = F::scenes(F::rawChannels({1, 2}), 3);
        table.setEditorContent(editor, store);
        table.waitForJobs();
    }

    // A text of the pages' constants script, as QML reads it.
    static QString pageConstant(const QString &name)
    {
        QFile file(QStringLiteral(ORBANIS_SOURCE_DIR "/other/QuarvoConst.js"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QJSEngine engine;
        engine.installExtensions(QJSEngine::TranslationExtension);
        engine.globalObject().setProperty(QStringLiteral("BuildVersion"), QStringLiteral("0"));
        if (engine.evaluate(QString::fromUtf8(file.readAll())).isError())
            return {};
        return engine.globalObject().property(name).toString();
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    // The preset playback limit reaches the row, the editor entry and the store's
    // counters only for a fixture in the editor; a refused or short record changes nothing.
    void presetPlaybackLimit_data()
    {
        QTest::addColumn<bool>("inEditor");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("largest");
        QTest::newRow("in editor") << true << false << QByteArray::fromHex("00040009") << 4 << 9;
        QTest::newRow("refused") << true << true << QByteArray::fromHex("00040009") << 3 << 5;
        QTest::newRow("three bytes") << true << false << QByteArray::fromHex("000400") << 3 << 5;
        QTest::newRow("not in editor") << false << false << QByteArray::fromHex("00040009") << -1 << -1;
    }
    void presetPlaybackLimit()
    {
        QFETCH(bool, inEditor);
        QFETCH(bool, refused);
        QFETCH(QByteArray, data);
        QFETCH(int, count);
        QFETCH(int, largest);
        RDM_SelectTableModel table(nullptr, nullptr);
        fill(table);
        if (!inEditor)
            table.removeCTIndex(kA, 0);
        table.onModifiedParametersReceived(
            record(kA, RDM_Pid::held(RDM_Pid::PRESET_PLAYBACK_LIMIT), data, true, refused));
        const int e = table.editorIndex(kA, 0);
        if (!inEditor) {
            QCOMPARE(e, -1);
            QCOMPARE(int(table.record(0).presetCount), 0);
            return;
        }
        const RDM_ConfigParameters entry = table.editorFixtures().at(e);
        QCOMPARE(int(entry.presetCount), count);
        QCOMPARE(int(entry.presetLimit), largest);
        QCOMPARE(int(entry.presetNumber), 2); // the editor keeps its place
        if (count == 4) {
            QCOMPARE(int(table.record(0).presetCount), 4);
            const StandAlone_SceneStoreEntry stored = table.sceneStore().value(QString::number(kA)).value(0);
            QCOMPARE(int(stored.sceneCount), 4);
            QCOMPARE(int(stored.largestSceneCount), 9);
            QCOMPARE(stored.scenes.size(), 3); // the scenes stay
        }
    }

    // An edit is announced to the editor once: the setter's record arms the latch of
    // its fixture, the poll's echo disarms it. Latches are per fixture; fixtures not in
    // the editor announce nothing.
    void announcements_data()
    {
        QTest::addColumn<QString>("steps"); // per step: fixture A/B, then s (setter) or p (poll)
        QTest::addColumn<QList<int>>("rows"); // editor rows announced, in order
        QTest::newRow("edit and its echo") << "As Ap" << QList<int>{0};
        QTest::newRow("poll only") << "Ap" << QList<int>{0};
        QTest::newRow("two edits") << "As As Ap" << QList<int>{0, 0};
        QTest::newRow("echo, then a real change") << "As Ap Ap" << QList<int>{0, 0};
        QTest::newRow("two fixtures interleaved") << "As Bs Ap Bp" << QList<int>{0, 1};
        QTest::newRow("other fixture's echo") << "As Bp Ap" << QList<int>{0, 1};
        QTest::newRow("not in editor") << "Cs Cp" << QList<int>{};
    }
    void announcements()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, rows);
        for (const quint16 pid : {RDM_Pid::held(RDM_Pid::FIXTURE_ID), RDM_Pid::held(RDM_Pid::DEVICE_LABEL)}) {
            RDM_SelectTableModel table(nullptr, nullptr);
            fill(table);
            table.onNewFixtureParametersReceived(F::fixture(kB + 1)); // C: shown, not in the editor
            QSignalSpy spy(&table, &RDM_SelectTableModel::emitModifiedList);
            for (const QString &step : steps.split(' ')) {
                const qint64 uid = step.at(0) == 'A' ? kA : step.at(0) == 'B' ? kB : kB + 1;
                table.onModifiedParametersReceived(record(uid, pid, QByteArray::fromHex("0102"), step.at(1) == 'p'));
            }
            QList<int> announced;
            for (const QList<QVariant> &args : spy) {
                announced.append(args.at(0).toInt());
                QCOMPARE(args.at(1).toInt(), pid == RDM_Pid::held(RDM_Pid::FIXTURE_ID) ? 5 : 4);
            }
            QCOMPARE(announced, rows);
        }
        // The editor entry takes the new fixture ID.
        RDM_SelectTableModel table(nullptr, nullptr);
        fill(table);
        table.onModifiedParametersReceived(record(kB, RDM_Pid::held(RDM_Pid::FIXTURE_ID), QByteArray::fromHex("0102")));
        QCOMPARE(int(table.editorFixtures().at(1).fixtureId.value), 0x0102);
    }

    // A label, fixture ID or mode change the fixture did not take is told in its cell,
    // worded as the RDM page words it (the role QML reads as "refusal"); a change taken
    // after it, or a poll's report of the cell, clears it. The other fixture's cell says
    // nothing.
    void cellTellsAChangeNotTaken_data()
    {
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("nack");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("clearedByPoll");
        const quint16 label = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
        const quint16 id = RDM_Pid::held(RDM_Pid::FIXTURE_ID);
        const quint16 mode = RDM_Pid::held(RDM_Pid::DMX_PERSONALITY);
        QTest::newRow("label refused") << label << 4 << QByteArray("Wash") << 1 << 0x0004
                                       << QStringLiteral("Refused: write protect, NACK reason 0x0004") << true;
        QTest::newRow("fixture ID not answered")
            << id << 5 << QByteArray::fromHex("0102") << 2 << 0 << QStringLiteral("No answer") << true;
        QTest::newRow("mode refused") << mode << 6 << QByteArray::fromHex("02") << 1 << 0x0006
                                      << QStringLiteral("Refused: data out of range, NACK reason 0x0006") << false;
    }
    void cellTellsAChangeNotTaken()
    {
        QFETCH(quint16, pid);
        QFETCH(int, column);
        QFETCH(QByteArray, data);
        QFETCH(int, nack);
        QFETCH(int, reason);
        QFETCH(QString, told);
        QFETCH(bool, clearedByPoll);
        RDM_SelectTableModel table(nullptr, nullptr);
        fill(table);
        const int role = table.roleNames().key(QByteArrayLiteral("refusal"), -1);
        QVERIFY2(role > 0, "the table offers no refusal role");
        const auto toldIn = [&](int row) { return table.data(table.index(row, column), role).toString(); };
        QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
        ModifiedFixture refused = record(kA, pid, data, false, nack == 1);
        refused.modifiedParameters[0][0].nack = nack;
        refused.modifiedParameters[0][0].nackReason = quint16(reason);
        table.onModifiedParametersReceived(refused);
        table.waitForJobs();
        QCOMPARE(toldIn(0), told);
        QCOMPARE(toldIn(1), QString());
        // The cell is told to redraw its reason.
        QVERIFY(std::any_of(changed.cbegin(), changed.cend(), [&](const QList<QVariant> &args) {
            const QModelIndex top = args.at(0).toModelIndex();
            return top.row() == 0 && top.column() == column && args.at(2).value<QList<int>>().contains(role);
        }));
        // Another column of the row is not marked.
        QCOMPARE(table.data(table.index(0, column == 4 ? 5 : 4), role).toString(), QString());
        if (clearedByPoll) {
            table.onModifiedParametersReceived(record(kA, pid, data, true));
        } else {
            // The mode taken (a known personality, with its footprint).
            table.onModifiedParametersReceived(record(kA, pid, QByteArray::fromHex("020006"), false));
        }
        table.waitForJobs();
        QCOMPARE(toldIn(0), QString());
    }

    // A label, fixture ID or mode change not sent because the fixture's Art-Net node
    // does not answer, or because the network refused it on the spot, is told to show
    // loading with the editor row, column and why: loading waits on no confirmation
    // that cannot come. A refusal, silence or an accepted change tells nothing of the kind.
    void notSentChangeIsToldToLoading_data()
    {
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("nack");
        QTest::addColumn<bool>("told");
        const quint16 label = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
        const quint16 id = RDM_Pid::held(RDM_Pid::FIXTURE_ID);
        const quint16 mode = RDM_Pid::held(RDM_Pid::DMX_PERSONALITY);
        const int silent = RDM_ChangeConversion::kNodeSilent;
        QTest::newRow("label, node silent") << label << 4 << QByteArray("Wash") << silent << true;
        QTest::newRow("fixture ID, node silent") << id << 5 << QByteArray::fromHex("0102") << silent << true;
        QTest::newRow("mode, node silent") << mode << 6 << QByteArray::fromHex("02") << silent << true;
        const int refusedByNetwork = RDM_ChangeConversion::kSendRefused;
        QTest::newRow("label, refused by the network") << label << 4 << QByteArray("Wash") << refusedByNetwork << true;
        QTest::newRow("fixture ID, refused by the network")
            << id << 5 << QByteArray::fromHex("0102") << refusedByNetwork << true;
        QTest::newRow("mode, refused by the network") << mode << 6 << QByteArray::fromHex("02") << refusedByNetwork
                                                      << true;
        QTest::newRow("label unanswered") << label << 4 << QByteArray("Wash") << 2 << false;
        QTest::newRow("label refused") << label << 4 << QByteArray("Wash") << 1 << false;
        QTest::newRow("mode refused") << mode << 6 << QByteArray::fromHex("02") << 1 << false;
        QTest::newRow("fixture ID taken") << id << 5 << QByteArray::fromHex("0102") << 0 << false;
    }
    void notSentChangeIsToldToLoading()
    {
        QFETCH(quint16, pid);
        QFETCH(int, column);
        QFETCH(QByteArray, data);
        QFETCH(int, nack);
        QFETCH(bool, told);
        RDM_SelectTableModel table(nullptr, nullptr);
        fill(table);
        // By name: the table of a build without the signal fails here, not at compile time.
        QSignalSpy notSent(&table, SIGNAL(emitNotSentStep(int,int,int)));
        QVERIFY(notSent.isValid());
        ModifiedFixture change = record(kB, pid, data);
        change.modifiedParameters[0][0].nack = nack;
        table.onModifiedParametersReceived(change);
        table.waitForJobs();
        if (told) {
            QCOMPARE(notSent.size(), 1);
            QCOMPARE(notSent.at(0).at(0).toInt(), 1);
            QCOMPARE(notSent.at(0).at(1).toInt(), column);
            QCOMPARE(notSent.at(0).at(2).toInt(), nack);
        } else {
            QCOMPARE(notSent.size(), 0);
        }
    }

    // A mode record for an editor fixture: the entry takes the mode, the page hears
    // whether a fixture's channels are still being read or a mode is too large, the
    // scene editor copies the slot data, and Create is offered again. The poller sends
    // the new mode's channel list ahead of the mode when it reads it in its pass; a mode
    // that comes first has its list still being read (beside the pass).
    void modeRecords_data()
    {
        QTest::addColumn<quint16>("otherFootprint");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message"); // empty: cleared
        QTest::addColumn<bool>("modeListSent");
        QTest::addColumn<bool>("listFirst");
        const QString readout = QStringLiteral("Channel Readout is in progress.\n  Please wait ......");
        QTest::newRow("fine") << quint16(6) << QByteArray::fromHex("020010") << QString() << true << true;
        QTest::newRow("other still read out") << quint16(0) << QByteArray::fromHex("020010") << readout << true << true;
        QTest::newRow("its list still read") << quint16(6) << QByteArray::fromHex("020010") << readout << true << false;
        QTest::newRow("223 channels") << quint16(6) << QByteArray::fromHex("0200DF")
                                      << QStringLiteral("Stand-Alone Programming not supported") << true << true;
        QTest::newRow("unknown personality") << quint16(6) << QByteArray::fromHex("070010") << QString() << false
                                             << true;
    }
    void modeRecords()
    {
        QFETCH(quint16, otherFootprint);
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        QFETCH(bool, modeListSent);
        QFETCH(bool, listFirst);
        RDM_SelectTableModel table(nullptr, nullptr);
        fill(table, 6, otherFootprint);
        if (listFirst) {
            const QString uid = QString::number(kA);
            table.onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Dimmer\n"), QStringLiteral("Dimmer"), 0);
            table.onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Dimmer\n\n**End**"), QString(), 0);
        }
        QSignalSpy failed(&table, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        QSignalSpy cleared(&table, &RDM_SelectTableModel::emitClearFailedMessage);
        QSignalSpy modeList(&table, &RDM_SelectTableModel::sendModifiedModeList);
        QSignalSpy announced(&table, &RDM_SelectTableModel::emitModifiedList);
        table.onModifiedParametersReceived(record(kA, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), data, true));
        table.waitForJobs();
        QCOMPARE(modeList.size(), modeListSent ? 1 : 0);
        if (message.isEmpty()) {
            QCOMPARE(failed.size(), 0);
            QCOMPARE(cleared.size(), 1);
        } else {
            QCOMPARE(failed.size(), 1);
            QVERIFY(failed.first().first().toString().startsWith(message));
        }
        QVERIFY(table.isCreateAvailable());
        if (modeListSent) {
            QCOMPARE(table.editorFixtures().at(0).personality.value.footprint, quint16(data.at(1) << 8 | quint8(data.at(2))));
            QCOMPARE(announced.size(), 1);
            QCOMPARE(announced.first().at(1).toInt(), 6);
        }
    }

    // The stand-alone page takes back the notices the table retracts by their text: the
    // page's constants are the table's own texts.
    void retractedNoticesAreThePagesTexts_data()
    {
        QTest::addColumn<quint16>("otherFootprint");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("constant");
        QTest::newRow("readout under way") << quint16(0) << QByteArray::fromHex("020010")
                                           << QStringLiteral("const_SA_MSG_READOUT");
        QTest::newRow("mode too large") << quint16(6) << QByteArray::fromHex("0200DF")
                                        << QStringLiteral("const_SA_MSG_UNSUPPORTED");
    }
    void retractedNoticesAreThePagesTexts()
    {
        QFETCH(quint16, otherFootprint);
        QFETCH(QByteArray, data);
        QFETCH(QString, constant);
        const QString pageText = pageConstant(constant);
        QVERIFY2(!pageText.isEmpty(), qPrintable(constant));
        RDM_SelectTableModel table(nullptr, nullptr);
        fill(table, 6, otherFootprint);
        const QString uid = QString::number(kA);
        table.onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Dimmer\n"), QStringLiteral("Dimmer"), 0);
        table.onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Dimmer\n\n**End**"), QString(), 0);
        QSignalSpy failed(&table, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        table.onModifiedParametersReceived(record(kA, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), data, true));
        table.waitForJobs();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), pageText);
    }

    // Editor fixtures leave on the GUI thread, whoever asks; their selection row is
    // unticked; a disconnected one sends the page back.
    void removal()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        fill(table);
        table.setData(table.index(1, 0), true, RDM_SelectTableModel::ParameterValueRole);
        QSignalSpy removedSpy(&table, &RDM_SelectTableModel::emitExistingFixtureRemoved);
        QSignalSpy back(&table, &RDM_SelectTableModel::selectionRemoved);
        QSignalSpy count(&table, &RDM_SelectTableModel::selectionCountChanged);
        std::thread job([&] { table.removeCTIndex(kB, 0, false, true); });
        job.join();
        QCOMPARE(table.selectionCount(), 2); // not yet: queued to the GUI thread
        QTRY_COMPARE_WITH_TIMEOUT(table.selectionCount(), 1, 10000);
        QCOMPARE(table.editorFixtures().first().devUID.value, kA);
        QCOMPARE(removedSpy.size(), 1);
        QCOMPARE(removedSpy.first().at(0).toLongLong(), kB);
        QCOMPARE(back.size(), 1);
        QCOMPARE(count.size(), 1);
        QCOMPARE(table.data(table.index(1, 0), RDM_SelectTableModel::ParameterValueRole).toBool(), false);
        // An unknown UID removes nothing but still counts.
        table.removeCTIndex(0x1234, 0);
        QCOMPARE(table.selectionCount(), 1);
        QCOMPARE(count.size(), 2);
        // Remove-all, and a disconnected selection row leaves the editor too.
        fill(table);
        QCOMPARE(table.selectionCount(), 2);
        table.onExistingFixtureDisconnected(kA, 0);
        QCOMPARE(table.selectionCount(), 1);
        table.removeAllCTFixture();
        QCOMPARE(table.selectionCount(), 0);
        table.waitForJobs();
        QVERIFY(!table.isEditAvailable());
    }

    // The editor's set follows the Select ticks on every road that sets or clears them:
    // the tick box (with or without selected cells), the untick of erased fixtures
    // (CLEAR FIXTURE(S)), leaving programming (every tick cleared) and a filter change
    // (the hub's remove-all). An untick wins over a take-in still queued behind a job.
    void editorFollowsTicks()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        table.onNewFixtureParametersReceived(F::fixture(kA));
        table.onNewFixtureParametersReceived(F::fixture(kB));
        const auto ticked = [&table](int row) {
            return table.data(table.index(row, 0), RDM_SelectTableModel::ParameterValueRole).toBool();
        };
        const auto editorUids = [&table] {
            QList<qint64> uids;
            for (const RDM_ConfigParameters &r : table.editorFixtures())
                uids.append(r.devUID.value);
            return uids;
        };
        // Tick box: both, then B out.
        table.valueChanged(0, 0, true);
        table.valueChanged(1, 0, true);
        table.waitForJobs();
        QCOMPARE(editorUids(), (QList<qint64>{kA, kB}));
        table.valueChanged(1, 0, false);
        QCOMPARE(editorUids(), QList<qint64>{kA}); // at once, no job needed
        QVERIFY(!ticked(1));
        // The QML's own call for the same untick finds nothing more to take out.
        table.removeCreateTableFixture(1);
        table.removeCreateTableFixture(7); // no row
        QCOMPARE(editorUids(), QList<qint64>{kA});

        // Two selected Select cells tick and untick together.
        table.setData(table.index(0, 0), true, RDM_SelectTableModel::SelectionRole);
        table.setData(table.index(1, 0), true, RDM_SelectTableModel::SelectionRole);
        table.valueChanged(1, 0, true);
        table.waitForJobs();
        QCOMPARE(editorUids(), (QList<qint64>{kA, kB}));
        table.valueChanged(0, 0, false);
        QVERIFY(editorUids().isEmpty());
        QVERIFY(!ticked(0) && !ticked(1));
        table.setData(table.index(0, 0), false, RDM_SelectTableModel::SelectionRole);
        table.setData(table.index(1, 0), false, RDM_SelectTableModel::SelectionRole);

        // Tick, untick, tick again while a long job holds the queue: B ends in the set
        // once; tick then untick: A never arrives.
        std::atomic<bool> release{false};
        table.runJob([&release] {
            while (!release)
                QThread::msleep(1);
        });
        table.valueChanged(1, 0, true);
        table.valueChanged(1, 0, false);
        table.valueChanged(1, 0, true);
        table.valueChanged(0, 0, true);
        table.valueChanged(0, 0, false);
        release = true;
        table.waitForJobs();
        QCOMPARE(editorUids(), QList<qint64>{kB});

        // CLEAR FIXTURE(S) unticks each erased row.
        table.valueChanged(0, 0, true);
        table.waitForJobs();
        table.uncheckCombo(0, 0, false);
        QCOMPARE(editorUids(), QList<qint64>{kB});
        // Leaving programming clears every tick.
        table.valueChanged(0, 0, true);
        table.waitForJobs();
        QCOMPARE(editorUids().size(), 2);
        table.clearSelectedCells();
        QVERIFY(editorUids().isEmpty());
        QVERIFY(!ticked(0) && !ticked(1));
        // A filter change empties the set, a queued take-in included.
        table.valueChanged(0, 0, true);
        table.waitForJobs();
        std::atomic<bool> release2{false};
        table.runJob([&release2] {
            while (!release2)
                QThread::msleep(1);
        });
        table.valueChanged(1, 0, true);
        table.removeAllCTFixture();
        release2 = true;
        table.waitForJobs();
        QVERIFY(editorUids().isEmpty());
        QVERIFY(!ticked(0) && !ticked(1));
    }

    // A tick box clicked while other Select cells are selected acts on those rows and on
    // its own: every row it acts on shows the new tick, and the scene editor's set is
    // the ticked rows, the clicked one included.
    void tickBoxActsOnTheSelectedRowsAndItsOwn_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QList<int>>("acted");
        QTest::newRow("no cell selected") << QList<int>{} << 1 << QList<int>{1};
        QTest::newRow("its own cell selected with another") << QList<int>{0, 2} << 2 << QList<int>{0, 2};
        QTest::newRow("another row's cell selected") << QList<int>{0} << 2 << QList<int>{0, 2};
        QTest::newRow("two other rows' cells selected") << QList<int>{0, 1} << 2 << QList<int>{0, 1, 2};
    }
    void tickBoxActsOnTheSelectedRowsAndItsOwn()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, clicked);
        QFETCH(QList<int>, acted);
        const QList<qint64> uids{kA, kB, kB + 1};
        RDM_SelectTableModel table(nullptr, nullptr);
        for (qint64 uid : uids)
            table.onNewFixtureParametersReceived(F::fixture(uid));
        for (int row : std::as_const(selected))
            table.setData(table.index(row, 0), true, RDM_SelectTableModel::SelectionRole);
        const auto tickedRows = [&table] {
            QList<int> rows;
            for (int r = 0; r < table.rowCount(); ++r)
                if (table.data(table.index(r, 0), RDM_SelectTableModel::ParameterValueRole).toBool())
                    rows.append(r);
            return rows;
        };
        const auto editorRows = [&table] {
            QList<int> rows;
            for (const RDM_ConfigParameters &r : table.editorFixtures())
                rows.append(table.getRowValueFromList(r.devUID.value, r.subDevice));
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        table.valueChanged(clicked, 0, true);
        table.waitForJobs();
        QCOMPARE(tickedRows(), acted);
        QCOMPARE(editorRows(), acted);
        table.valueChanged(clicked, 0, false);
        table.waitForJobs();
        QCOMPARE(tickedRows(), QList<int>{});
        QCOMPARE(editorRows(), QList<int>{});
    }

    // Jobs run one at a time, in the order queued.
    void jobQueue()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        QList<int> order;
        std::atomic<int> running{0};
        std::atomic<bool> overlapped{false};
        for (int i = 0; i < 20; ++i) {
            table.runJob([&, i] {
                if (running.fetch_add(1) != 0)
                    overlapped = true;
                QThread::usleep(200);
                order.append(i);
                running.fetch_sub(1);
            });
        }
        table.waitForJobs();
        QVERIFY(!overlapped);
        QList<int> expected;
        for (int i = 0; i < 20; ++i)
            expected.append(i);
        QCOMPARE(order, expected);
    }
};

} // namespace tst_RDM_SelectTableEditor

using tst_RDM_SelectTableEditor::TestRDM_SelectTableEditor;
QTEST_MAIN(TestRDM_SelectTableEditor)
#include "tst_RDM_SelectTableEditor.moc"
