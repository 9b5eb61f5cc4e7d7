#include <QtTest>

#include <QAbstractItemModelTester>

#include <memory>
#include <thread>

#include "FakeStandAloneEditor.h"
#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_LoadShow.h"
#include "standalone/RDM_CreateTableModel.h"
#include "standalone/RDM_SetTiming.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/records/RDM_Pid.h"
#include "standalone/StandAlone_ShowFile.h"
#include "RdmRecordBuilder.h"
#include "utility/DocumentsFolder.h"
#include "ScriptedRdmTransport.h"

// Show loading: the cells, the label / fixture ID / mode steps with their
// confirmations (a step is confirmed only when the fixture then holds the value sent;
// a refusal or silence asks "Re-Send"), the long label, automatic loading of three
// links, a fixture that cannot take its show (reported, loading goes on), Cancel on
// the Re-Send asked during automatic loading (it ends, reporting what failed), RDM
// stopping under a loading (the same report, before the table goes), moving
// between the physical fixtures, IGNORE, a change from outside after loading, and the
// hub's wiring of the timing and load-show tables.
namespace {
constexpr qint64 kUid = 0x545200000010LL;
// The load steps run, as (editor row, show row).
using Loads = QList<QPair<int, int>>;

RDM_ConfigParameters physical(int i, const QString &label = QStringLiteral("Phys"), quint16 id = 1, quint8 mode = 1)
{
    RDM_ConfigParameters r = RdmRecordBuilder(kUid + i)
                                 .model(QStringLiteral("Beam 1"))
                                 .modes(mode, {QStringLiteral("Basic"), QStringLiteral("Extended")}, {12, 16});
    r.label.setRead(label);
    r.fixtureId.setRead(id);
    r.deviceModelId.setRead(0x0A11);
    return r;
}

StandAlone_ShowFixture showFixture(const QString &label, quint16 id, quint8 mode, quint16 model = 0x0A11)
{
    StandAlone_ShowFixture f;
    f.label = label;
    f.fixtureId = id;
    f.mode = mode;
    f.deviceModelId = model;
    f.modelName = QStringLiteral("Beam 1");
    f.modeDescriptions = {QStringLiteral("1: Basic 12ch"), QStringLiteral("2: Extended 16ch")};
    return f;
}

StandAlone_ShowTimings quick()
{
    StandAlone_ShowTimings t;
    t.acknowledgementMs = 150;
    t.identifyMs = 60000;
    return t;
}

// The column a request's change record comes back in, or -1.
int columnOf(quint16 pid)
{
    if (pid == RDM_Pid::held(RDM_Pid::DEVICE_LABEL))
        return 4;
    if (pid == RDM_Pid::held(RDM_Pid::FIXTURE_ID))
        return 5;
    if (pid == RDM_Pid::held(RDM_Pid::DMX_PERSONALITY))
        return 6;
    return -1;
}
} // namespace

class tst_RDM_LoadShow : public QObject
{
    Q_OBJECT
    FakeStandAloneEditor *m_editor = nullptr;
    RDM_SelectTableModel *m_select = nullptr;
    RDM_LoadShow *m_load = nullptr;
    QList<SetRDMParameter> m_sent;         // every request but identify
    QSet<qint64> m_lit;                    // the fixtures identify was left on for
    bool m_resendEachStep = false;         // the identify re-send falls due at every step sent
    QList<QList<QVariant>> m_messages;     // updateMsgToUI
    QList<QPair<int, int>> m_loaded;       // load steps run
    int m_refreshes = 0;
    qint64 m_failLoad = 0;                 // the fixture whose scenes do not load
    QString m_failWhy;                     // the reason its load step gives ("": none)
    QString m_refuse;                      // the step the fixtures refuse ("Label", ...)
    QString m_silent;                      // the step the fixtures never answer
    QString m_nodeSilent;                  // the step not sent (its node does not answer, or the network refused it)
    int m_notSentNack = RDM_ChangeConversion::kNodeSilent; // why: the change record's nack
    QList<qint64> m_goneOnFirstLoad;       // fixtures that leave the editor as the first load runs

    void setShow(const QList<StandAlone_ShowFixture> &show)
    {
        m_select->withShowFixtures([&](QList<StandAlone_ShowFixture> &list) { list = show; });
        m_load->onUpdateModel();
    }

    // A fixture: takes the change (unless it refuses) and reports it, as the setter's
    // change record reaches the table through the selection table, queued.
    void answer(const SetRDMParameter &p)
    {
        const int column = columnOf(p.pid);
        if (column < 0)
            return;
        const QString step = column == 4 ? "Label" : column == 5 ? "Fixture ID" : "Mode";
        if (step == m_silent)
            return;
        const qint64 uid = p.deviceList.firstKey();
        int row = -1;
        m_editor->edit([&](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &) {
            for (int i = 0; i < fixtures.size(); ++i) {
                if (fixtures.at(i).devUID.value != uid)
                    continue;
                row = i;
                if (step == m_refuse || step == m_nodeSilent)
                    break;
                RDM_ConfigParameters &r = fixtures[i];
                if (column == 4)
                    r.label.value = QString::fromUtf8(reinterpret_cast<const char *>(p.data.data()), p.length);
                else if (column == 5)
                    r.fixtureId.value = quint16((p.data[0] << 8) | p.data[1]);
                else
                    r.personality.value.current = p.data[0];
            }
        });
        if (step == m_nodeSilent) {
            // The selection table's word that the setter sent nothing, ahead of the
            // cell's redraw (which it gives for the label and the fixture ID only).
            // By name: a build without the slot leaves the step waiting.
            QMetaObject::invokeMethod(m_load, "onNotSentStep", Qt::QueuedConnection, Q_ARG(int, row),
                                      Q_ARG(int, column), Q_ARG(int, m_notSentNack));
            if (column == 6)
                return;
        }
        QMetaObject::invokeMethod(m_load, [this, row, column] { m_load->onModifiedList(row, column); },
                                  Qt::QueuedConnection);
    }

    // The ways a fixture cannot take its show: its DMX mode has no channels, the load
    // step fails, or the load step refuses with its reason (the fixture's channels are
    // not the show's), which the user is told.
    static void notLoadedCauses()
    {
        QTest::addColumn<bool>("noChannels");
        QTest::addColumn<QString>("loadWhy");
        QTest::addColumn<QString>("why");
        QTest::newRow("mode without channels") << true << QString() << QStringLiteral("its DMX mode has no channels");
        QTest::newRow("scenes not loaded") << false << QString() << QStringLiteral("its scenes could not be loaded");
        const QString other = QStringLiteral("its DMX mode has 12 channels, the show holds 16 for it");
        QTest::newRow("channels not the show's") << false << other << other;
    }

    // Physical fixture `i`, made unable to take its show as the cause says.
    RDM_ConfigParameters notLoading(int i, bool noChannels)
    {
        RDM_ConfigParameters r = physical(i);
        if (noChannels)
            r.personality.value.footprint = 0;
        else
            m_failLoad = r.devUID.value;
        return r;
    }

    // The Done flag of each show row and the load state of each physical fixture.
    QList<bool> doneFlags() const
    {
        QList<bool> done;
        for (const StandAlone_ShowFixture &f : m_select->showFixtures())
            done.append(f.done);
        return done;
    }
    QList<quint8> loadStates() const
    {
        QList<quint8> states;
        for (const RDM_ConfigParameters &r : m_editor->fixtures())
            states.append(r.showLoadState);
        return states;
    }

    QList<int> sentColumns() const
    {
        QList<int> out;
        for (const SetRDMParameter &p : m_sent)
            out.append(columnOf(p.pid));
        return out;
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        m_editor = new FakeStandAloneEditor;
        m_select = new RDM_SelectTableModel(nullptr, nullptr);
        StandAlone_EditorSeam seam = m_editor->seam();
        seam.loadThread = [this](int phys, int show, QString *why) {
            if (m_editor->fixtures().value(phys).devUID.value == m_failLoad) {
                if (why)
                    *why = m_failWhy;
                return false;
            }
            m_loaded.append({phys, show});
            // Disconnected now: out of the editor, as a removal takes them.
            const QList<qint64> gone = std::exchange(m_goneOnFirstLoad, {});
            m_editor->edit([&gone](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &) {
                fixtures.removeIf([&gone](const RDM_ConfigParameters &r) { return gone.contains(r.devUID.value); });
            });
            return true;
        };
        seam.loadShowTableRefresh = [this] { ++m_refreshes; };
        m_select->setShowEditor(m_editor->seam());
        m_load = new RDM_LoadShow(m_select, seam, quick());
        new QAbstractItemModelTester(m_load, QAbstractItemModelTester::FailureReportingMode::QtTest, m_load);
        m_sent.clear();
        m_messages.clear();
        m_loaded.clear();
        m_refreshes = 0;
        m_failLoad = 0;
        m_failWhy.clear();
        m_goneOnFirstLoad.clear();
        m_refuse.clear();
        m_silent.clear();
        m_nodeSilent.clear();
        m_notSentNack = RDM_ChangeConversion::kNodeSilent;
        m_lit.clear();
        m_resendEachStep = false;
        connect(m_load, &RDM_LoadShow::setRDMParameter, m_load, [this](SetRDMParameter p) {
            if (p.pid == RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE)) {
                for (auto it = p.deviceList.cbegin(); it != p.deviceList.cend(); ++it) {
                    if (p.data[0] == 1)
                        m_lit.insert(it.key());
                    else
                        m_lit.remove(it.key());
                }
                return;
            }
            m_sent.append(p);
            if (m_resendEachStep)
                m_load->resentIdentify();
            answer(p);
        });
        connect(m_load, &RDM_LoadShow::updateMsgToUI, m_load,
                [this](QString cmd, QString message, int applied, int fixture, QString column) {
                    m_messages.append({cmd, message, applied, fixture, column});
                });
    }

    void cleanup()
    {
        delete m_load;
        delete m_select;
        delete m_editor;
    }

    void cells()
    {
        m_editor->setFixtures({physical(0)});
        StandAlone_ShowFixture noMode = showFixture("A", 3, 0);
        setShow({showFixture("Spot", 7, 2), noMode});
        QCOMPARE(m_load->rowCount(), 2);
        const auto cell = [this](int row, int column, int role) { return m_load->data(m_load->index(row, column), role); };
        QCOMPARE(cell(0, 0, 1).toString(), QStringLiteral("Beam 1"));
        QCOMPARE(cell(0, 1, 1).toString(), QStringLiteral("Spot"));
        QCOMPARE(cell(0, 2, 1).toInt(), 7);
        QCOMPARE(cell(0, 3, 1).toString(), QStringLiteral("2: Extended 16ch"));
        QCOMPARE(cell(1, 3, 1).toString(), QString());
        QCOMPARE(cell(0, 4, 1).toBool(), false);
        QVERIFY(!cell(0, 0, 4).isValid()); // no current physical fixture
        m_load->setCurrentPhyFixture(0);
        QCOMPARE(cell(0, 0, 3).toBool(), true); // same device model
        m_load->clickedOnCell(1);
        QCOMPARE(cell(1, 0, 2).toBool(), true);
        QCOMPARE(cell(0, 0, 2).toBool(), false);
        QVERIFY(cell(1, 0, 4).isValid());
        QVERIFY(!cell(0, 0, 4).isValid());
        QCOMPARE(m_load->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Done"));
    }

    void steps_data()
    {
        QTest::addColumn<StandAlone_ShowFixture>("show");
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<QString>("silent");
        QTest::addColumn<QList<int>>("sent");   // columns of the requests sent
        QTest::addColumn<QString>("resend");    // column of the Re-Send asked, empty when done
        QTest::newRow("all equal") << showFixture("Phys", 1, 1) << QString() << QString() << QList<int>{}
                                   << QString();
        QTest::newRow("all differ") << showFixture("Spot", 9, 2) << QString() << QString() << QList<int>{4, 5, 6}
                                    << QString();
        QTest::newRow("label refused") << showFixture("Spot", 9, 2) << QString("Label") << QString()
                                       << QList<int>{4} << QString("Label");
        QTest::newRow("fixture ID refused") << showFixture("Spot", 9, 2) << QString("Fixture ID") << QString()
                                            << QList<int>{4, 5} << QString("Fixture ID");
        QTest::newRow("mode never answered") << showFixture("Phys", 1, 2) << QString() << QString("Mode")
                                             << QList<int>{6} << QString("Mode");
    }

    void steps()
    {
        QFETCH(StandAlone_ShowFixture, show);
        QFETCH(QString, refuse);
        QFETCH(QString, silent);
        QFETCH(QList<int>, sent);
        QFETCH(QString, resend);
        m_refuse = refuse;
        m_silent = silent;
        m_editor->setFixtures({physical(0)});
        setShow({show});
        m_load->setCurrentPhyFixture(0);
        m_load->clickedOnCell(0);
        if (resend.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_loaded.size(), 1, 10000);
            QCOMPARE(m_loaded.first(), qMakePair(0, 0));
            QVERIFY(m_select->showFixtures().first().done);
            QCOMPARE(m_editor->fixtures().first().showLoadState, quint8(1));
            QCOMPARE(m_editor->fixtures().first().showValue, 100);
            QVERIFY(m_load->doneStatus());
            QVERIFY(m_messages.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
            QCOMPARE(m_messages.first().at(0).toString(), QStringLiteral("Re-Send"));
            QCOMPARE(m_messages.first().at(4).toString(), resend);
            QVERIFY(m_loaded.isEmpty());
            QVERIFY(!m_load->ackTimerActive());
        }
        QCOMPARE(sentColumns(), sent);

        // Re-Send once the fixture takes it: loading goes on to the end.
        if (!resend.isEmpty() && show.mode <= show.modeDescriptions.size()) {
            m_refuse.clear();
            m_silent.clear();
            m_load->resendColumn(resend);
            QTRY_COMPARE_WITH_TIMEOUT(m_loaded.size(), 1, 10000);
            QCOMPARE(m_messages.size(), 1);
        }
    }

    // A show mode the fixture does not have is named at once in that fixture's outcome:
    // nothing is sent to it, no confirmation is awaited, and automatic loading goes on
    // with the next link. A mode the fixture has is sent though the show's own mode
    // list (from another fixture of the model, or none) does not describe it.
    void modeNotAmongTheFixturesModes_data()
    {
        QTest::addColumn<QStringList>("showModes"); // the show's mode descriptions
        QTest::addColumn<int>("mode");              // the show's mode for the middle fixture
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("why");           // empty: the fixture loads
        const QStringList three = {"1: Basic 12ch", "2: Extended 16ch", "3: Wide 20ch"};
        const QStringList two = {"1: Basic 12ch", "2: Extended 16ch"};
        const QString wide = QStringLiteral("the show's DMX mode 3: Wide 20ch is not one of its 2 DMX modes");
        QTest::newRow("by hand, a mode above the fixture's") << three << 3 << false << wide;
        QTest::newRow("automatic, a mode above the fixture's") << three << 3 << true << wide;
        QTest::newRow("automatic, a mode neither describes")
            << two << 3 << true << QStringLiteral("the show's DMX mode 3 is not one of its 2 DMX modes");
        QTest::newRow("by hand, mode 0") << two << 0 << false
                                         << QStringLiteral("the show's DMX mode 0 is not one of its 2 DMX modes");
        QTest::newRow("a mode of the fixture the show does not describe")
            << QStringList{"Unknown Fixture"} << 2 << true << QString();
    }
    void modeNotAmongTheFixturesModes()
    {
        QFETCH(QStringList, showModes);
        QFETCH(int, mode);
        QFETCH(bool, automatic);
        QFETCH(QString, why);
        const StandAlone_ShowTimings slow; // 10 s: a wait for the time-out fails the test
        int refreshes = 0;
        StandAlone_EditorSeam seam = m_editor->seam();
        QList<QPair<int, int>> loaded;
        seam.loadThread = [&loaded](int phys, int show, QString *) {
            loaded.append({phys, show});
            return true;
        };
        seam.loadShowTableRefresh = [&refreshes] { ++refreshes; };
        delete m_load;
        m_load = new RDM_LoadShow(m_select, seam, slow);
        connect(m_load, &RDM_LoadShow::setRDMParameter, m_load, [this](SetRDMParameter p) {
            if (p.pid == RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE))
                return;
            m_sent.append(p);
            answer(p);
        });
        connect(m_load, &RDM_LoadShow::updateMsgToUI, m_load,
                [this](QString cmd, QString message, int applied, int fixture, QString column) {
                    m_messages.append({cmd, message, applied, fixture, column});
                });
        StandAlone_ShowFixture middle = showFixture("S1", 11, quint8(mode));
        middle.modeDescriptions = showModes;
        m_editor->setFixtures({physical(0, "S0", 10, 1), physical(1, "S1", 11, 1), physical(2, "S2", 12, 1)});
        setShow({showFixture("S0", 10, 2), middle, showFixture("S2", 12, 2)});
        QSignalSpy failed(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        if (automatic) {
            m_select->setShowLinkMap({{0, 0}, {1, 1}, {2, 2}});
            m_load->configureAutoLink();
            QTRY_COMPARE_WITH_TIMEOUT(refreshes, 1, 10000);
            QCOMPARE(loaded.size(), why.isEmpty() ? 3 : 2);
            QCOMPARE(doneFlags(), (QList<bool>{true, why.isEmpty(), true}));
            QVERIFY(!m_load->automaticLoading());
        } else {
            m_load->setCurrentPhyFixture(1);
            m_load->clickedOnCell(1);
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
            QVERIFY(loaded.isEmpty());
            QCOMPARE(m_load->pendingStep(), RDM_LoadShow::Step::None);
            // The fixture stays lit for another row or IGNORE.
            QCOMPARE(m_load->getLastRowIndex(), 1);
        }
        QVERIFY(!m_load->ackTimerActive());
        QVERIFY(m_messages.isEmpty()); // no Re-Send
        QList<qint64> modeSentTo;
        for (const SetRDMParameter &p : std::as_const(m_sent)) {
            if (columnOf(p.pid) == 6)
                modeSentTo.append(p.deviceList.firstKey());
        }
        if (why.isEmpty()) {
            QCOMPARE(failed.size(), 0);
            QCOMPARE(modeSentTo.count(kUid + 1), 1);
            QCOMPARE(m_editor->fixtures().at(1).personality.value.current, quint8(mode));
        } else {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.first().at(0).toString(),
                     QStringLiteral("The show could not be loaded into fixture(s) S1 (545200000011): %1.").arg(why));
            QCOMPARE(modeSentTo.count(kUid + 1), 0);
            QCOMPARE(m_editor->fixtures().at(1).showLoadState, quint8(0));
        }
    }

    // A fixture behind an Art-Net node known not to answer, or one the network cannot
    // reach (its requests refused on the spot): its step is not sent and ends at once.
    // The fixture is reported as not loaded for that reason, never as loaded and never
    // with a Re-Send that could not reach it either; automatic loading goes on with the
    // next link.
    void notSentFixtureIsReportedNotLoaded_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("named"); // the fixture's label by then
        QTest::addColumn<int>("nack");
        QTest::addColumn<QString>("why");
        const struct
        {
            const char *name;
            int nack;
            const char *why;
        } causes[] = {{"node silent", RDM_ChangeConversion::kNodeSilent, "its Art-Net node does not answer"},
                      {"refused by the network", RDM_ChangeConversion::kSendRefused,
                       "the fixture's link failed to send"}};
        for (const auto &cause : causes)
            for (const char *step : {"Label", "Fixture ID", "Mode"}) {
                const QString named = QLatin1String(step) == QLatin1String("Label") ? "S1" : "T1";
                const QString why = QLatin1String(cause.why);
                QTest::addRow("%s, %s, by hand", cause.name, step)
                    << QString::fromLatin1(step) << false << named << cause.nack << why;
                QTest::addRow("%s, %s, automatic", cause.name, step)
                    << QString::fromLatin1(step) << true << named << cause.nack << why;
            }
    }
    void notSentFixtureIsReportedNotLoaded()
    {
        QFETCH(QString, step);
        QFETCH(bool, automatic);
        QFETCH(QString, named);
        QFETCH(int, nack);
        QFETCH(QString, why);
        m_notSentNack = nack;
        const StandAlone_ShowTimings slow; // 10 s: a wait for the time-out fails the test
        int refreshes = 0;
        StandAlone_EditorSeam seam = m_editor->seam();
        QList<QPair<int, int>> loaded;
        seam.loadThread = [&loaded](int phys, int show, QString *) {
            loaded.append({phys, show});
            return true;
        };
        seam.loadShowTableRefresh = [&refreshes] { ++refreshes; };
        delete m_load;
        m_load = new RDM_LoadShow(m_select, seam, slow);
        connect(m_load, &RDM_LoadShow::setRDMParameter, m_load, [this](SetRDMParameter p) {
            if (p.pid == RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE))
                return;
            m_sent.append(p);
            // Only the middle fixture's node is silent.
            const QString kept = m_nodeSilent;
            if (p.deviceList.firstKey() != kUid + 1)
                m_nodeSilent.clear();
            answer(p);
            m_nodeSilent = kept;
        });
        connect(m_load, &RDM_LoadShow::updateMsgToUI, m_load,
                [this](QString cmd, QString message, int applied, int fixture, QString column) {
                    m_messages.append({cmd, message, applied, fixture, column});
                });
        m_nodeSilent = step;
        m_editor->setFixtures({physical(0, "S0", 10, 1), physical(1, "S1", 11, 1), physical(2, "S2", 12, 1)});
        setShow({showFixture("T0", 20, 2), showFixture("T1", 21, 2), showFixture("T2", 22, 2)});
        QSignalSpy failed(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        if (automatic) {
            m_select->setShowLinkMap({{0, 0}, {1, 1}, {2, 2}});
            m_load->configureAutoLink();
            QTRY_COMPARE_WITH_TIMEOUT(refreshes, 1, 10000);
            QCOMPARE(loaded, (Loads{{0, 0}, {2, 2}}));
            QCOMPARE(doneFlags(), (QList<bool>{true, false, true}));
            QVERIFY(!m_load->automaticLoading());
        } else {
            m_load->setCurrentPhyFixture(1);
            m_load->clickedOnCell(1);
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
            QVERIFY(loaded.isEmpty());
            QCOMPARE(m_load->pendingStep(), RDM_LoadShow::Step::None);
            // The fixture stays lit for another row or IGNORE.
            QCOMPARE(m_load->getLastRowIndex(), 1);
        }
        QVERIFY(!m_load->ackTimerActive());
        QVERIFY(m_messages.isEmpty()); // no Re-Send
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(),
                 QStringLiteral("The show could not be loaded into fixture(s) %1 (545200000011): not sent: %2.")
                     .arg(named, why));
        QCOMPARE(m_editor->fixtures().at(1).showLoadState, quint8(0));
        QCOMPARE(loadStates(), (QList<quint8>{quint8(automatic ? 1 : 0), 0, quint8(automatic ? 1 : 0)}));
    }

    // A refusal is seen at once, not after the acknowledgement wait.
    void refusalDoesNotWaitForTheTimeout()
    {
        const StandAlone_ShowTimings slow; // 10 s
        delete m_load;
        StandAlone_EditorSeam seam = m_editor->seam();
        m_load = new RDM_LoadShow(m_select, seam, slow);
        connect(m_load, &RDM_LoadShow::setRDMParameter, m_load, [this](SetRDMParameter p) { answer(p); });
        QSignalSpy asked(m_load, &RDM_LoadShow::updateMsgToUI);
        m_refuse = QStringLiteral("Label");
        m_editor->setFixtures({physical(0)});
        setShow({showFixture("Spot", 9, 2)});
        m_load->setCurrentPhyFixture(0);
        QElapsedTimer clock;
        clock.start();
        m_load->clickedOnCell(0);
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 5000);
        QVERIFY(clock.elapsed() < 5000);
    }

    void longLabelIsCutAtACharacter()
    {
        m_editor->setFixtures({physical(0)});
        const QString label = QString(20, QChar(0xE4)); // 40 bytes of UTF-8
        setShow({showFixture(label, 1, 1)});
        m_load->setCurrentPhyFixture(0);
        m_load->clickedOnCell(0);
        QTRY_COMPARE_WITH_TIMEOUT(m_loaded.size(), 1, 10000);
        QCOMPARE(m_sent.size(), 1);
        QCOMPARE(int(m_sent.first().length), 32);
        QCOMPARE(m_editor->fixtures().first().label.value, QString(16, QChar(0xE4)));
        QCOMPARE(RDM_LoadShow::sentLabel(QStringLiteral("abc")), QStringLiteral("abc"));
    }

    void automaticLoadingOfThreeLinks()
    {
        m_editor->setFixtures({physical(0), physical(1), physical(2)});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2), showFixture("S2", 12, 2)});
        m_select->setShowLinkMap({{0, 2}, {1, 0}, {2, 1}});
        QSignalSpy messages(m_load, &RDM_LoadShow::emitSceneFetchMessage);
        m_load->configureAutoLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
        QCOMPARE(m_loaded, (QList<QPair<int, int>>{{2, 0}, {0, 1}, {1, 2}}));
        QVERIFY(!m_load->automaticLoading());
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Show(s) Loading - ( 1 / 3)"));
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Show(s) Loading - ( 3 / 3)"));
        QCOMPARE(messages.last().at(1).toInt(), 100);
        QStringList labels;
        for (const RDM_ConfigParameters &r : m_editor->fixtures())
            labels.append(r.label.value);
        QCOMPARE(labels, QStringList({"S1", "S2", "S0"}));
        // Hiding the view during automatic loading keeps the show; after it, empties it.
        QCOMPARE(m_select->showFixtureCount(), 3);
    }

    // Automatic loading goes from fixture to fixture by itself, and the identify re-send
    // lights the fixture being loaded: once the run has ended, no fixture it lit (nor
    // the one the window lit first) is left flashing.
    void automaticLoadingLeavesNothingFlashing()
    {
        m_editor->setFixtures({physical(0), physical(1), physical(2)});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2), showFixture("S2", 12, 2)});
        m_load->onVisibleChanged(true);
        QCOMPARE(m_lit, QSet<qint64>{physical(0).devUID.value});
        m_resendEachStep = true;
        m_select->setShowLinkMap({{0, 2}, {1, 0}, {2, 1}});
        m_load->configureAutoLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
        QCOMPARE(m_loaded, (QList<QPair<int, int>>{{2, 0}, {0, 1}, {1, 2}}));
        QCOMPARE(m_lit, QSet<qint64>{});
    }

    // The progress dialog hears of each fixture's steps, not again of every fixture
    // loaded before it: a long show loaded into a large rig would otherwise queue the
    // square of its length in messages for the dialog.
    void automaticLoadingProgressGrowsWithTheLinks_data()
    {
        QTest::addColumn<int>("links");
        QTest::newRow("3") << 3;
        QTest::newRow("60") << 60;
    }
    void automaticLoadingProgressGrowsWithTheLinks()
    {
        QFETCH(int, links);
        QList<RDM_ConfigParameters> rig;
        QList<StandAlone_ShowFixture> show;
        QMap<int, int> linked;
        for (int i = 0; i < links; ++i) {
            // Label, fixture ID and mode already as the show has them: no step waits.
            rig.append(physical(i));
            show.append(showFixture(QStringLiteral("Phys"), 1, 1));
            linked.insert(i, i);
        }
        m_editor->setFixtures(rig);
        setShow(show);
        m_select->setShowLinkMap(linked);
        QSignalSpy messages(m_load, &RDM_LoadShow::emitSceneFetchMessage);
        m_load->configureAutoLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 30000);
        QCOMPARE(m_loaded.size(), links);
        QCOMPARE(doneFlags(), QList<bool>(links, true));
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Show(s) Loading - ( %1 / %1)").arg(links));
        QCOMPARE(messages.last().at(1).toInt(), 100);
        // Each fixture runs about a dozen steps from 0 to 100.
        QVERIFY2(messages.size() <= 16 * links, qPrintable(QString::number(messages.size())));
    }

    // A fixture that cannot take its show stops neither the loading nor the progress
    // dialog: it is named with the cause, stays not loaded, the next links load and
    // the refresh ends the loading.
    void automaticLoadingGoesOnPastAFixtureNotLoaded_data() { notLoadedCauses(); }
    void automaticLoadingGoesOnPastAFixtureNotLoaded()
    {
        QFETCH(bool, noChannels);
        QFETCH(QString, loadWhy);
        QFETCH(QString, why);
        m_failWhy = loadWhy;
        m_editor->setFixtures({physical(0), notLoading(1, noChannels), physical(2)});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2), showFixture("S2", 12, 2)});
        m_select->setShowLinkMap({{0, 0}, {1, 1}, {2, 2}});
        QSignalSpy failed(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        QSignalSpy progress(m_load, &RDM_LoadShow::emitSceneFetchMessage);
        m_load->configureAutoLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
        QCOMPARE(m_loaded, (QList<QPair<int, int>>{{0, 0}, {2, 2}}));
        QVERIFY(!m_load->automaticLoading());
        QVERIFY(!m_load->ackTimerActive());
        QCOMPARE(progress.last().at(0).toString(), QStringLiteral("Show(s) Loading - ( 3 / 3)"));
        QCOMPARE(doneFlags(), (QList<bool>{true, false, true}));
        QCOMPARE(loadStates(), (QList<quint8>{1, 0, 1}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(),
                 QStringLiteral("The show could not be loaded into fixture(s) S1 (545200000011): %1.").arg(why));
        QVERIFY(m_messages.isEmpty());
    }

    // Linked fixtures disconnected (they leave the editor) as the first link loads, or
    // between the linking and the start: the loading neither waits for them nor stops;
    // it ends as always, and names them.
    void automaticLoadingEndsPastFixturesGone_data()
    {
        QTest::addColumn<QList<int>>("gone"); // editor rows that leave
        QTest::addColumn<bool>("beforeStart");
        QTest::addColumn<Loads>("loaded");
        QTest::addColumn<QString>("named");
        const QString gone1 = QStringLiteral("Phys (545200000011): it was disconnected");
        const QString gone2 = QStringLiteral("Phys (545200000012): it was disconnected");
        QTest::newRow("next link's fixture") << QList<int>{1} << false << Loads{{0, 0}, {1, 2}} << gone1;
        QTest::newRow("last link's fixture") << QList<int>{2} << false << Loads{{0, 0}, {1, 1}} << gone2;
        QTest::newRow("every other link's fixture")
            << QList<int>{1, 2} << false << Loads{{0, 0}} << gone1 + QStringLiteral("; ") + gone2;
        // Not seen by the run: named by UID.
        QTest::newRow("two links' fixtures, before the start")
            << QList<int>{0, 2} << true << Loads{{0, 1}}
            << QStringLiteral("545200000010 (545200000010): it was disconnected; "
                              "545200000012 (545200000012): it was disconnected");
        QTest::newRow("every link's fixture, before the start")
            << QList<int>{0, 1, 2} << true << Loads{}
            << QStringLiteral("545200000010 (545200000010): it was disconnected; "
                              "545200000011 (545200000011): it was disconnected; "
                              "545200000012 (545200000012): it was disconnected");
    }
    void automaticLoadingEndsPastFixturesGone()
    {
        QFETCH(QList<int>, gone);
        QFETCH(bool, beforeStart);
        QFETCH(Loads, loaded);
        QFETCH(QString, named);
        m_editor->setFixtures({physical(0), physical(1), physical(2)});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2), showFixture("S2", 12, 2)});
        m_select->setShowLinkMap({{0, 0}, {1, 1}, {2, 2}});
        for (int row : gone)
            m_goneOnFirstLoad.append(kUid + row);
        if (beforeStart) {
            const QList<qint64> leaving = std::exchange(m_goneOnFirstLoad, {});
            m_editor->edit([&leaving](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &) {
                fixtures.removeIf(
                    [&leaving](const RDM_ConfigParameters &r) { return leaving.contains(r.devUID.value); });
            });
        }
        QSignalSpy failed(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        m_load->configureAutoLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
        QVERIFY(!m_load->automaticLoading());
        QCOMPARE(m_loaded, loaded);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(),
                 QStringLiteral("The show could not be loaded into fixture(s) %1.").arg(named));
    }

    // The loading's percentage counts what was loaded: it climbs without falling back
    // and reaches 100 only when every link loaded, wherever the one not loaded was.
    void automaticProgressCountsOnlyLoadedFixtures_data()
    {
        QTest::addColumn<int>("skipped");  // the link whose fixture has no channels; -1 none
        QTest::addColumn<int>("last");     // the last percentage shown
        QTest::newRow("all loaded") << -1 << 100;
        QTest::newRow("first not loaded") << 0 << 200 / 3;
        QTest::newRow("middle not loaded") << 1 << 200 / 3;
        QTest::newRow("last not loaded") << 2 << (200 + 60) / 3;
    }
    void automaticProgressCountsOnlyLoadedFixtures()
    {
        QFETCH(int, skipped);
        QFETCH(int, last);
        QList<RDM_ConfigParameters> fixtures;
        for (int i = 0; i < 3; ++i)
            fixtures.append(i == skipped ? notLoading(i, true) : physical(i));
        m_editor->setFixtures(fixtures);
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2), showFixture("S2", 12, 2)});
        m_select->setShowLinkMap({{0, 0}, {1, 1}, {2, 2}});
        QSignalSpy progress(m_load, &RDM_LoadShow::emitSceneFetchMessage);
        m_load->configureAutoLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
        QVERIFY(!progress.isEmpty());
        int previous = 0;
        for (const QList<QVariant> &message : std::as_const(progress)) {
            const int percent = message.at(1).toInt();
            QVERIFY2(percent >= previous, qPrintable(message.at(0).toString()));
            QVERIFY(percent < 100 || skipped < 0);
            previous = percent;
        }
        QCOMPARE(progress.last().at(0).toString(), QStringLiteral("Show(s) Loading - ( 3 / 3)"));
        QCOMPARE(progress.last().at(1).toInt(), last);
    }

    // By hand the stop is reported at once; the fixture stays lit and not loaded, for
    // another row or IGNORE.
    void manualLoadingReportsAFixtureNotLoaded_data() { notLoadedCauses(); }
    void manualLoadingReportsAFixtureNotLoaded()
    {
        QFETCH(bool, noChannels);
        QFETCH(QString, loadWhy);
        QFETCH(QString, why);
        m_failWhy = loadWhy;
        m_editor->setFixtures({notLoading(0, noChannels), physical(1)});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2)});
        QSignalSpy failed(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        m_load->setCurrentPhyFixture(0);
        m_load->clickedOnCell(0);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QCOMPARE(failed.first().at(0).toString(),
                 QStringLiteral("The show could not be loaded into fixture(s) S0 (545200000010): %1.").arg(why));
        QVERIFY(m_loaded.isEmpty());
        QCOMPARE(m_load->getLastRowIndex(), 0);
        QVERIFY(!m_select->showFixtures().first().done);
        QCOMPARE(m_editor->fixtures().first().showLoadState, quint8(0));
        QVERIFY(!m_load->ackTimerActive());
        QCOMPARE(m_refreshes, 0);
        // Another row of the same fixture is still taken.
        if (!noChannels) {
            m_failLoad = 0;
            m_load->clickedOnCell(1);
            QTRY_COMPARE_WITH_TIMEOUT(m_loaded.size(), 1, 10000);
            QCOMPARE(failed.size(), 1);
        }
    }

    // A fixture leaving the editor while a step waits: the links and the waiting step
    // follow the fixtures, not their old rows; the gone fixture's link is skipped.
    void fixtureLeavesDuringAutomaticLoading()
    {
        m_editor->setFixtures({physical(0), physical(1), physical(2)});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2), showFixture("S2", 12, 2)});
        m_select->setShowLinkMap({{0, 2}, {1, 0}, {2, 1}});
        m_silent = QStringLiteral("Label");
        m_load->configureAutoLink();
        QCOMPARE(m_load->getLastRowIndex(), 2);
        m_editor->edit([](QList<RDM_ConfigParameters> &f, StandAlone_SceneStore &) { f.removeFirst(); });
        QCOMPARE(m_select->showLinkMap(), (QMap<int, int>{{2, 0}}));
        // The label arrives for the fixture, now in row 1.
        m_silent.clear();
        m_editor->edit([](QList<RDM_ConfigParameters> &f, StandAlone_SceneStore &) { f[1].label.value = "S0"; });
        QSignalSpy rows(m_load, &RDM_LoadShow::lastRowChanged);
        m_load->onModifiedList(1, 4);
        QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
        QCOMPARE(m_loaded, (QList<QPair<int, int>>{{1, 0}, {0, 2}}));
        QVERIFY(rows.size() >= 1);
        QVERIFY(m_messages.isEmpty());
        const QList<RDM_ConfigParameters> after = m_editor->fixtures();
        QCOMPARE(after.at(0).label.value, QStringLiteral("S2"));
        QCOMPARE(after.at(0).fixtureId.value, quint16(12));
        QCOMPARE(after.at(1).label.value, QStringLiteral("S0"));
        QCOMPARE(after.at(1).fixtureId.value, quint16(10));
    }

    // A time-out during automatic loading stops it until Re-Send, then it goes on.
    void automaticLoadingResumesAfterResend()
    {
        m_editor->setFixtures({physical(0), physical(1)});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2)});
        m_select->setShowLinkMap({{0, 0}, {1, 1}});
        m_silent = QStringLiteral("Fixture ID");
        m_load->configureAutoLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
        QVERIFY(!m_load->automaticLoading());
        QCOMPARE(m_messages.first().at(4).toString(), QStringLiteral("Fixture ID"));
        m_silent.clear();
        m_load->resendColumn(QStringLiteral("Fixture ID"));
        QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
        QCOMPARE(m_loaded.size(), 2);
    }

    // A fixture disconnected while its step waits during automatic loading: the loading
    // neither asks Re-Send of a fixture that is gone nor stops on a Re-Send asked before
    // it went; the fixture is named disconnected and the links after it load.
    void automaticLoadingGoesOnPastAFixtureGoneMidStep_data()
    {
        QTest::addColumn<bool>("whileAsking"); // gone once Re-Send was asked, else before the time-out
        QTest::newRow("before the time-out") << false;
        QTest::newRow("while Re-Send is asked") << true;
    }
    void automaticLoadingGoesOnPastAFixtureGoneMidStep()
    {
        QFETCH(bool, whileAsking);
        m_editor->setFixtures({physical(0), physical(1)});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2)});
        m_select->setShowLinkMap({{0, 0}, {1, 1}});
        m_silent = QStringLiteral("Fixture ID");
        QSignalSpy failed(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        m_load->configureAutoLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_load->pendingStep(), RDM_LoadShow::Step::FixtureId, 10000);
        const auto unplug = [this] {
            m_editor->edit([](QList<RDM_ConfigParameters> &f, StandAlone_SceneStore &) { f.removeFirst(); });
        };
        if (whileAsking) {
            QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
            unplug();
            m_silent.clear();
            m_load->resendColumn(QStringLiteral("Fixture ID"));
        } else {
            unplug();
            m_silent.clear();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
        QCOMPARE(m_loaded, (QList<QPair<int, int>>{{0, 1}}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(),
                 QStringLiteral("The show could not be loaded into fixture(s) S0 (545200000010): it was disconnected."));
        QCOMPARE(m_messages.size(), whileAsking ? 1 : 0);
        QVERIFY(!m_load->automaticLoading());
        QCOMPARE(m_load->pendingStep(), RDM_LoadShow::Step::None);
    }

    // Cancel on the Re-Send asked during automatic loading ends the loading: the
    // unconfirmed fixture and the links not reached are named, the fixture loaded
    // before stays loaded, and the refresh closes the progress dialog.
    void automaticLoadingEndsOnCancelledResend_data()
    {
        QTest::addColumn<QString>("silent");
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<QString>("fixture"); // how the unconfirmed fixture is named
        QTest::addColumn<QString>("why");
        QTest::newRow("label never answered") << QString("Label") << QString() << QString("Phys (545200000011)")
                                              << QString("no confirmation of its label");
        QTest::newRow("fixture ID refused") << QString() << QString("Fixture ID") << QString("S1 (545200000011)")
                                            << QString("no confirmation of its fixture ID");
        QTest::newRow("mode never answered") << QString("Mode") << QString() << QString("S1 (545200000011)")
                                             << QString("no confirmation of its mode");
    }
    void automaticLoadingEndsOnCancelledResend()
    {
        QFETCH(QString, silent);
        QFETCH(QString, refuse);
        QFETCH(QString, fixture);
        QFETCH(QString, why);
        // Fixture 0 already holds its show and loads without a request; fixture 1 stops.
        m_editor->setFixtures({physical(0, "S0", 10, 2), physical(1), physical(2, "Other")});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2), showFixture("S2", 12, 2)});
        m_select->setShowLinkMap({{0, 0}, {1, 1}, {2, 2}});
        m_silent = silent;
        m_refuse = refuse;
        QSignalSpy failed(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        m_load->configureAutoLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
        QCOMPARE(m_messages.first().at(0).toString(), QStringLiteral("Re-Send"));
        QCOMPARE(m_refreshes, 0);
        m_load->cancelResend();
        QCOMPARE(m_refreshes, 1);
        QVERIFY(!m_load->automaticLoading());
        QVERIFY(!m_load->ackTimerActive());
        QCOMPARE(m_load->pendingStep(), RDM_LoadShow::Step::None);
        QCOMPARE(m_loaded, (QList<QPair<int, int>>{{0, 0}}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(),
                 QStringLiteral("The show could not be loaded into fixture(s) %1: %2; "
                                "Other (545200000012): the loading was cancelled.")
                     .arg(fixture, why));
        QCOMPARE(doneFlags(), (QList<bool>{true, false, false}));
        QCOMPARE(loadStates(), (QList<quint8>{1, 0, 0}));
        QVERIFY(m_select->showLinkMap().isEmpty());
        for (const SetRDMParameter &p : m_sent)
            QCOMPARE(p.deviceList.firstKey(), kUid + 1);
        // Nothing is left to resume: a late Re-Send or Cancel changes nothing.
        m_silent.clear();
        m_refuse.clear();
        m_load->resendColumn(m_messages.first().at(4).toString());
        m_load->cancelResend();
        QCOMPARE(m_refreshes, 1);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(m_loaded.size(), 1);
    }

    // RDM stopping under a loading ends it with the Cancel report: the fixture whose
    // step waits and the links not reached are named, the fixture loaded stays loaded,
    // and nothing more is sent or refreshed. Without a loading running it tells nothing.
    void stopReportsWhatWasNotLoaded_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("report"); // empty: none
        const QString both = QStringLiteral("The show could not be loaded into fixture(s) Phys (545200000011): RDM "
                                            "was stopped; Other (545200000012): RDM was stopped.");
        QTest::newRow("automatic, a step waiting") << QString("automatic") << both;
        QTest::newRow("automatic, Re-Send asked") << QString("resend") << both;
        QTest::newRow("by hand, a step waiting")
            << QString("manual")
            << QString("The show could not be loaded into fixture(s) Phys (545200000011): RDM was stopped.");
        QTest::newRow("automatic loading over") << QString("over") << QString();
    }
    void stopReportsWhatWasNotLoaded()
    {
        QFETCH(QString, state);
        QFETCH(QString, report);
        // Fixture 0 already holds its show and loads without a request; fixture 1 waits.
        m_editor->setFixtures({physical(0, "S0", 10, 2), physical(1), physical(2, "Other")});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2), showFixture("S2", 12, 2)});
        QSignalSpy failed(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        if (state != QLatin1String("over"))
            m_silent = QStringLiteral("Label");
        QList<bool> done{true, false, false};
        QList<quint8> states{1, 0, 0};
        if (state == QLatin1String("manual")) {
            m_load->setCurrentPhyFixture(1);
            m_load->clickedOnCell(1);
            done = {false, false, false};
            states = {0, 0, 0};
        } else {
            m_select->setShowLinkMap({{0, 0}, {1, 1}, {2, 2}});
            m_load->configureAutoLink();
        }
        if (state == QLatin1String("resend"))
            QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
        if (state == QLatin1String("over"))
            QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
        else
            QCOMPARE(m_load->pendingStep(), RDM_LoadShow::Step::Label);
        const QList<bool> doneBefore = doneFlags();
        const qsizetype sent = m_sent.size();
        const int refreshes = m_refreshes;
        m_load->stopLoading();
        QCOMPARE(failed.size(), report.isEmpty() ? 0 : 1);
        if (!report.isEmpty())
            QCOMPARE(failed.first().at(0).toString(), report);
        QVERIFY(!m_load->automaticLoading());
        QVERIFY(!m_load->ackTimerActive());
        QCOMPARE(m_load->pendingStep(), RDM_LoadShow::Step::None);
        QVERIFY(m_select->showLinkMap().isEmpty());
        QCOMPARE(m_refreshes, refreshes);
        if (state != QLatin1String("over")) {
            QCOMPARE(doneFlags(), done);
            QCOMPARE(loadStates(), states);
        } else {
            QCOMPARE(doneFlags(), doneBefore);
        }
        // Nothing is left: a late confirmation, Re-Send or Cancel sends or reports nothing.
        m_silent.clear();
        m_load->onModifiedList(1, 4);
        m_load->resendColumn(QStringLiteral("Label"));
        m_load->cancelResend();
        m_load->stopLoading();
        QCOMPARE(m_sent.size(), sent);
        QCOMPARE(failed.size(), report.isEmpty() ? 0 : 1);
        QCOMPARE(m_refreshes, refreshes);
    }

    // By hand Cancel leaves the fixture lit and its step ready for a later Re-Send.
    void manualCancelOfResendKeepsTheFixture()
    {
        m_editor->setFixtures({physical(0), physical(1)});
        setShow({showFixture("S0", 10, 2)});
        QSignalSpy failed(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        m_silent = QStringLiteral("Fixture ID");
        m_load->setCurrentPhyFixture(0);
        m_load->clickedOnCell(0);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
        m_load->cancelResend();
        QVERIFY(failed.isEmpty());
        QCOMPARE(m_refreshes, 0);
        QCOMPARE(m_load->getLastRowIndex(), 0);
        m_silent.clear();
        m_load->resendColumn(QStringLiteral("Fixture ID"));
        QTRY_COMPARE_WITH_TIMEOUT(m_loaded.size(), 1, 10000);
        QVERIFY(failed.isEmpty());
    }

    // By hand, moving away from a fixture whose step waits (NEXT, PREVIOUS, IGNORE)
    // drops that step: no Re-Send is asked later about a fixture not lit any more, and
    // a change of the fixture lit now confirms nothing.
    void leavingAFixtureDropsItsWaitingStep_data()
    {
        QTest::addColumn<int>("way");  // 0 next, 1 previous, 2 ignore
        QTest::newRow("next") << 0;
        QTest::newRow("previous") << 1;
        QTest::newRow("ignore") << 2;
    }
    void leavingAFixtureDropsItsWaitingStep()
    {
        QFETCH(int, way);
        m_editor->setFixtures({physical(0), physical(1)});
        setShow({showFixture("S0", 10, 2)});
        m_silent = QStringLiteral("Label");
        m_load->setCurrentPhyFixture(0);
        m_load->clickedOnCell(0);
        QCOMPARE(m_load->pendingStep(), RDM_LoadShow::Step::Label);
        QVERIFY(m_load->ackTimerActive());
        if (way == 0)
            m_load->nextFixture();
        else if (way == 1)
            m_load->prevFixture();
        else
            m_load->ignoreFixture();
        QCOMPARE(m_editor->fixtures().at(m_load->getLastRowIndex()).devUID.value, kUid + 1);
        QCOMPARE(m_load->pendingStep(), RDM_LoadShow::Step::None);
        QVERIFY(!m_load->ackTimerActive());
        // The fixture lit now happens to get the label that was sent: nothing follows.
        const int sent = int(m_sent.size());
        const int lit = m_load->getLastRowIndex();
        m_editor->edit([lit](QList<RDM_ConfigParameters> &f, StandAlone_SceneStore &) { f[lit].label.value = "S0"; });
        m_load->onModifiedList(lit, 4);
        QCOMPARE(int(m_sent.size()), sent);
        QVERIFY(m_loaded.isEmpty());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(doneFlags(), QList<bool>{false});
    }

    void movingBetweenFixtures()
    {
        m_editor->setFixtures({physical(0), physical(1), physical(2)});
        setShow({showFixture("S0", 10, 2)});
        QCOMPARE(m_load->getLastRowIndex(), -1);
        m_load->prevFixture();
        QCOMPARE(m_load->getLastRowIndex(), 2);
        m_load->nextFixture();
        QCOMPARE(m_load->getLastRowIndex(), 0);
        m_load->prevFixture();
        QCOMPARE(m_load->getLastRowIndex(), 2);
        m_load->setLastRowIndex(-1);
        m_load->nextFixture();
        QCOMPARE(m_load->getLastRowIndex(), 0);

        // IGNORE on row 0 of three: the former row 1 stays current as the new row 0.
        m_load->ignoreFixture();
        QCOMPARE(m_editor->fixtures().size(), 2);
        QCOMPARE(m_load->getLastRowIndex(), 0);
        QCOMPARE(m_editor->fixtures().first().devUID.value, kUid + 1);
        m_load->ignoreFixture();
        m_load->ignoreFixture();
        QCOMPARE(m_editor->fixtures().size(), 0);
        QCOMPARE(m_load->getLastRowIndex(), -1);
    }

    void outsideChangeAfterLoading()
    {
        m_editor->setFixtures({physical(0), physical(1)});
        setShow({showFixture("S0", 10, 2), showFixture("S1", 11, 2)});
        m_load->setCurrentPhyFixture(0);
        m_load->clickedOnCell(0);
        QTRY_COMPARE_WITH_TIMEOUT(m_loaded.size(), 1, 10000);
        QCOMPARE(m_load->getLastRowIndex(), 1); // the next fixture lights up
        m_editor->edit([](QList<RDM_ConfigParameters> &f, StandAlone_SceneStore &) { f[0].fixtureId.value = 99; });
        m_load->onModifiedList(0, 5);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().at(0).toString(), QStringLiteral("Overwrite"));
        QCOMPARE(m_messages.first().at(2).toInt(), 0);
        QCOMPARE(m_messages.first().at(3).toInt(), 0);
        QCOMPARE(m_editor->fixtures().first().showLoadState, quint8(0));
        QVERIFY(!m_select->showFixtures().first().done);
    }

    // Choosing a show row and applying a fixture to it redraws the selection, the rows
    // the fixture's model supports, the Done marks and the bars: the view is told of the
    // rows that change (the row chosen and the one left, the Done mark of the row
    // loaded, the bars of the current fixture's row), not of every row of the show list,
    // each of which makes the page's proxy read the row again, at every fixture applied.
    void applyingTellsTheRowsThatChange()
    {
        constexpr int kShowRows = 200;
        m_editor->setFixtures({physical(0), physical(1)});
        QList<StandAlone_ShowFixture> show;
        for (int s = 0; s < kShowRows; ++s)
            show.append(showFixture(QStringLiteral("S%1").arg(s), quint16(10 + s), 2));
        setShow(show);
        m_load->setCurrentPhyFixture(0);
        m_load->clickedOnCell(5);
        QTRY_COMPARE_WITH_TIMEOUT(m_loaded.size(), 1, 10000);
        QCOMPARE(m_load->getLastRowIndex(), 1);
        // Rows told per role while the second fixture is applied.
        QMap<int, QSet<int>> told;
        int rowsTold = 0;
        connect(m_load, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    for (int role : roles) {
                        for (int r = from.row(); r <= to.row(); ++r)
                            told[role].insert(r);
                    }
                    rowsTold += to.row() - from.row() + 1;
                });
        m_load->clickedOnCell(150);
        QTRY_COMPARE_WITH_TIMEOUT(m_loaded.size(), 2, 10000);
        QVERIFY(m_load->data(m_load->index(5, 4), RDM_LoadShow::ParameterValueRole).toBool());
        QVERIFY(m_load->data(m_load->index(150, 4), RDM_LoadShow::ParameterValueRole).toBool());
        QVERIFY(told.value(RDM_LoadShow::ParameterValueRole).contains(150));
        QVERIFY(told.value(RDM_LoadShow::ProgressRole).contains(150));
        QVERIFY(told.value(RDM_LoadShow::SelectionRole).contains(5));
        QVERIFY(told.value(RDM_LoadShow::SelectionRole).contains(150));
        QVERIFY(m_load->data(m_load->index(150, 0), RDM_LoadShow::SelectionRole).toBool());
        QVERIFY(!m_load->data(m_load->index(5, 0), RDM_LoadShow::SelectionRole).toBool());
        QVERIFY2(rowsTold < kShowRows, qPrintable(QString::number(rowsTold)));
    }

    void hidingOutsideAutomaticLoadingEmptiesTheShow()
    {
        m_editor->setFixtures({physical(0)});
        setShow({showFixture("S0", 10, 2)});
        m_load->onVisibleChanged(true);
        QCOMPARE(m_load->getLastRowIndex(), 0);
        QVERIFY(m_load->identifyTimerActive());
        m_load->onVisibleChanged(false);
        QVERIFY(!m_load->identifyTimerActive());
        QCOMPARE(m_select->showFixtureCount(), 0);
        QCOMPARE(m_load->rowCount(), 0);
    }

    // The link job reads the selected show and either starts automatic loading, which
    // runs to the end, or leaves linking to the user.
    void linkJob_data()
    {
        QTest::addColumn<QList<int>>("editorIds");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("by fixture ID") << QList<int>{11, 10} << true;
        QTest::newRow("two editor fixtures share an ID") << QList<int>{10, 10} << false;
    }

    void linkJob()
    {
        QFETCH(QList<int>, editorIds);
        QFETCH(bool, automatic);
        StandAlone_ShowFile::Fixture a;
        a.fixtureId = 10;
        a.deviceModelId = 0x0A11;
        a.label = QStringLiteral("S0");
        a.mode = 1; // the show names no modes here (no discovered fixture of its model)
        a.channelCount = 1;
        StandAlone_ShowFile::Fixture b = a;
        b.fixtureId = 11;
        b.label = QStringLiteral("S1");
        StandAlone_Scenes timing;
        timing.duration = 20;
        const QByteArray image = StandAlone_ShowFile::build(QStringLiteral("Linked"), {timing}, {a, b});
        const QString folder = DocumentsFolder::showsFolder();
        QCOMPARE(StandAlone_ShowFile::write(folder + QStringLiteral("/Linked.StandAloneShow"), image, true),
                 StandAlone_ShowFile::Written);
        m_select->checkForShowListAndUpdate();
        m_select->selectShow(false, false, int(m_select->showFileNames().indexOf("Linked.StandAloneShow")));
        QCOMPARE(m_select->getSelectedShow(), QStringLiteral("Linked"));

        m_editor->setFixtures({physical(0, "P0", quint16(editorIds.at(0))), physical(1, "P1", quint16(editorIds.at(1)))});
        m_select->setShowEditor(m_editor->seam());
        connect(m_select, &RDM_SelectTableModel::configForAutoLink, m_load, &RDM_LoadShow::configureAutoLink,
                Qt::QueuedConnection);
        connect(m_select, &RDM_SelectTableModel::emitUpdateLoadShowModel, m_load, &RDM_LoadShow::onUpdateModel,
                Qt::QueuedConnection);
        QSignalSpy messages(m_select, &RDM_SelectTableModel::emitSceneFetchMessage);
        m_select->loadShowClicked();
        if (automatic) {
            QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
            QCOMPARE(m_loaded, (QList<QPair<int, int>>{{1, 0}, {0, 1}}));
            QCOMPARE(m_editor->fixtures().at(0).label.value, QStringLiteral("S1"));
            QCOMPARE(m_editor->fixtures().at(1).label.value, QStringLiteral("S0"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_load->rowCount(), 2, 10000);
            QCOMPARE(messages.last().at(0).toString(), QStringLiteral(" Manual-Link "));
            QVERIFY(m_loaded.isEmpty());
        }
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Open"));
    }

    // The load step builds the fixture's scenes from the show's bytes (16-bit pairs
    // from two bytes, fine halves from their own), never reads past its buffer, and
    // refuses a show longer than the fixture's preset memory; the refresh then moves
    // the loaded scenes into the scene store and drops the fixtures not loaded.
    void loadStepAndRefresh()
    {
        RDM_ConfigParameters loaded = physical(0);
        loaded.presetLimit = 10;
        GdtfLinkInfo &g = loaded.gdtfLink.value;
        g.gdtfAvailable = 1;
        g.channelNames = {QStringLiteral("Dimmer"), QStringLiteral("Pan"), QStringLiteral("Pan fine")};
        g.channels.resize(3);
        g.channels[1].dmxChannelName = QStringLiteral("Pan");
        g.fineChannels.insert(1, 2);
        RDM_ConfigParameters other = physical(1);
        m_editor->setFixtures({loaded, other});
        StandAlone_ShowFixture f = showFixture("S0", 1, 1);
        StandAlone_ShowScene a{30, 20};
        StandAlone_ShowScene b{5, 0};
        f.scenes = {a, b};
        f.channelCount = 3;
        f.values = QByteArray::fromHex("100201" "ff0005");
        setShow({f});
        m_select->setShowEditor(m_editor->seam());
        QSignalSpy progress(m_select, &RDM_SelectTableModel::setLoadShowProgress);

        QVERIFY(!m_select->loadThread(2, 0));
        QVERIFY(!m_select->loadThread(0, 1));
        QCOMPARE(progress.size(), 0);
        QVERIFY(m_select->loadThread(0, 0));
        QList<int> steps;
        for (const QList<QVariant> &p : progress)
            steps.append(p.at(0).toInt());
        QCOMPARE(steps, (QList<int>{75, 80, 85, 90, 95}));
        const QList<StandAlone_Scenes> scenes = m_select->loadedScenes().value(QString::number(kUid)).value(0).scenes;
        QCOMPARE(scenes.size(), 2);
        QStringList values;
        for (const StandAlone_Channel &c : scenes.at(0).channels)
            values.append(c.value);
        QCOMPARE(values, QStringList({"16", "513", "1"}));
        QCOMPARE(scenes.at(0).duration, 50);
        QCOMPARE(scenes.at(0).upFade, 20);
        QCOMPARE(scenes.at(1).sceneNumber, qint16(1));
        QCOMPARE(scenes.at(0).channels.at(1).dmxChannelName, QString());
        const RDM_ConfigParameters after = m_editor->fixtures().first();
        QCOMPARE(after.presetCount, quint16(2));
        QCOMPARE(after.gdtfLink.value.channels.at(1).value, QStringLiteral("5")); // the last scene's
        QCOMPARE(after.selectMark.bits & 0x03, 0x02);

        // The refresh: the loaded fixture's scenes reach the store, the other leaves.
        m_editor->edit([](QList<RDM_ConfigParameters> &list, StandAlone_SceneStore &) { list[0].showLoadState = 1; });
        QSignalSpy messages(m_select, &RDM_SelectTableModel::emitSceneFetchMessage);
        m_select->removeInvalidAndrefreshCreateEditTable();
        QCOMPARE(m_editor->fixtures().size(), 1);
        QCOMPARE(m_editor->store().value(QString::number(kUid)).value(0).scenes, scenes);
        QVERIFY(m_select->loadedScenes().isEmpty());
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral(" Completed "));
    }

    // The load step takes a show fixture only onto the channels it was saved from: a
    // fixture whose mode now has another channel count (its mode changed since the show
    // was made, or another fixture), whose channels are not known, or a show fixture an
    // earlier build saved without channels is refused with the reason, nothing loaded.
    void loadStepTakesOnlyTheShowsChannels_data()
    {
        QTest::addColumn<int>("fixtureChannels"); // -1: no description and no channel list
        QTest::addColumn<int>("showChannels");
        QTest::addColumn<QString>("why"); // empty: loaded
        QTest::newRow("same channels") << 3 << 3 << QString();
        QTest::newRow("show of fewer channels")
            << 3 << 2 << QStringLiteral("its DMX mode has 3 channels, the show holds 2 for it");
        QTest::newRow("show of more channels")
            << 3 << 4 << QStringLiteral("its DMX mode has 3 channels, the show holds 4 for it");
        QTest::newRow("saved without channels")
            << 3 << 0 << QStringLiteral("the show holds no channel values for it (it was saved without channels)");
        QTest::newRow("channels not known")
            << -1 << 3 << QStringLiteral("its channels in its DMX mode are not known (not read from the fixture)");
    }
    void loadStepTakesOnlyTheShowsChannels()
    {
        QFETCH(int, fixtureChannels);
        QFETCH(int, showChannels);
        QFETCH(QString, why);
        RDM_ConfigParameters r = physical(0);
        r.presetLimit = 10;
        if (fixtureChannels >= 0) {
            GdtfLinkInfo &g = r.gdtfLink.value;
            g.gdtfAvailable = 1;
            for (int k = 0; k < fixtureChannels; ++k)
                g.channelNames.append(QStringLiteral("c%1").arg(k));
            g.channels.resize(fixtureChannels);
        }
        m_editor->setFixtures({r});
        StandAlone_ShowFixture f = showFixture("S0", 1, 1);
        f.scenes = {StandAlone_ShowScene{1, 1}, StandAlone_ShowScene{2, 2}};
        f.channelCount = quint8(showChannels);
        f.values = QByteArray(2 * showChannels, 9);
        setShow({f});
        m_select->setShowEditor(m_editor->seam());
        QString told;
        QCOMPARE(m_select->loadThread(0, 0, &told), why.isEmpty());
        QCOMPARE(told, why);
        const StandAlone_SceneStore loaded = m_select->loadedScenes();
        if (why.isEmpty()) {
            QCOMPARE(loaded.value(QString::number(kUid)).value(0).scenes.size(), 2);
        } else {
            QVERIFY(!loaded.contains(QString::number(kUid)));
            QCOMPARE(m_editor->fixtures().first().presetCount, r.presetCount);
        }
    }

    void loadStepLimits()
    {
        RDM_ConfigParameters r = physical(0);
        r.presetLimit = 1;
        // A description longer than any RDM footprint, a 16-bit pair in its last place.
        GdtfLinkInfo &g = r.gdtfLink.value;
        g.gdtfAvailable = 1;
        for (int k = 0; k < 240; ++k)
            g.channelNames.append(QStringLiteral("c%1").arg(k));
        g.channels.resize(240);
        g.fineChannels.insert(239, 240);
        m_editor->setFixtures({r});
        StandAlone_ShowFixture f = showFixture("S0", 1, 1);
        f.scenes = {StandAlone_ShowScene{1, 1}};
        f.channelCount = 223;
        f.values = QByteArray(223, 7);
        setShow({f});
        m_select->setShowEditor(m_editor->seam());
        QVERIFY(m_select->loadThread(0, 0));
        const QList<StandAlone_Channel> channels =
            m_select->loadedScenes().value(QString::number(kUid)).value(0).scenes.first().channels;
        QCOMPARE(channels.size(), 240);
        QCOMPARE(channels.at(222).value, QStringLiteral("7"));
        QCOMPARE(channels.at(223).value, QStringLiteral("0"));
        QCOMPARE(channels.at(239).value, QStringLiteral("0"));

        f.scenes.append(f.scenes.first());
        setShow({f});
        QSignalSpy refused(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        QString why;
        QVERIFY(!m_select->loadThread(0, 0, &why));
        QCOMPARE(why, QStringLiteral("the show has 2 scenes, the fixture holds 1"));
        // Told in the loading's own report, with the fixture's name, not on its own.
        QCOMPARE(refused.size(), 0);
    }

    // A show with more scenes than one fixture holds, loaded automatically: the run
    // goes on with the next link under its progress dialog (a message of its own
    // mid-run would close the dialog while fixtures still load), and the one report at
    // its end names that fixture with its limit.
    void sceneLimitToldOnceInTheReport()
    {
        StandAlone_EditorSeam seam = m_editor->seam();
        seam.loadThread = [this](int phys, int show, QString *why) {
            const bool loaded = m_select->loadThread(phys, show, why);
            if (loaded)
                m_loaded.append({phys, show});
            return loaded;
        };
        seam.loadShowTableRefresh = [this] { ++m_refreshes; };
        delete m_load;
        m_load = new RDM_LoadShow(m_select, seam, quick());
        connect(m_load, &RDM_LoadShow::setRDMParameter, m_load, [this](SetRDMParameter p) {
            if (p.pid != RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE))
                answer(p);
        });
        QList<RDM_ConfigParameters> fixtures;
        for (int i = 0; i < 2; ++i) {
            RDM_ConfigParameters r = physical(i);
            r.presetLimit = i == 0 ? 1 : 10;
            GdtfLinkInfo &g = r.gdtfLink.value;
            g.gdtfAvailable = 1;
            for (int k = 0; k < 3; ++k)
                g.channelNames.append(QStringLiteral("c%1").arg(k));
            g.channels.resize(3);
            fixtures.append(r);
        }
        m_editor->setFixtures(fixtures);
        QList<StandAlone_ShowFixture> show;
        for (int i = 0; i < 2; ++i) {
            StandAlone_ShowFixture f = showFixture(QStringLiteral("S%1").arg(i), quint16(10 + i), 1);
            f.scenes = {StandAlone_ShowScene{1, 1}, StandAlone_ShowScene{2, 2}};
            f.channelCount = 3;
            f.values = QByteArray(6, 9);
            show.append(f);
        }
        setShow(show);
        m_select->setShowLinkMap({{0, 0}, {1, 1}});
        QStringList told;
        connect(m_select, &RDM_SelectTableModel::emitCreateEditFailedMessage, m_load,
                [this, &told](const QString &text) {
                    // A message closes the loading's dialog: none before the last link ran.
                    told.append(QStringLiteral("after %1 loaded: %2").arg(m_loaded.size()).arg(text));
                });
        m_load->configureAutoLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_refreshes, 1, 10000);
        QCOMPARE(m_loaded, (QList<QPair<int, int>>{{1, 1}}));
        QCOMPARE(doneFlags(), (QList<bool>{false, true}));
        QCOMPARE(told, QStringList{QStringLiteral("after 1 loaded: The show could not be loaded into fixture(s) S0 "
                                                  "(545200000010): the show has 2 scenes, the fixture holds 1.")});
    }

    // The hub going while a show loads: before the table goes, the user is told which
    // fixtures the loading did not reach.
    void hubCloseReportsTheShowNotLoaded()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_ConfigurationTimings t;
        t.poller.pollIntervalMs = 60000;
        t.poller.newFixtureWindowMs = 60000;
        auto hub = std::make_unique<RDM_Configuration>(&usb, &artnet, nullptr, t);
        RDM_SelectTableModel *select = hub->selectTableModel();
        RDM_LoadShow *load = hub->loadShowTableModel();
        // No fixture answers on these links: the first label is never confirmed.
        std::thread job([&] { select->setEditorContent({physical(0), physical(1)}, StandAlone_SceneStore()); });
        job.join();
        QTRY_COMPARE_WITH_TIMEOUT(hub->createTableModel()->rowCount(), 2, 10000);
        select->withShowFixtures(
            [](QList<StandAlone_ShowFixture> &show) { show = {showFixture("S0", 10, 2), showFixture("S1", 11, 2)}; });
        emit select->emitUpdateLoadShowModel();
        QTRY_COMPARE_WITH_TIMEOUT(load->rowCount(), 2, 10000);
        select->setShowLinkMap({{0, 0}, {1, 1}});
        load->configureAutoLink();
        QCOMPARE(load->pendingStep(), RDM_LoadShow::Step::Label);
        QSignalSpy failed(select, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        hub.reset();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(),
                 QStringLiteral("The show could not be loaded into fixture(s) Phys (545200000010): RDM was stopped; "
                                "Phys (545200000011): RDM was stopped."));
    }

    // The hub builds both tables with their proxies and selection models and carries
    // the selection table's show-loading signals queued.
    void hubWiring()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_ConfigurationTimings t;
        t.poller.pollIntervalMs = 60000;
        t.poller.newFixtureWindowMs = 60000;
        RDM_Configuration hub(&usb, &artnet, nullptr, t);
        QVERIFY(hub.setTimingTableModel());
        QVERIFY(hub.loadShowTableModel());
        QCOMPARE(hub.stShowTimingModelSortFilter()->sourceModel(), hub.setTimingTableModel());
        QCOMPARE(hub.stLoadShowModelSortFilter()->sourceModel(), hub.loadShowTableModel());
        QCOMPARE(hub.stShowTimingTableSelectionModel()->model(), hub.stShowTimingModelSortFilter());
        QCOMPARE(hub.stLoadShowTableSelectionModel()->model(), hub.stLoadShowModelSortFilter());
        RDM_SelectTableModel *select = hub.selectTableModel();
        select->withShowFixtures([](QList<StandAlone_ShowFixture> &show) { show = {showFixture("S", 1, 1)}; });
        emit select->emitUpdateLoadShowModel();
        QCOMPARE(hub.loadShowTableModel()->rowCount(), 0); // queued
        QTRY_COMPARE_WITH_TIMEOUT(hub.loadShowTableModel()->rowCount(), 1, 5000);
        QSignalSpy relayed(&hub, &RDM_Configuration::setRDMParameter);
        emit hub.loadShowTableModel()->setRDMParameter(SetRDMParameter());
        QCOMPARE(relayed.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(relayed.size(), 1, 5000);
        QCOMPARE(hub.metaObject()->indexOfProperty("setTimingTableModel") >= 0, true);
        QCOMPARE(hub.metaObject()->indexOfProperty("stLoadShowTableSelectionModel") >= 0, true);
    }
};

QTEST_GUILESS_MAIN(tst_RDM_LoadShow)
#include "tst_RDM_LoadShow.moc"
