#include <QtTest>

#include <memory>
#include <vector>

#include "SmokeWalkRig.h"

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
// faders shown, and the page led back to its selection; then the walk's stored show is
// loaded for a ticked fixture, the show loading lists the show's two fixtures (each
// with its "done" check box), and the page is led back again. Any QML warning or error on the
// way fails the test, as do unreadable screens. The walk runs on the screens of
// technicians' laptops (1280 x 720 and 1366 x 768) and on full HD, the main window
// maximised on each.
class TestSmokeEveryPageRig : public QObject
{
    Q_OBJECT

    // the fixtures' search and their steps come on top of the whole walk; a sanitized
    // program on a loaded two-core machine takes minutes for it
    static constexpr int RunDeadlineMs = 900000;
    static constexpr int Fixtures = SmokeWalkRig::Fixtures;
    static constexpr int StandAloneFixtures = SmokeWalkRig::StandAloneFixtures;

    // One walk per screen, each in a folder of its own ("smoke-walk-rig-<size>").
    struct Walk
    {
        QSize screen;
        std::unique_ptr<SmokeWalkRun> run;
        bool finished = false;
    };
    std::vector<Walk> m_walks;
    SmokeWalkRig m_rig;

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
            QVERIFY(SmokeWalkRig::prepareWalk(run));
            m_walks.push_back(std::move(walk));
        }

        if (!m_rig.create())
            QSKIP(qPrintable(m_rig.error()));
        // one walk after the other, against the same rig
        QVERIFY2(m_rig.walkWith([this] {
                     for (Walk &walk : m_walks)
                         walk.finished = walk.run->run(SmokeWalkRig::WalkFile, RunDeadlineMs);
                 }),
                 qPrintable(m_rig.error()));
        for (const Walk &walk : m_walks)
            QVERIFY2(walk.finished, qPrintable(walk.run->error() + QLatin1Char('\n') + walk.run->output()));
    }

    void cleanupTestCase() { m_rig.stop(); }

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
                                 "stand-alone rig: back to the selection", "stand-alone rig: show loading with the show's fixtures",
                                 "stand-alone rig: show loading: back to the selection"})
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
