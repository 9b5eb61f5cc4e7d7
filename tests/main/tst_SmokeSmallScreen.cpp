#include <QtTest>

#include "SmokeWalkRun.h"

// The every-page walk of tst_SmokeEveryPage again, on the small screen of a
// technician's netbook (1024 x 600 at 96 dpi), the main window maximised on it as
// the program shows it: every page, menu entry, popup and dialog of the frame is
// still reachable, no popup reaches past the page area (its header, close button or
// buttons would be out of reach), no text of the frame and no icon anywhere is cut,
// and the walk provokes no QML warning.
class TestSmokeSmallScreen : public QObject
{
    Q_OBJECT

    // as the full-HD walk: over four minutes on two loaded cores
    static constexpr int RunDeadlineMs = 600000;

    SmokeWalkRun m_run{QStringLiteral(ORBANIS_BINARY_DIR "/app/orbanis"), QStringLiteral(ORBANIS_BINARY_DIR "/smoke-walk-small"),
                       QSize(1024, 600)};
    QString m_output;
    bool m_finished = false;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_run.prepare(), qPrintable(m_run.error()));
        QVERIFY(m_run.copyIntoWalk("tests/main/qml/smoke_every_page.qml", QStringLiteral("smoke_every_page.qml")));
        m_finished = m_run.run(QStringLiteral("smoke_every_page.qml"), RunDeadlineMs);
        m_output = m_run.output();
        QVERIFY2(m_finished, qPrintable(m_run.error() + QLatin1Char('\n') + m_output));
    }

    void walkEndsAndTheProgramWithIt()
    {
        QVERIFY2(m_run.exitStatus() == QProcess::NormalExit && m_run.exitCode() == 0, qPrintable(m_output));
        QCOMPARE(m_run.walkLines(QStringLiteral("FAIL")), QStringList());
        QCOMPARE(m_run.walkLines(QStringLiteral("DONE")), QStringList{QStringLiteral("qml: SMOKE DONE 0 failed")});
    }

    void noQmlWarningOrError()
    {
        const QStringList found = m_run.qmlProblems() + m_run.layoutProblems();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The frame (title bar, menu bar, footer, popups, dialogs) reads as it should. What
    // the walk finds inside a page's own content is printed for the page's owner, and
    // checked on the full-HD screen by tst_SmokeEveryPage.
    void frameScreensReadable()
    {
        QStringList frame, pages;
        for (const QString &line : m_run.walkLines(QStringLiteral("SCREEN")))
            (line.contains(QStringLiteral("/pageLoader_")) ? pages : frame) << line;
        if (!pages.isEmpty())
            qInfo().noquote() << "inside the pages at 1024 x 600:\n" + pages.join(QLatin1Char('\n'));
        QVERIFY2(frame.isEmpty(), qPrintable(frame.join(QLatin1Char('\n'))));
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
