#include <QtTest>

#include <QAbstractItemModelTester>
#include <QSet>

#include <csignal>
#include <sys/resource.h>

#include "FakeStandAloneEditor.h"
#include "standalone/RDM_CreateTableModel.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_SetTiming.h"
#include "standalone/StandAlone_ShowFile.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "standalone/StandAlone_Commands.h"
#include "RdmRecordBuilder.h"
#include "ScriptedWorkerTransport.h"
#include "utility/DocumentsFolder.h"
#include "IsolatedRun.h"

// The timing table: rows from the timing fixture, typed times, edits over selected
// rows, times copied into every fixture's existing scenes, the column widths, the
// fixture-ID assignment before a save, and the save itself (overwrite, cancel, a
// full disk, refusals).
namespace {
constexpr qint64 kUidA = 0x545200000001LL;
constexpr qint64 kUidB = 0x545200000002LL;
constexpr qint64 kUidC = 0x545200000003LL;

StandAlone_Scenes scene(qint32 duration, qint32 fade, QStringList values = {})
{
    StandAlone_Scenes s;
    s.duration = duration;
    s.upFade = s.downFade = fade;
    for (const QString &v : values) {
        StandAlone_Channel c;
        c.value = v;
        s.channels.append(c);
    }
    return s;
}

// A fixture of the show whose GDTF mode is Dimmer, Pan, Pan fine.
RDM_ConfigParameters fixture(qint64 uid, quint16 fixtureId, quint16 sub = 0)
{
    RDM_ConfigParameters r = RdmRecordBuilder(uid, sub).model(QStringLiteral("Beam 1"));
    r.fixtureId.setRead(fixtureId);
    r.label.setRead(QStringLiteral("L") + QString::number(uid & 0xFF));
    r.deviceModelId.setRead(0x0A11);
    r.personality.value.current = 2;
    GdtfLinkInfo &g = r.gdtfLink.value;
    g.gdtfAvailable = 1;
    g.channelNames = {QStringLiteral("Dimmer"), QStringLiteral("Pan"), QStringLiteral("Pan fine")};
    g.fineChannels.insert(1, 2);
    return r;
}

StandAlone_ShowTimings quick()
{
    StandAlone_ShowTimings t;
    t.fixtureIdCheckMs = 2;
    return t;
}

QModelIndexList cells(const RDM_SetTiming &t, int column, QList<int> rows)
{
    QModelIndexList out;
    for (int r : rows)
        out.append(t.index(r, column));
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class tst_RDM_SetTiming : public QObject
{
    Q_OBJECT
    FakeStandAloneEditor *m_editor = nullptr;
    RDM_SelectTableModel *m_select = nullptr;
    RDM_SetTiming *m_timing = nullptr;
    bool m_acknowledge = true;
    // Every fixture-ID change sent, as (UID, ID), and what happens in the rig on each.
    QList<QPair<qint64, int>> m_idsSent;
    std::function<void(qint64 uid)> m_onIdSent;
    QSet<qint64> m_silent; // fixtures that never take a fixture-ID change

    QStringList cellTexts(int column) const
    {
        QStringList out;
        for (int r = 0; r < m_timing->rowCount(); ++r)
            out.append(m_timing->data(m_timing->index(r, column), RDM_SetTiming::ParameterValueRole).toString());
        return out;
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        m_editor = new FakeStandAloneEditor;
        m_select = new RDM_SelectTableModel(nullptr, nullptr);
        m_timing = new RDM_SetTiming(m_select, m_editor->seam(), quick());
        new QAbstractItemModelTester(m_timing, QAbstractItemModelTester::FailureReportingMode::QtTest, m_timing);
        m_acknowledge = true;
        m_idsSent.clear();
        m_onIdSent = nullptr;
        m_silent.clear();
        // The fixtures take a fixture-ID change when told to acknowledge.
        connect(m_select, &RDM_SelectTableModel::setRDMParameter, m_select,
                [this](SetRDMParameter p) {
                    if (p.pid != RDM_Pid::held(RDM_Pid::FIXTURE_ID))
                        return;
                    const qint64 uid = p.deviceList.firstKey();
                    const int sub = p.deviceList.first().first();
                    m_idsSent.append({uid, (p.data[0] << 8) | p.data[1]});
                    if (m_acknowledge && !m_silent.contains(uid)) {
                        m_editor->edit([&](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &) {
                            for (RDM_ConfigParameters &r : fixtures) {
                                if (r.devUID.value == uid && r.subDevice == sub)
                                    r.fixtureId.value = quint16((p.data[0] << 8) | p.data[1]);
                            }
                        });
                    }
                    if (m_onIdSent)
                        m_onIdSent(uid);
                },
                Qt::DirectConnection);
        QDir(DocumentsFolder::showsFolderPath()).removeRecursively();
    }

    void cleanup()
    {
        delete m_timing;
        delete m_select;
        delete m_editor;
    }

    void rowsFromTheTimingFixture()
    {
        QCOMPARE(m_timing->rowCount(), 0);
        m_timing->refreshScene(); // an empty show
        QCOMPARE(m_timing->rowCount(), 0);
        m_editor->setFixtures({fixture(kUidA, 1), fixture(kUidB, 2)});
        m_editor->setScenes(kUidA, 0, {scene(100, 50), scene(125, 7), scene(131070, 131070)});
        m_editor->setScenes(kUidB, 0, {scene(1, 1)});
        m_timing->refreshScene();
        QCOMPARE(m_timing->rowCount(), 3);
        QCOMPARE(cellTexts(0), QStringList({"Scene 1", "Scene 2", "Scene 3"}));
        QCOMPARE(cellTexts(1), QStringList({"10.0", "12.5", "6553.5"}));
        QCOMPARE(cellTexts(2), QStringList({"5.0", "0.7", "6553.5"}));
        QCOMPARE(m_timing->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Fade (sec)"));
        QCOMPARE(m_timing->data(m_timing->index(0, 1), RDM_SetTiming::LoaderRole).toBool(), false);
        m_editor->setFixtures({});
        m_timing->refreshScene();
        QCOMPARE(m_timing->rowCount(), 0);
    }

    void parseTenths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tenths"); // -1: no time
        QTest::newRow("2.57") << QString("2.57") << 25;
        QTest::newRow("3 and a point") << QString("3.") << -1;
        QTest::newRow("whole") << QString("4") << 40;
        QTest::newRow("point five") << QString(".5") << 5;
        QTest::newRow("blanks") << QString(" 7.0 ") << 70;
        QTest::newRow("largest") << QString("6553.5") << 65535;
        QTest::newRow("above") << QString("6553.6") << 65535;
        QTest::newRow("far above") << QString("99999999999") << 65535;
        QTest::newRow("letters") << QString("abc") << -1;
        QTest::newRow("negative") << QString("-1") << -1;
        QTest::newRow("exponent") << QString("1e12") << -1;
        QTest::newRow("empty") << QString("") << -1;
        QTest::newRow("point") << QString(".") << -1;
        QTest::newRow("two points") << QString("1.2.3") << -1;
        QTest::newRow("other digits") << QString::fromUtf8("\u0661") << -1;
    }

    void parseTenths()
    {
        QFETCH(QString, text);
        QFETCH(int, tenths);
        const std::optional<qint32> got = RDM_SetTiming::parseTenths(text);
        QCOMPARE(got.value_or(-1), tenths);
    }

    void editsReachEverySelectedRow()
    {
        m_editor->setFixtures({fixture(kUidA, 1)});
        m_editor->setScenes(kUidA, 0, {scene(100, 50), scene(25, 10), scene(30, 30)});
        m_timing->refreshScene();
        m_timing->clickedOnCell(cells(*m_timing, 2, {0, 1, 2}));
        QCOMPARE(m_timing->getSelectedColumn(), 2);
        m_timing->valueChanged(0, 2, QStringLiteral("4.0"));
        QCOMPARE(cellTexts(2), QStringList({"4.0", "2.5", "3.0"})); // fades never exceed durations
        m_timing->valueChanged(0, 2, QStringLiteral("abc"));
        QCOMPARE(cellTexts(2), QStringList({"4.0", "2.5", "3.0"}));
        m_timing->clickedOnCell(cells(*m_timing, 1, {1}));
        QCOMPARE(m_timing->selectedRows(), QList<int>{1});
        m_timing->valueChanged(1, 1, QStringLiteral("2.57"));
        QCOMPARE(cellTexts(1), QStringList({"10.0", "2.5", "3.0"}));
        m_timing->valueChanged(1, 1, QStringLiteral("0.5"));
        QCOMPARE(cellTexts(2), QStringList({"4.0", "0.5", "3.0"}));
        QCOMPARE(m_timing->timingCopy().at(1).downFade, 5);
        m_timing->valueChanged(7, 1, QStringLiteral("1")); // row outside: nothing
        QCOMPARE(cellTexts(1), QStringList({"10.0", "0.5", "3.0"}));
    }

    // A cell's editor stays open while another cell is clicked (a click takes no focus
    // from it): the time typed lands on the scene whose cell was edited, and on the
    // other selected scenes only while that scene is among them.
    void editLandsOnTheEditedScene_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("edited");
        QTest::addColumn<QStringList>("durations");
        QTest::newRow("another scene selected") << QList<int>{2} << 0 << QStringList({"4.0", "2.5", "3.0"});
        QTest::newRow("two others selected") << QList<int>{1, 2} << 0 << QStringList({"4.0", "2.5", "3.0"});
        QTest::newRow("nothing selected") << QList<int>{} << 1 << QStringList({"10.0", "4.0", "3.0"});
        QTest::newRow("among the selected") << QList<int>{1, 2} << 2 << QStringList({"10.0", "4.0", "4.0"});
    }
    void editLandsOnTheEditedScene()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, edited);
        QFETCH(QStringList, durations);
        m_editor->setFixtures({fixture(kUidA, 1)});
        m_editor->setScenes(kUidA, 0, {scene(100, 50), scene(25, 10), scene(30, 30)});
        m_timing->refreshScene();
        m_timing->clickedOnCell(cells(*m_timing, 1, selected));
        m_timing->valueChanged(edited, 1, QStringLiteral("4"));
        QCOMPARE(cellTexts(1), durations);
    }

    void storeTimingChangesExistingScenesOnly()
    {
        m_editor->setFixtures({fixture(kUidA, 1), fixture(kUidB, 2), fixture(kUidC, 3, 1)});
        m_editor->setScenes(kUidA, 0, {scene(100, 50), scene(100, 50), scene(100, 50)});
        m_editor->setScenes(kUidB, 0, {scene(1, 1), scene(1, 1)});
        m_editor->setScenes(kUidC, 1, {scene(9, 9)});
        m_timing->refreshScene();
        m_timing->clickedOnCell(cells(*m_timing, 1, {0, 1, 2}));
        m_timing->valueChanged(0, 1, QStringLiteral("20"));
        m_timing->storeTiming();
        const StandAlone_SceneStore store = m_editor->store();
        for (const StandAlone_Scenes &s : store.value(QString::number(kUidA)).value(0).scenes)
            QCOMPARE(s.duration, 200);
        QCOMPARE(store.value(QString::number(kUidB)).value(0).scenes.size(), 2);
        QCOMPARE(store.value(QString::number(kUidB)).value(0).scenes.at(1).duration, 200);
        QCOMPARE(store.value(QString::number(kUidB)).value(0).scenes.at(1).upFade, 50);
        QCOMPARE(store.value(QString::number(kUidC)).keys(), QList<int>{1});
        QCOMPARE(store.value(QString::number(kUidC)).value(1).scenes.at(0).duration, 9);
    }

    void emitvalueClampsFades()
    {
        m_editor->setFixtures({fixture(kUidA, 1)});
        m_editor->setScenes(kUidA, 0, {scene(10, 50), scene(100, 50)});
        m_timing->refreshScene();
        QSignalSpy changed(m_timing, &QAbstractItemModel::dataChanged);
        m_timing->emitvalue(0, 1);
        QCOMPARE(cellTexts(2), QStringList({"1.0", "5.0"}));
        QCOMPARE(changed.size(), 3); // the clamped fade and the two durations
    }

    void widths()
    {
        QCOMPARE(m_timing->getTotalWidth(), 600);
        QSignalSpy total(m_timing, &RDM_SetTiming::TotalWidthChanged);
        m_timing->setColumnWidth(0, 300);
        QCOMPARE(m_timing->getColumnWidth(0), 300);
        QCOMPARE(m_timing->getTotalWidth(), 700);
        m_timing->setColumnWidth(2, 400);
        QCOMPARE(m_timing->getTotalWidth(), 700);
        QCOMPARE(total.size(), 1);
        QCOMPARE(m_timing->getCurrentPosWidth(0, 1), 1);
        QCOMPARE(m_timing->getCurrentPosWidth(1, 1), 1);
        QCOMPARE(m_timing->getCurrentPosWidth(1, 0), 0);
    }

    void autoAssign_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("acknowledge");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<QList<int>>("responses");
        QTest::newRow("5, 5, 0") << QList<int>{5, 5, 0} << true << 1 << QList<int>{2, 5, 1} << QList<int>{1, 1};
        QTest::newRow("1, 2, 1") << QList<int>{1, 2, 1} << true << 1 << QList<int>{3, 2, 1} << QList<int>{1};
        QTest::newRow("unique") << QList<int>{3, 1, 2} << true << 1 << QList<int>{3, 1, 2} << QList<int>{};
        QTest::newRow("no acknowledgement") << QList<int>{0, 4} << false << 0 << QList<int>{0, 4}
                                            << QList<int>{-1};
    }

    void autoAssign()
    {
        QFETCH(QList<int>, ids);
        QFETCH(bool, acknowledge);
        QFETCH(int, result);
        QFETCH(QList<int>, after);
        QFETCH(QList<int>, responses);
        QList<RDM_ConfigParameters> fixtures;
        for (int i = 0; i < ids.size(); ++i)
            fixtures.append(fixture(kUidA + i, quint16(ids.at(i))));
        m_editor->setFixtures(fixtures);
        m_acknowledge = acknowledge;
        QSignalSpy answers(m_timing, &RDM_SetTiming::autoAssignResponse);
        QCOMPARE(m_timing->checkAutoAssignFixtureID(), result);
        QList<int> got;
        for (const RDM_ConfigParameters &r : m_editor->fixtures())
            got.append(r.fixtureId.value);
        QCOMPARE(got, after);
        QList<int> answered;
        for (const QList<QVariant> &a : answers)
            answered.append(a.at(0).toInt());
        QCOMPARE(answered, responses);
        QCOMPARE(m_timing->sendAndRecvFixtureIdACK(9, 1), 0);
    }

    // A fixture that leaves the show while fixture IDs are set before a save (it left
    // the rig, or was taken out): every later change still goes to the fixture it was
    // worked out for, never to the one that moved into its place in the list; the
    // fixture that left is not stored and the save names it with why; the others are
    // stored with their own IDs and values, and the save is answered.
    void fixtureLeavingDuringTheIdStep_data()
    {
        QTest::addColumn<QList<int>>("ids");        // of fixtures A, B, C, D (as many as given)
        QTest::addColumn<int>("trigger");           // index of the fixture whose ID change sets it off
        QTest::addColumn<int>("leaver");            // index of the fixture that leaves then
        QTest::addColumn<bool>("acknowledge");      // whether the trigger took its change first
        QTest::addColumn<QList<int>>("sentTo");     // index of the fixture each change went to
        QTest::addColumn<QList<int>>("sentIds");
        QTest::addColumn<QList<int>>("stored");     // fixtures in the file, in order
        QTest::addColumn<QList<int>>("storedIds");
        // B leaves while A takes its ID: C and D take theirs, not D C's.
        QTest::newRow("another fixture leaves") << QList<int>{0, 7, 0, 0} << 0 << 1 << true
                                                << QList<int>{0, 2, 3} << QList<int>{1, 2, 3}
                                                << QList<int>{0, 2, 3} << QList<int>{1, 2, 3};
        // A leaves as it is sent its ID, answering nothing.
        QTest::newRow("the fixture leaves unanswered") << QList<int>{0, 0, 0} << 0 << 0 << false
                                                       << QList<int>{0, 1, 2} << QList<int>{1, 1, 2}
                                                       << QList<int>{1, 2} << QList<int>{1, 2};
        // A takes its ID and leaves at once.
        QTest::newRow("the fixture leaves after taking it") << QList<int>{0, 0} << 0 << 0 << true
                                                            << QList<int>{0, 1} << QList<int>{1, 1}
                                                            << QList<int>{1} << QList<int>{1};
        // Of two sharing ID 5, the first leaves before its turn: the second keeps 5.
        QTest::newRow("a sharer leaves before its turn") << QList<int>{0, 5, 5} << 0 << 1 << true
                                                         << QList<int>{0} << QList<int>{1}
                                                         << QList<int>{0, 2} << QList<int>{1, 5};
    }
    void fixtureLeavingDuringTheIdStep()
    {
        QFETCH(QList<int>, ids);
        QFETCH(int, trigger);
        QFETCH(int, leaver);
        QFETCH(bool, acknowledge);
        QFETCH(QList<int>, sentTo);
        QFETCH(QList<int>, sentIds);
        QFETCH(QList<int>, stored);
        QFETCH(QList<int>, storedIds);
        QList<RDM_ConfigParameters> fixtures;
        for (int i = 0; i < ids.size(); ++i) {
            fixtures.append(fixture(kUidA + i, quint16(ids.at(i))));
            // Each fixture's own values: 10 × its number in Dimmer and Pan (16 bits).
            const QString v = QString::number(10 * (i + 1));
            m_editor->setScenes(kUidA + i, 0, {scene(100, 50, {v, v, "0"})});
        }
        m_editor->setFixtures(fixtures);
        m_timing->refreshScene();
        bool left = false;
        m_onIdSent = [&](qint64 uid) {
            if (left || uid != kUidA + trigger)
                return;
            left = true;
            // Gone from the show with its scenes, as the selection table drops it.
            m_editor->edit([&](QList<RDM_ConfigParameters> &list, StandAlone_SceneStore &store) {
                list.removeIf([&](const RDM_ConfigParameters &r) { return r.devUID.value == kUidA + leaver; });
                store.remove(QString::number(kUidA + leaver));
            });
        };
        // Only the trigger may stay silent: the others answer.
        if (!acknowledge)
            m_silent.insert(kUidA + trigger);
        QSignalSpy response(m_timing, &RDM_SetTiming::saveShowResponse);
        QSignalSpy assign(m_timing, &RDM_SetTiming::autoAssignResponse);
        m_timing->saveThread(QStringLiteral("Left"));
        QVERIFY(left);
        // "L<n> <- <ID>" for every change, in the order sent.
        QStringList expected;
        for (int i = 0; i < sentTo.size(); ++i)
            expected.append(QStringLiteral("L%1 <- %2").arg(sentTo.at(i) + 1).arg(sentIds.at(i)));
        QStringList sent;
        for (const auto &[uid, id] : std::as_const(m_idsSent))
            sent.append(QStringLiteral("L%1 <- %2").arg(uid - kUidA + 1).arg(id));
        QCOMPARE(sent.join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")));
        // The save ends with its answer.
        QCOMPARE(response.size(), 1);
        QCOMPARE(response.at(0).at(0).toInt(), 1);
        // No change was told to the user as failed: the one that left is named below.
        for (const QList<QVariant> &a : assign)
            QCOMPARE(a.at(0).toInt(), 1);

        const StandAlone_ShowFile::ReadResult read =
            StandAlone_ShowFile::read(DocumentsFolder::showsFolderPath() + QStringLiteral("/Left.StandAloneShow"));
        QCOMPARE(read.error, QString());
        QCOMPARE(read.fixtures.size(), stored.size());
        for (int i = 0; i < stored.size(); ++i) {
            const int f = stored.at(i);
            QCOMPARE(read.fixtures.at(i).label, QStringLiteral("L") + QString::number(f + 1));
            QCOMPARE(read.fixtures.at(i).fixtureId, quint16(storedIds.at(i)));
            const char v = char(10 * (f + 1));
            QCOMPARE(read.fixtures.at(i).sceneValues(0), QByteArray(1, v) + QByteArray(1, 0) + QByteArray(1, v));
        }
        const QString notice = m_timing->saveNotice();
        const QString leaverLabel = QStringLiteral("L") + QString::number(leaver + 1);
        QVERIFY2(notice.contains(leaverLabel) && notice.contains(QLatin1String("left the show")), qPrintable(notice));
        for (int f : stored)
            QVERIFY2(!notice.contains(QStringLiteral("L") + QString::number(f + 1)), qPrintable(notice));
    }

    void saveWritesTheShow()
    {
        m_editor->setFixtures({fixture(kUidA, 1), fixture(kUidB, 0)});
        m_editor->setScenes(kUidA, 0, {scene(100, 50, {"255", "513", "1"}), scene(20, 10, {"1", "2", "3"})});
        m_editor->setScenes(kUidB, 0, {scene(100, 50, {"7"})});
        m_timing->refreshScene();
        QSignalSpy response(m_timing, &RDM_SetTiming::saveShowResponse);
        m_timing->saveShowToFile(QStringLiteral("My Show"));
        QTRY_COMPARE_WITH_TIMEOUT(response.size(), 1, 30000);
        QCOMPARE(response.at(0).at(0).toInt(), 1);
        const QString path = DocumentsFolder::showsFolderPath() + QStringLiteral("/My Show.StandAloneShow");
        const StandAlone_ShowFile::ReadResult read = StandAlone_ShowFile::read(path);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.name, QStringLiteral("My Show"));
        QCOMPARE(read.fixtures.size(), 2);
        QCOMPARE(read.fixtures.at(1).fixtureId, quint16(2)); // assigned before saving
        QCOMPARE(read.fixtures.at(0).sceneValues(0), QByteArray::fromHex("ff 02 01"));
        QCOMPARE(read.fixtures.at(0).sceneValues(1), QByteArray::fromHex("01 00 02"));
        QCOMPARE(read.fixtures.at(1).sceneValues(0), QByteArray::fromHex("07 00 00"));
        QCOMPARE(read.fixtures.at(1).sceneValues(1), QByteArray::fromHex("00 00 00"));
        QCOMPARE(read.fixtures.at(0).scenes.at(1).hold, 10);

        // Saved again under the same name: 0, the file untouched until confirmed.
        const QByteArray first = readFile(path);
        m_timing->clickedOnCell(cells(*m_timing, 1, {0}));
        m_timing->valueChanged(0, 1, QStringLiteral("30"));
        m_timing->saveThread(QStringLiteral("My Show"));
        QCOMPARE(response.size(), 2);
        QCOMPARE(response.at(1).at(0).toInt(), 0);
        QCOMPARE(readFile(path), first); // Cancel: nothing more happens
        QVERIFY(m_timing->writeShowDataToFile(true));
        QCOMPARE(StandAlone_ShowFile::read(path).fixtures.at(0).scenes.at(0).hold, 250);
        QVERIFY(!m_timing->writeShowDataToFile(true)); // released after the write

        // A full disk: -1, the earlier show kept, the image kept for another try.
        const QByteArray second = readFile(path);
        m_timing->saveThread(QStringLiteral("My Show"));
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 10;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = m_timing->writeShowDataToFile(true);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!written);
        QVERIFY2(m_timing->saveFailure().contains(QLatin1String("the disk may be full")), qPrintable(m_timing->saveFailure()));
        QCOMPARE(readFile(path), second);
        QVERIFY(m_timing->writeShowDataToFile(true));
        QCOMPARE(m_timing->saveFailure(), QString());
    }

    // A save that fails says why, and keeps what was there: a full disk (the file
    // system's own words), a shows folder that cannot be made (a file holds its name).
    void saveFailureSaysWhy()
    {
        m_editor->setFixtures({fixture(kUidA, 1)});
        m_editor->setScenes(kUidA, 0, {scene(100, 50, {"1", "2", "3"})});
        m_timing->refreshScene();
        const QString folder = DocumentsFolder::showsFolder();
        QVERIFY(!folder.isEmpty());
        QSignalSpy response(m_timing, &RDM_SetTiming::saveShowResponse);

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 10;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        m_timing->saveThread(QStringLiteral("Full"));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(response.size(), 1);
        QCOMPARE(response.at(0).at(0).toInt(), -1);
        const QString full = m_timing->saveFailure();
        QVERIFY2(full.contains(QDir::toNativeSeparators(folder)) && full.contains(QLatin1String("the disk may be full")),
                 qPrintable(full));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/Full.StandAloneShow")));

        QVERIFY(QDir(folder).removeRecursively());
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        m_timing->saveThread(QStringLiteral("Nowhere"));
        QCOMPARE(response.size(), 2);
        QCOMPARE(response.at(1).at(0).toInt(), -1);
        QVERIFY2(m_timing->saveFailure().contains(QLatin1String("could not be made")), qPrintable(m_timing->saveFailure()));
        QVERIFY(QFile::remove(folder));
    }

    // A file standing where the shows folder or one above it should be: the save says
    // the folder could not be made, asks nothing to be replaced, and the file in the
    // way keeps its bytes (whatever the permissions: the tests run as root).
    void saveWhereAFileHoldsAFoldersPlace_data()
    {
        QTest::addColumn<QString>("blocker"); // relative to the shows folder
        QTest::newRow("the shows folder") << QString(".");
        QTest::newRow("the folder above it") << QString("..");
    }
    void saveWhereAFileHoldsAFoldersPlace()
    {
        QFETCH(QString, blocker);
        m_editor->setFixtures({fixture(kUidA, 1)});
        m_editor->setScenes(kUidA, 0, {scene(100, 50, {"1", "2", "3"})});
        m_timing->refreshScene();
        const QString shows = DocumentsFolder::showsFolderPath();
        const QString inTheWay = QDir::cleanPath(shows + QLatin1Char('/') + blocker);
        QVERIFY(QDir(inTheWay).removeRecursively());
        {
            QFile file(inTheWay);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("mine"), qint64(4));
        }
        const auto removeBlocker = qScopeGuard([&inTheWay] { QFile::remove(inTheWay); });
        QSignalSpy response(m_timing, &RDM_SetTiming::saveShowResponse);
        m_timing->saveThread(QStringLiteral("Nowhere"));
        QCOMPARE(response.size(), 1);
        QCOMPARE(response.at(0).at(0).toInt(), -1);
        QVERIFY2(m_timing->saveFailure().contains(QLatin1String("could not be made")),
                 qPrintable(m_timing->saveFailure()));
        QVERIFY(!m_timing->writeShowDataToFile(true));
        QCOMPARE(readFile(inTheWay), QByteArray("mine"));
    }

    // A folder holding the show's name in the shows folder: the save says so at once,
    // rather than ask to overwrite a show that is not there and then blame the folder;
    // the folder and what it holds stay.
    void saveOverAFolderOfTheShowsName()
    {
        m_editor->setFixtures({fixture(kUidA, 1)});
        m_editor->setScenes(kUidA, 0, {scene(100, 50, {"1", "2", "3"})});
        m_timing->refreshScene();
        const QString folder = DocumentsFolder::showsFolder();
        QVERIFY(!folder.isEmpty());
        const QString inTheWay = folder + QStringLiteral("/Blocked.StandAloneShow");
        QVERIFY(QDir().mkpath(inTheWay + QStringLiteral("/kept")));
        QSignalSpy response(m_timing, &RDM_SetTiming::saveShowResponse);
        m_timing->saveThread(QStringLiteral("Blocked"));
        QCOMPARE(response.size(), 1);
        QCOMPARE(response.at(0).at(0).toInt(), -1);
        QCOMPARE(m_timing->saveFailure(),
                 QStringLiteral("The show could not be written to %1: a folder named Blocked.StandAloneShow is in "
                                "the way of the file")
                     .arg(QDir::toNativeSeparators(folder)));
        // No overwrite waits for a confirmation.
        QVERIFY(!m_timing->writeShowDataToFile(true));
        QVERIFY(QFileInfo(inTheWay + QStringLiteral("/kept")).isDir());
        QVERIFY(QDir(inTheWay).removeRecursively());
    }

    // A fixture whose channels are not known (no GDTF description, none read from it)
    // cannot be stored with values. The show is saved with every other fixture's
    // scenes, and the save names the fixture it left out and why; a show with only such
    // fixtures holds nothing and is refused, saying why. The edit stays either way.
    void saveLeavesOutAFixtureOfUnknownChannels()
    {
        RDM_ConfigParameters unknown = fixture(kUidB, 2);
        unknown.gdtfLink.value = GdtfLinkInfo();
        m_editor->setFixtures({fixture(kUidA, 1), unknown, fixture(kUidC, 3)});
        m_editor->setScenes(kUidA, 0, {scene(100, 50, {"255", "513", "1"})});
        m_editor->setScenes(kUidB, 0, {scene(100, 50)});
        m_editor->setScenes(kUidC, 0, {scene(100, 50, {"9", "0", "0"})});
        m_timing->refreshScene();
        QSignalSpy response(m_timing, &RDM_SetTiming::saveShowResponse);
        m_timing->saveThread(QStringLiteral("Partly"));
        QCOMPARE(response.size(), 1);
        QCOMPARE(response.at(0).at(0).toInt(), 1);
        const QString path = DocumentsFolder::showsFolderPath() + QStringLiteral("/Partly.StandAloneShow");
        const StandAlone_ShowFile::ReadResult read = StandAlone_ShowFile::read(path);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.fixtures.size(), 2);
        QCOMPARE(read.fixtures.at(0).label, QStringLiteral("L1"));
        QCOMPARE(read.fixtures.at(0).sceneValues(0), QByteArray::fromHex("ff 02 01"));
        QCOMPARE(read.fixtures.at(1).label, QStringLiteral("L3"));
        QCOMPARE(read.fixtures.at(1).sceneValues(0), QByteArray::fromHex("09 00 00"));
        const QString notice = m_timing->saveNotice();
        QVERIFY2(notice.contains(QLatin1String("L2")) && notice.contains(QLatin1String("not known")), qPrintable(notice));
        QVERIFY2(!notice.contains(QLatin1String("L1")) && !notice.contains(QLatin1String("L3")), qPrintable(notice));

        // Replaced after the question: the same fixture is named again.
        m_timing->saveThread(QStringLiteral("Partly"));
        QCOMPARE(response.at(1).at(0).toInt(), 0);
        QVERIFY(m_timing->writeShowDataToFile(true));
        QVERIFY2(m_timing->saveNotice().contains(QLatin1String("L2")), qPrintable(m_timing->saveNotice()));

        // A whole save leaves no notice behind.
        m_editor->setFixtures({fixture(kUidA, 1)});
        m_timing->saveThread(QStringLiteral("Whole"));
        QCOMPARE(response.at(2).at(0).toInt(), 1);
        QCOMPARE(m_timing->saveNotice(), QString());

        // Nothing but such a fixture: nothing to store, refused and said why.
        m_editor->setFixtures({unknown});
        m_timing->saveThread(QStringLiteral("Nothing"));
        QCOMPARE(response.at(3).at(0).toInt(), -1);
        QVERIFY2(m_timing->saveFailure().contains(QLatin1String("L2")), qPrintable(m_timing->saveFailure()));
        QVERIFY(!QFile::exists(DocumentsFolder::showsFolderPath() + QStringLiteral("/Nothing.StandAloneShow")));
        QCOMPARE(m_editor->fixtures().size(), 1);
        QCOMPARE(m_editor->store().value(QString::number(kUidB)).value(0).scenes.size(), 1);
    }

    // A scene the fixture never gave back (its preset refused, silent, cut short, or
    // its output unread at create) holds placeholders, not the fixture's values: the
    // file stores them as zeros, and the save says which scenes of which fixture these
    // are, instead of reporting the show as saved whole. A scene the user set a value
    // in is the user's and is not named.
    void saveNamesScenesNeverRead()
    {
        m_editor->setFixtures({fixture(kUidA, 1), fixture(kUidB, 2)});
        QList<StandAlone_Scenes> a{scene(100, 50, {"1", "2", "3"}), scene(100, 50, {"0", "0", "0"}),
                                   scene(100, 50, {"0", "0", "0"})};
        a[1].unread = true;
        a[2].unread = true;
        QList<StandAlone_Scenes> b{scene(100, 50, {"4", "5", "6"}), scene(100, 50, {"7", "8", "9"}),
                                   scene(100, 50, {"1", "1", "1"})};
        m_editor->setScenes(kUidA, 0, a);
        m_editor->setScenes(kUidB, 0, b);
        m_timing->refreshScene();
        QSignalSpy response(m_timing, &RDM_SetTiming::saveShowResponse);
        m_timing->saveThread(QStringLiteral("Unread"));
        QCOMPARE(response.size(), 1);
        QCOMPARE(response.at(0).at(0).toInt(), 1);
        const QString notice = m_timing->saveNotice();
        QVERIFY2(notice.contains(QLatin1String("L1")) && notice.contains(QLatin1String("2, 3")), qPrintable(notice));
        QVERIFY2(!notice.contains(QLatin1String("L2")), qPrintable(notice));
        // Replaced after the question: named again.
        m_timing->saveThread(QStringLiteral("Unread"));
        QCOMPARE(response.at(1).at(0).toInt(), 0);
        QVERIFY(m_timing->writeShowDataToFile(true));
        QVERIFY2(m_timing->saveNotice().contains(QLatin1String("L1")), qPrintable(m_timing->saveNotice()));
        // Every scene read or set: nothing to say.
        a[1].unread = false;
        a[2].unread = false;
        m_editor->setScenes(kUidA, 0, a);
        m_timing->saveThread(QStringLiteral("Read"));
        QCOMPARE(response.at(2).at(0).toInt(), 1);
        QCOMPARE(m_timing->saveNotice(), QString());
    }

    void saveRefusals()
    {
        m_editor->setFixtures({fixture(kUidA, 1)});
        QList<StandAlone_Scenes> many(256, scene(10, 5));
        m_editor->setScenes(kUidA, 0, many);
        m_timing->refreshScene();
        QSignalSpy response(m_timing, &RDM_SetTiming::saveShowResponse);
        m_timing->saveThread(QStringLiteral("Big"));
        m_timing->saveThread(QStringLiteral("../Out"));
        m_timing->saveThread(QString());
        QCOMPARE(response.size(), 3);
        for (const QList<QVariant> &r : response)
            QCOMPARE(r.at(0).toInt(), -1);
        QVERIFY2(m_timing->saveFailure().contains(QLatin1String("cannot be the name")), qPrintable(m_timing->saveFailure()));
        QVERIFY(!QFile::exists(DocumentsFolder::showsFolderPath() + QStringLiteral("/Big.StandAloneShow")));

        // A fixture-ID change that is never acknowledged: no file and no save answer.
        m_editor->setFixtures({fixture(kUidA, 0)});
        m_editor->setScenes(kUidA, 0, {scene(10, 5)});
        m_acknowledge = false;
        QSignalSpy assign(m_timing, &RDM_SetTiming::autoAssignResponse);
        m_timing->saveThread(QStringLiteral("Small"));
        QCOMPARE(response.size(), 3);
        QCOMPARE(assign.size(), 1);
        QCOMPARE(assign.at(0).at(0).toInt(), -1);
        QVERIFY(!QFile::exists(DocumentsFolder::showsFolderPath() + QStringLiteral("/Small.StandAloneShow")));
    }
};

// The preview over both links: the order of the scenes, Previous and Next, one
// broadcast per link naming only its own fixtures, the sub-device rule, and the stop.
class tst_RDM_SetTimingPreview : public QObject
{
    Q_OBJECT
    std::unique_ptr<ScriptedWorkerTransport> m_usbLink;
    std::unique_ptr<ScriptedWorkerTransport> m_artNetLink;
    std::unique_ptr<StandAlone_Commands> m_commands;
    std::unique_ptr<FakeStandAloneEditor> m_editor;
    std::unique_ptr<RDM_SetTiming> m_timing;

    // (scene number, sub-device, UIDs) of every broadcast of one link.
    static QList<QList<int>> played(const ScriptedWorkerTransport &link)
    {
        QList<QList<int>> out;
        for (const ScriptedWorkerTransport::Broadcast &b : link.broadcasts()) {
            const uint8_t *d = b.frame.parameterData();
            out.append({(d[0] << 8) | d[1], b.frame.subDevice(), int(b.uids.size())});
        }
        return out;
    }

    int broadcasts() const { return int(m_usbLink->broadcasts().size() + m_artNetLink->broadcasts().size()); }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        m_usbLink = std::make_unique<ScriptedWorkerTransport>(ScriptedWorkerTransport::Link::Cable);
        m_artNetLink = std::make_unique<ScriptedWorkerTransport>(ScriptedWorkerTransport::Link::ArtNet);
        m_commands = std::make_unique<StandAlone_Commands>(m_usbLink.get(), m_artNetLink.get(), [](qlonglong uid, ushort) {
            return std::optional<int>(uid == kUidA ? USB_CABLE : ETHERNET_ARTNET);
        });
        m_usbLink->setDefaultReply(ScriptedWorkerTransport::ack());
        m_artNetLink->setDefaultReply(ScriptedWorkerTransport::ack());
        m_editor = std::make_unique<FakeStandAloneEditor>();
        RDM_ConfigParameters a = fixture(kUidA, 1);
        a.presetCount = 3;
        a.presetNumber = 0;
        RDM_ConfigParameters b = fixture(kUidB, 2, 2);
        b.connectionType = ETHERNET_ARTNET;
        m_editor->setFixtures({a, b});
        m_editor->setScenes(kUidA, 0, {scene(100, 10), scene(200, 20), scene(300, 30)});
        StandAlone_EditorSeam seam = m_editor->seam();
        seam.commands = m_commands.get();
        m_timing = std::make_unique<RDM_SetTiming>(nullptr, seam, quick());
        m_timing->refreshScene();
    }

    void cleanup()
    {
        m_timing.reset();
        m_editor.reset();
        m_commands.reset();
        m_usbLink.reset();
        m_artNetLink.reset();
    }

    void scenesInOrderOnEachLink()
    {
        for (int step = 0; step < 4; ++step)
            m_timing->previewScenesThread();
        // The cable's fixture is a root device, the Art-Net fixture sub-device 2; only
        // Art-Net addresses its broadcast by a UID list, each link's own fixtures.
        QCOMPARE(played(*m_usbLink), (QList<QList<int>>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 0}}));
        QCOMPARE(played(*m_artNetLink),
                 (QList<QList<int>>{{1, 0xFFFF, 1}, {2, 0xFFFF, 1}, {3, 0xFFFF, 1}, {1, 0xFFFF, 1}}));
        QCOMPARE(m_artNetLink->broadcasts().first().uids, QList<qint64>{kUidB});
        const ScriptedWorkerTransport::Broadcast first = m_usbLink->broadcasts().first();
        QCOMPARE(qint64(first.frame.destination()), (kUidA & 0xFFFF00000000LL) | 0xFFFFFFFFLL);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(first.frame.parameterData()), first.frame.pdl()),
                 QByteArray::fromHex("0001ff000a000a005a"));
        QTRY_COMPARE(m_timing->data(m_timing->index(0, 0), RDM_SetTiming::LoaderRole).toBool(), true);
        QCOMPARE(m_timing->data(m_timing->index(2, 0), RDM_SetTiming::LoaderRole).toBool(), false);
    }

    void previousAndNext()
    {
        m_timing->previewScenesThread(); // scene 1
        m_timing->previewScenesThread(); // scene 2
        m_timing->goToPreviousPreview(); // scene 1 again
        QTRY_COMPARE_WITH_TIMEOUT(int(m_usbLink->broadcasts().size()), 3, 10000);
        m_timing->goToPreviousPreview(); // after scene 1: scene 3
        QTRY_COMPARE_WITH_TIMEOUT(int(m_usbLink->broadcasts().size()), 4, 10000);
        m_timing->goToNextPreview(); // after scene 3: scene 1
        QTRY_COMPARE_WITH_TIMEOUT(int(m_usbLink->broadcasts().size()), 5, 10000);
        QList<int> scenes;
        for (const QList<int> &p : played(*m_usbLink))
            scenes.append(p.first());
        QCOMPARE(scenes, (QList<int>{1, 2, 1, 3, 1}));
        // A stepped preview puts every fixture into Sync Client first.
        QVERIFY(!m_usbLink->callsFor(0x8101).isEmpty());
        QVERIFY(!m_artNetLink->callsFor(0x8101).isEmpty());
    }

    void stopSendsSceneZeroOnEveryLink()
    {
        QSignalSpy status(m_timing.get(), &RDM_SetTiming::timerStatusChanged);
        m_timing->setTimerStatus(true);
        QCOMPARE(broadcasts(), 0);
        QVERIFY(m_timing->timerStatus());
        m_timing->setTimerStatus(false);
        QTRY_COMPARE_WITH_TIMEOUT(broadcasts(), 2, 10000);
        QVERIFY(!m_timing->timerStatus());
        QCOMPARE(status.size(), 2);
        for (const ScriptedWorkerTransport *link : {m_usbLink.get(), m_artNetLink.get()}) {
            const ScriptedWorkerTransport::Broadcast b = link->broadcasts().first();
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(b.frame.parameterData()), b.frame.pdl()),
                     QByteArray(9, 0));
        }
    }

    void emptyShowSendsNothing()
    {
        m_editor->setFixtures({});
        m_timing->previewScenesThread();
        m_timing->setTimerStatus(false);
        m_timing->goToPreviousPreview();
        m_timing->playAll();
        m_timing->startShow();
        m_timing->stopAll();
        QTest::qWait(50);
        QCOMPARE(broadcasts(), 0);
        QCOMPARE(int(m_usbLink->calls().size() + m_artNetLink->calls().size()), 0);
    }

    // A link whose interface is gone takes no broadcast: its fixtures are named once,
    // not at every automatic step, and the scene is shown playing only when some link
    // took it. With no link left the preview ends where it was.
    void goneInterfaceIsToldOnce_data()
    {
        QTest::addColumn<bool>("cableGone");
        QTest::addColumn<bool>("artNetGone");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("stillPlaying");
        const QString a = QStringLiteral("L1 (545200000001)");
        const QString b = QStringLiteral("L2 (545200000002) sub-device 2");
        QTest::newRow("cable gone") << true << false << a << true;
        QTest::newRow("Art-Net gone") << false << true << b << true;
        QTest::newRow("both gone") << true << true << a + QStringLiteral(", ") + b << false;
    }

    void goneInterfaceIsToldOnce()
    {
        QFETCH(bool, cableGone);
        QFETCH(bool, artNetGone);
        QFETCH(QString, named);
        QFETCH(bool, stillPlaying);
        RDM_SelectTableModel select(nullptr, nullptr);
        RDM_CreateTableModel sceneEditor(&select);
        m_timing->setSceneEditor(&sceneEditor);
        QSignalSpy told(&sceneEditor, &RDM_CreateTableModel::emitFailedMessage);
        m_usbLink->refuseSends(cableGone);
        m_artNetLink->refuseSends(artNetGone);
        m_timing->setTimerStatus(true);
        for (int step = 0; step < 2; ++step) {
            if (m_timing->timerStatus())
                m_timing->previewScenesThread();
        }
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().toString(),
                 QStringLiteral("The preview could not be played in fixture(s) %1.").arg(named));
        QCOMPARE(m_timing->timerStatus(), stillPlaying);
        // Two steps where a link played them (scene 2 playing, scene 3 next); none
        // where nothing did.
        QCOMPARE(int(m_editor->fixtures().first().presetNumber), stillPlaying ? 2 : 0);
        QCOMPARE(m_timing->data(m_timing->index(1, 0), RDM_SetTiming::LoaderRole).toBool(), stillPlaying);
        QCOMPARE(m_timing->data(m_timing->index(0, 0), RDM_SetTiming::LoaderRole).toBool(), false);
        if (!stillPlaying)
            return;
        // The end of the preview is as honest as its steps.
        told.clear();
        m_timing->setTimerStatus(false);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 10000);
        QCOMPARE(told.first().first().toString(),
                 QStringLiteral("The preview could not be stopped in fixture(s) %1.").arg(named));
    }

    // A stepped preview puts every fixture into Sync Client first; one that was sent
    // none of it is named with why: its link stopped by the user as the request was to
    // go out, or it failed to send (the link stopped itself after a write failed for
    // good, or the network cannot reach its node while the link works on).
    void previewNamesAFixtureNotSentSyncClient_data()
    {
        QTest::addColumn<int>("stop"); // the link stops at the request: 0 not (node unreachable), 1 by the user, 2 failed for good
        QTest::addColumn<QString>("why");
        const QString failed = QStringLiteral("not sent: the fixture's link failed to send");
        QTest::newRow("node unreachable") << 0 << failed;
        QTest::newRow("link stopped by the user") << 1 << QStringLiteral("not sent: the fixture's link was stopped");
        QTest::newRow("link failed for good") << 2 << failed;
    }
    void previewNamesAFixtureNotSentSyncClient()
    {
        QFETCH(int, stop);
        QFETCH(QString, why);
        RDM_SelectTableModel select(nullptr, nullptr);
        RDM_CreateTableModel sceneEditor(&select);
        m_timing->setSceneEditor(&sceneEditor);
        QSignalSpy told(&sceneEditor, &RDM_CreateTableModel::emitFailedMessage);
        ScriptedWorkerTransport *link = m_artNetLink.get();
        if (stop == 0) {
            link->script(kUidB, RDM_Pid::STAND_ALONE_MODE, {ScriptedWorkerTransport::notSent()});
        } else {
            link->respond(kUidB, RDM_Pid::STAND_ALONE_MODE, [link, stop](const RDM_Packet &) {
                link->stop(stop == 2);
                return ScriptedWorkerTransport::notSent();
            });
        }
        m_timing->goToNextPreview();
        const QString expected =
            QStringLiteral("Sync Client could not be set in fixture(s) L2 (545200000002) sub-device 2 (%1).").arg(why);
        const auto toldTexts = [&told] {
            QStringList texts;
            for (const QList<QVariant> &args : std::as_const(told))
                texts.append(args.first().toString());
            return texts;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(toldTexts().contains(expected), qPrintable(toldTexts().join(QStringLiteral(" | "))),
                                  10000);
        // The cable's fixture took it and is named nowhere.
        QVERIFY2(!toldTexts().join(QString()).contains(QStringLiteral("L1 (")), qPrintable(toldTexts().join(" | ")));
    }

    // A fixture the Art-Net list send left out heard nothing: it is named with the
    // reason, never counted as playing, while the fixtures sent to play on.
    void fixtureLeftOutOfAListSendIsNamed_data()
    {
        QTest::addColumn<bool>("nodeSilent");
        QTest::addColumn<QString>("why");
        QTest::newRow("no node announced it") << false << QStringLiteral("not sent: no Art-Net node announced it");
        QTest::newRow("its node is silent") << true << QStringLiteral("not sent: its Art-Net node does not answer");
    }
    void fixtureLeftOutOfAListSendIsNamed()
    {
        QFETCH(bool, nodeSilent);
        QFETCH(QString, why);
        RDM_SelectTableModel select(nullptr, nullptr);
        RDM_CreateTableModel sceneEditor(&select);
        m_timing->setSceneEditor(&sceneEditor);
        QSignalSpy told(&sceneEditor, &RDM_CreateTableModel::emitFailedMessage);
        m_artNetLink->leaveOut(nodeSilent ? QList<qint64>{} : QList<qint64>{kUidB},
                               nodeSilent ? QList<qint64>{kUidB} : QList<qint64>{});
        m_timing->setTimerStatus(true);
        m_timing->previewScenesThread();
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 10000);
        QCOMPARE(told.first().first().toString(),
                 QStringLiteral("The preview could not be played in fixture(s) L2 (545200000002) sub-device 2 (%1).")
                     .arg(why));
        // The cable's fixture took the scene: the preview goes on.
        QVERIFY(m_timing->timerStatus());
        QCOMPARE(int(m_artNetLink->broadcasts().size()), 1);

        // With the cable gone too, nothing plays the scene and the preview ends.
        told.clear();
        m_usbLink->refuseSends(true);
        m_timing->previewScenesThread();
        QTRY_VERIFY_WITH_TIMEOUT(!m_timing->timerStatus(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 10000);
        QCOMPARE(told.first().first().toString(),
                 QStringLiteral("The preview could not be played in fixture(s) L1 (545200000001)."));
    }

    // Programming ends (the way back, or its end by another road such as the window
    // closing) or the table goes while the preview plays, and a link does not take the
    // preview's end: its fixtures keep playing, so the selection page names them, once.
    // A preview no link ever played names nobody.
    void previewNotStoppedOnLeavingIsNamed_data()
    {
        QTest::addColumn<QString>("road"); // "back", "end" or "table"
        QTest::addColumn<bool>("played");
        QTest::addColumn<bool>("cableGone");
        QTest::addColumn<bool>("artNetGone");
        QTest::addColumn<QString>("named");
        const QString a = QStringLiteral("L1 (545200000001)");
        const QString b = QStringLiteral("L2 (545200000002) sub-device 2");
        QTest::newRow("way back, cable gone") << "back" << true << true << false << a;
        QTest::newRow("way back, both gone") << "back" << true << true << true << a + QStringLiteral(", ") + b;
        QTest::newRow("way back, both take it") << "back" << true << false << false << QString();
        QTest::newRow("way back, nothing played") << "back" << false << true << true << QString();
        QTest::newRow("programming ended, Art-Net gone") << "end" << true << false << true << b;
        QTest::newRow("table's end, cable gone") << "table" << true << true << false << a;
        QTest::newRow("table's end, nothing played") << "table" << false << true << false << QString();
    }
    void previewNotStoppedOnLeavingIsNamed()
    {
        QFETCH(QString, road);
        QFETCH(bool, played);
        QFETCH(bool, cableGone);
        QFETCH(bool, artNetGone);
        QFETCH(QString, named);
        RDM_SelectTableModel select(nullptr, nullptr);
        QSignalSpy told(&select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        StandAlone_EditorSeam seam = m_editor->seam();
        seam.commands = m_commands.get();
        auto timing = std::make_unique<RDM_SetTiming>(&select, seam, quick());
        timing->refreshScene();
        m_commands->saveFixtureStates(m_editor->fixtures());
        if (played) {
            timing->setTimerStatus(true);
            timing->previewScenesThread();
            QVERIFY(timing->timerStatus());
        }
        m_usbLink->refuseSends(cableGone);
        m_artNetLink->refuseSends(artNetGone);
        if (road == QLatin1String("back")) {
            QSignalSpy back(timing.get(), &RDM_SetTiming::gotoSelectPG);
            timing->backClicked(false);
            QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 60000);
        } else if (road == QLatin1String("end")) {
            timing->endProgramming();
        }
        // The table's end waits for its jobs; what they told is then delivered.
        timing.reset();
        QCoreApplication::sendPostedEvents();
        QStringList stopped;
        for (const QList<QVariant> &message : std::as_const(told)) {
            if (message.first().toString().contains(QStringLiteral("could not be stopped")))
                stopped.append(message.first().toString());
        }
        if (named.isEmpty()) {
            QVERIFY2(stopped.isEmpty(), qPrintable(stopped.join(QStringLiteral(" | "))));
            return;
        }
        QCOMPARE(stopped.size(), 1);
        const QString expected = QStringLiteral("The preview could not be stopped in fixture(s) %1.").arg(named);
        QVERIFY2(stopped.first().contains(expected), qPrintable(stopped.first()));
    }

    // The table going away ends a preview on every link and puts the show back at its
    // first scene.
    void destructionEndsThePreview()
    {
        m_timing->previewScenesThread();
        m_timing->previewScenesThread();
        QCOMPARE(int(m_editor->fixtures().first().presetNumber), 2);
        m_timing.reset();
        for (const ScriptedWorkerTransport *link : {m_usbLink.get(), m_artNetLink.get()}) {
            const ScriptedWorkerTransport::Broadcast b = link->broadcasts().last();
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(b.frame.parameterData()), b.frame.pdl()),
                     QByteArray(9, 0));
        }
        QCOMPARE(int(m_editor->fixtures().first().presetNumber), 0);
    }
};

int main(int argc, char **argv)
{
    IsolatedRun::ensure(argc, argv);
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        tst_RDM_SetTiming t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        tst_RDM_SetTimingPreview t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "tst_RDM_SetTiming.moc"
