#include <QtTest>

#include "SmokeWalkRig.h"

// The every-page walk of tst_SmokeEveryPage again, on the small screen of a
// technician's netbook (1024 x 600 at 96 dpi), the main window maximised on it as
// the program shows it, with the simulated rig's fixtures in the tables (as
// tst_SmokeEveryPageRig walks with them): every page, menu entry, popup and dialog of
// the frame is still reachable, no popup reaches past the page area (its header, close
// button or buttons would be out of reach), no text of the frame and no icon anywhere
// is cut, the tables' rows read as they should, and the walk provokes no QML warning.
class TestSmokeSmallScreen : public QObject
{
    Q_OBJECT

    // as the full-HD walk with fixtures: minutes on two loaded cores
    static constexpr int RunDeadlineMs = 900000;

    SmokeWalkRun m_run{QStringLiteral(ORBANIS_BINARY_DIR "/app/orbanis"), QStringLiteral(ORBANIS_BINARY_DIR "/smoke-walk-small"),
                       QSize(1024, 600)};
    SmokeWalkRig m_rig;
    QString m_output;
    bool m_finished = false;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_run.prepare(), qPrintable(m_run.error()));
        QVERIFY(SmokeWalkRig::prepareWalk(m_run));
        if (!m_rig.create())
            QSKIP(qPrintable(m_rig.error()));
        QVERIFY2(m_rig.walkWith([this] { m_finished = m_run.run(SmokeWalkRig::WalkFile, RunDeadlineMs); }),
                 qPrintable(m_rig.error()));
        m_output = m_run.output();
        QVERIFY2(m_finished, qPrintable(m_run.error() + QLatin1Char('\n') + m_output));
    }

    void cleanupTestCase() { m_rig.stop(); }

    void walkEndsAndTheProgramWithIt()
    {
        QVERIFY2(m_run.exitStatus() == QProcess::NormalExit && m_run.exitCode() == 0, qPrintable(m_output));
        const QStringList failed = m_run.walkLines(QStringLiteral("FAIL"));
        QVERIFY2(failed.isEmpty(), qPrintable((failed + m_run.walkLines(QStringLiteral("TRACE"))).join(QLatin1Char('\n'))));
        QCOMPARE(m_run.walkLines(QStringLiteral("DONE")), QStringList{QStringLiteral("qml: SMOKE DONE 0 failed")});
    }

    // The tables held the rig's fixtures while the walk looked at them: the RDM page's
    // rows through its tabs, a fixture ticked on the configuration page, the stand-alone
    // selection, scene editor and show loading (its "done" check boxes) with theirs, in
    // both themes.
    void tablesShownWithRows()
    {
        const QStringList shown = m_run.walkLines(QStringLiteral("OK"));
        QVERIFY2(!shown.filter(QStringLiteral("SMOKE OK rig: %1 fixtures found")
                                   .arg(SmokeWalkRig::Fixtures + SmokeWalkRig::StandAloneFixtures))
                      .isEmpty(),
                 qPrintable(shown.join(QLatin1Char('\n'))));
        for (const char *step : {"rdm rig: a fixture's row selected", "rdm rig: tab Service with fixtures",
                                 "fixture configuration rig: a fixture ticked"})
            QVERIFY2(!shown.filter(QLatin1String(step)).isEmpty(), step);
        for (const char *step : {"stand-alone rig: fixtures listed", "stand-alone rig: the fixture's faders",
                                 "stand-alone rig: show loading with the show's fixtures"})
            QVERIFY2(shown.filter(QLatin1String(step)).size() == 2, step);
    }

    void noQmlWarningOrError()
    {
        const QStringList found = m_run.qmlProblems() + m_run.layoutProblems();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The frame (title bar, menu bar, footer, popups, dialogs) and the pages read as they
    // should on the small screen too, in both themes, with the rig's fixtures in the
    // tables: no text cut (a row's text past its cell included), no icon cut, every
    // unticked check box of a row standing out from its cell, the texts outside the
    // tables at their contrast.
    void screensReadable()
    {
        const QStringList found = m_run.walkLines(QStringLiteral("SCREEN"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(m_run.walkLines(QStringLiteral("THEME")).size(), 2);
    }

    // Every icon and picture shown is drawn whole on the small screen, inside the pages
    // too: one cut by its pane, the box that clips it or the window (a pane's header
    // laid out wider than the pane) hides what its button does.
    void iconsWhole()
    {
        const QStringList cut = m_run.walkLines(QStringLiteral("SCREEN")).filter(QStringLiteral(": icon cut off "));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // What a technician comes to a page for reads whole on the small screen: the firmware
    // page's actions, the RDM page's tab titles, which name their columns, and the GDTF
    // page's export button.
    void wholeTexts_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("firmware actions") << QStringLiteral("fwActions");
        QTest::newRow("RDM tab titles") << QStringLiteral("rdmTabBar");
        QTest::newRow("GDTF actions") << QStringLiteral("gdtfActions");
    }

    void wholeTexts()
    {
        QFETCH(QString, box);
        QStringList cut;
        for (const QString &line : m_run.walkLines(QStringLiteral("SCREEN")))
            if (line.contains(box))
                cut << line;
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestSmokeSmallScreen)
#include "tst_SmokeSmallScreen.moc"
