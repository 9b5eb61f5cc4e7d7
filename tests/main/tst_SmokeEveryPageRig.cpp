#include <QtTest>

#include <memory>
#include <vector>

#include "NetNamespace.h"
#include "SmokeWalkRun.h"

// The every-page walk of the real program again, now with fixtures on screen: two
// simulated Art-Net nodes of three fixtures each, with two sensors per fixture (the
// hand-run rig program), answer on the loopback adapter chosen in the program's
// connection settings, inside a private network namespace, so no other program's nodes
// or polls reach them. The walk begins once the RDM page lists all six, and besides
// every page, menu entry and popup it selects a fixture's row, switches its sensors on
// (their panel fills with values), opens its DMX information, shows a fixture's status
// messages (each rig fixture reports one) in its status table, turns the highlights on
// and off, shows every parameter tab with the fixtures in it, ticks a fixture on the
// fixture configuration page and opens the template window and the auto increment for
// it. A third node holds stand-alone fixtures of the maker: on each visit of the
// stand-alone page (so in both themes) one is ticked, taken into the scene editor, its
// faders shown, and the page led back to its selection. Any QML warning or error on the
// way fails the test, as do unreadable screens. The walk runs on the screens of
// technicians' laptops (1280 x 720 and 1366 x 768) and on full HD, the main window
// maximised on each.
class TestSmokeEveryPageRig : public QObject
{
    Q_OBJECT

    // the fixtures' search and their steps come on top of the whole walk; a sanitized
    // program on a loaded two-core machine takes minutes for it
    static constexpr int RunDeadlineMs = 900000;
    static constexpr int Fixtures = 6;
    // sensors of each fixture: the walk waits for the panel to list them
    static constexpr int Sensors = 2;
    // stand-alone fixtures behind a node of their own, listed on the RDM page too
    static constexpr int StandAloneFixtures = 2;

    // One walk per screen, each in a folder of its own ("smoke-walk-rig-<size>").
    struct Walk
    {
        QSize screen;
        std::unique_ptr<SmokeWalkRun> run;
        bool finished = false;
    };
    std::vector<Walk> m_walks;
    std::unique_ptr<NetNamespace> m_namespace;
    QProcess m_rig;
    QProcess m_standAloneRig;

    // two laptops' screens and full HD
    static constexpr QSize Screens[] = {QSize(1280, 720), QSize(1366, 768), QSize(1920, 1080)};
    // Each check is made of every screen's walk.
    static void screenRows()
    {
        QTest::addColumn<QSize>("screen");
        for (const QSize screen : Screens)
            QTest::addRow("%d x %d", screen.width(), screen.height()) << screen;
    }
    // The walk of the current test row's screen.
    const SmokeWalkRun &run() const
    {
        QFETCH(QSize, screen);
        for (const Walk &walk : m_walks)
            if (walk.screen == screen)
                return *walk.run;
        return *m_walks.front().run;
    }
    QStringList walkLines(const QString &kind) const { return run().walkLines(kind); }

private slots:
    void initTestCase()
    {
        for (const QSize screen : Screens) {
            Walk walk{screen, std::make_unique<SmokeWalkRun>(
                                  QStringLiteral(ORBANIS_BINARY_DIR "/app/orbanis"),
                                  QStringLiteral(ORBANIS_BINARY_DIR "/smoke-walk-rig-%1x%2").arg(screen.width()).arg(screen.height()),
                                  screen)};
            SmokeWalkRun &run = *walk.run;
            QVERIFY2(run.prepare(), qPrintable(run.error()));
            // the walk file as a type of the walk folder, and a main window that is the walk
            // with the rig's fixtures awaited
            QVERIFY(run.copyIntoWalk("tests/main/qml/smoke_every_page.qml", QStringLiteral("SmokeEveryPage.qml")));
            QVERIFY(run.writeIntoWalk(QStringLiteral("smoke_rig_walk.qml"),
                                      QStringLiteral("SmokeEveryPage { rigFixtures: %1; rigSensors: %2; rigStandAlone: %3 }\n")
                                          .arg(Fixtures + StandAloneFixtures)
                                          .arg(Sensors)
                                          .arg(StandAloneFixtures)
                                          .toUtf8()));
            run.storeProgramSetting(QStringLiteral("connection/interface_key"), QStringLiteral("lo"));
            m_walks.push_back(std::move(walk));
        }

        m_namespace = std::make_unique<NetNamespace>(QStringLiteral("walk"));
        if (!m_namespace->create())
            QSKIP(qPrintable(QStringLiteral("no private network namespace here: ") + m_namespace->error()));
        QVERIFY(m_namespace->ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}));
        QVERIFY2(m_namespace->enter(), qPrintable(m_namespace->error()));
        auto leave = qScopeGuard([&] { m_namespace->leave(); });

        m_rig.setProcessChannelMode(QProcess::MergedChannels);
        m_rig.start(QStringLiteral(ORBANIS_BINARY_DIR "/tests/orbanis_simrig"),
                    {QStringLiteral("--artnet"), QStringLiteral("--nodes"), QStringLiteral("2"), QStringLiteral("--fixtures"),
                     QString::number(Fixtures / 2), QStringLiteral("--sensors"), QString::number(Sensors)});
        QVERIFY2(m_rig.waitForStarted(10000), qPrintable(m_rig.errorString()));
        // one line per node once it listens
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.canReadLine() && QString::fromLocal8Bit(m_rig.peek(4096)).count(QLatin1Char('\n')) >= 2,
                                 60000);
        m_standAloneRig.setProcessChannelMode(QProcess::MergedChannels);
        m_standAloneRig.start(QStringLiteral(ORBANIS_BINARY_DIR "/tests/orbanis_simrig"),
                              {QStringLiteral("--artnet"), QStringLiteral("--first-host"), QStringLiteral("20"),
                               QStringLiteral("--fixtures"), QString::number(StandAloneFixtures),
                               QStringLiteral("--stand-alone-capable")});
        QVERIFY2(m_standAloneRig.waitForStarted(10000), qPrintable(m_standAloneRig.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(m_standAloneRig.canReadLine(), 60000);

        // one walk after the other, against the same rig
        for (Walk &walk : m_walks)
            walk.finished = walk.run->run(QStringLiteral("smoke_rig_walk.qml"), RunDeadlineMs);
        for (const Walk &walk : m_walks)
            QVERIFY2(walk.finished, qPrintable(walk.run->error() + QLatin1Char('\n') + walk.run->output()));
    }

    void cleanupTestCase()
    {
        for (QProcess *rig : {&m_rig, &m_standAloneRig})
            if (rig->state() != QProcess::NotRunning) {
                rig->kill();
                rig->waitForFinished(10000);
            }
        m_namespace.reset();
    }

    void walkEndsAndTheProgramWithIt_data() { screenRows(); }
    void walkEndsAndTheProgramWithIt()
    {
        QVERIFY2(run().exitStatus() == QProcess::NormalExit && run().exitCode() == 0, qPrintable(run().output()));
        // a failed step names what its page held
        const QStringList failed = walkLines(QStringLiteral("FAIL"));
        QVERIFY2(failed.isEmpty(), qPrintable((failed + walkLines(QStringLiteral("TRACE"))).join(QLatin1Char('\n'))));
        QCOMPARE(walkLines(QStringLiteral("DONE")), QStringList{QStringLiteral("qml: SMOKE DONE 0 failed")});
    }

    void fixturesFoundAndTheirStepsRan_data() { screenRows(); }
    void fixturesFoundAndTheirStepsRan()
    {
        const QString shown = walkLines(QStringLiteral("OK")).join(QLatin1Char('\n'));
        QVERIFY2(shown.contains(QStringLiteral("SMOKE OK rig: %1 fixtures found").arg(Fixtures + StandAloneFixtures)),
                 qPrintable(shown));
        for (const char *step : {"rdm rig: a fixture's row selected", "rdm rig: sensors switched on",
                                 "rdm rig: DMX information of the selected fixture",
                                 "rdm rig: status messages of a fixture", "rdm rig: highlight all",
                                 "rdm rig: tab Service with fixtures", "fixture configuration rig: a fixture ticked",
                                 "fixture configuration rig: template window for the ticked fixture",
                                 "fixture configuration rig: auto increment"})
            QVERIFY2(shown.contains(QLatin1String(step)), step);
        // with fixtures listed, the patch list export opens its save dialog
        QVERIFY2(shown.contains(QStringLiteral("entry \"Export RDM Patch List\" on page 2 -> the page's own file dialog")),
                 qPrintable(shown));
    }

    // The stand-alone page's steps with its fixtures ran on both visits, one per theme.
    void standAloneFixturesStepsRan_data() { screenRows(); }
    void standAloneFixturesStepsRan()
    {
        const QStringList shown = walkLines(QStringLiteral("OK"));
        for (const char *step : {"stand-alone rig: fixtures listed", "stand-alone rig: a fixture ticked",
                                 "stand-alone rig: scene editor with the ticked fixture",
                                 "stand-alone rig: the fixture's faders", "stand-alone rig: leaving asked",
                                 "stand-alone rig: back to the selection"})
            QVERIFY2(shown.filter(QLatin1String(step)).size() == 2, step);
    }

    void noQmlWarningOrError_data() { screenRows(); }
    void noQmlWarningOrError()
    {
        const QStringList found = run().qmlProblems();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        const QStringList complaints = run().frameComplaints();
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(QLatin1Char('\n'))));
        QVERIFY2(run().layoutProblems().isEmpty(), qPrintable(run().layoutProblems().join(QLatin1Char('\n'))));
    }

    // The screens with fixtures read as they should, in both themes: on a laptop's screen
    // too, nothing of a page is cut off or covered with no way to reach it.
    void screensReadable_data() { screenRows(); }
    void screensReadable()
    {
        const QStringList found = walkLines(QStringLiteral("SCREEN"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(walkLines(QStringLiteral("THEME")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSmokeEveryPageRig)
#include "tst_SmokeEveryPageRig.moc"
