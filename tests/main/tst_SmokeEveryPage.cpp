#include <QtTest>

#include <QRegularExpression>

#include "SmokeWalkRun.h"

// The real program, offscreen, with its real QML and its real context objects, in
// private data, settings and temporary folders with both sync modes stored: the
// walker (tests/main/qml/smoke_every_page.qml, loaded in place of the main window,
// which it then builds from the program's resources) visits every page, chooses
// every enabled menu entry on each and opens every popup of the frame, then closes
// the main window. Any QML warning or error on the way fails the test: a TypeError
// or ReferenceError, an assignment QML refused, a binding loop, any line a QML or
// script file reports against one of its lines, an enum key registered for QML twice.
class TestSmokeEveryPage : public QObject
{
    Q_OBJECT

    // A generous deadline: on two loaded cores the walk has taken over four minutes.
    static constexpr int RunDeadlineMs = 600000;

    // The walk runs from a copy in the build folder and saves its pictures beside it,
    // in "smoke-walk/pictures", for a person to look at.
    SmokeWalkRun m_run{QStringLiteral(ORBANIS_BINARY_DIR "/app/orbanis"), QStringLiteral(ORBANIS_BINARY_DIR "/smoke-walk")};
    QString m_output;
    QString m_log;
    int m_exitCode = -1;
    QProcess::ExitStatus m_exitStatus = QProcess::CrashExit;

    static QString source(const char *path) { return QStringLiteral(ORBANIS_SOURCE_DIR "/") + QLatin1String(path); }
    QStringList walkLines(const QString &kind) const { return m_run.walkLines(kind); }

    static QStringList qmlFilesIn(const char *folder)
    {
        QStringList files;
        for (const QString &name : QDir(source("qml/") + QLatin1String(folder))
                                       .entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name))
            files << QLatin1String(folder) + QLatin1Char('/') + name;
        return files;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_run.prepare(), qPrintable(m_run.error()));
        QVERIFY(m_run.copyIntoWalk("tests/main/qml/smoke_every_page.qml", QStringLiteral("smoke_every_page.qml")));
        const bool finished = m_run.run(QStringLiteral("smoke_every_page.qml"), RunDeadlineMs);
        m_output = m_run.output();
        m_log = m_run.log();
        QVERIFY2(finished, qPrintable(m_run.error() + QLatin1Char('\n') + m_output));
        m_exitStatus = m_run.exitStatus();
        m_exitCode = m_run.exitCode();
    }

    void walkEndsAndTheProgramWithIt()
    {
        QVERIFY2(m_exitStatus == QProcess::NormalExit && m_exitCode == 0, qPrintable(m_output));
        QCOMPARE(walkLines(QStringLiteral("FAIL")), QStringList());
        QCOMPARE(walkLines(QStringLiteral("DONE")), QStringList{QStringLiteral("qml: SMOKE DONE 0 failed")});
        QVERIFY2(m_output.contains(QStringLiteral("Application is closing (last window closed).")), qPrintable(m_output));
    }

    void noQmlWarningOrError()
    {
        const QStringList found = m_run.qmlProblems();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // the frame's own complaints go to the log file
        const QStringList complaints = m_run.frameComplaints();
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(QLatin1Char('\n'))));
    }

    // Every page and popup the walk showed, in both themes, reads as it should: no
    // control's text cut or wider than the control, no icon cut, every text at a contrast
    // of 4.5:1 against what lies behind it; a picture of each was saved.
    void screensReadable()
    {
        const QStringList found = walkLines(QStringLiteral("SCREEN"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(walkLines(QStringLiteral("THEME")).size(), 2);
        const QStringList pictures = QDir(m_run.walkFolder() + QStringLiteral("/pictures"))
                                         .entryList({QStringLiteral("*.png")}, QDir::Files);
        QVERIFY2(pictures.size() >= walkLines(QStringLiteral("OK")).size() / 2, qPrintable(pictures.join(' ')));
    }

    // Nothing Qt prints about layouts done at the wrong moment.
    void noLayoutWarnings()
    {
        const QStringList found = m_run.layoutProblems();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Every page file and every popup of the frame was shown on the way.
    void everyPageAndPopupShown()
    {
        const QString shown = walkLines(QStringLiteral("OK")).join(QLatin1Char('\n'));
        for (const QString &page : qmlFilesIn("Pages"))
            QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("SMOKE OK page \\d+ ") + QRegularExpression::escape(page))),
                     qPrintable(page + QStringLiteral(" was not shown\n") + shown));
        for (const QString &popup : qmlFilesIn("Views/Popups")) {
            // the first-start popup belongs to its own window, before the main window
            if (popup.endsWith(QLatin1String("TovrekCloudSync_IntialLaunchPopup.qml")))
                continue;
            QVERIFY2(shown.contains(QStringLiteral("popup ") + popup),
                     qPrintable(popup + QStringLiteral(" was not opened\n") + shown));
        }
        for (const char *other : {"file dialog", "folder dialog", "title bar menu"})
            QVERIFY2(shown.contains(QLatin1String(other)), other);
    }

    // The firmware page's own steps ran, and the cancelled update left no flag behind
    // (the frame refuses page changes while it is set, so the later pages prove it).
    void firmwarePageStepsRan()
    {
        const QString shown = walkLines(QStringLiteral("OK")).join(QLatin1Char('\n'));
        for (const char *step : {"firmware page: search typed and cleared",
                                 "firmware page: update asks for the cable, cancel ends it"})
            QVERIFY2(shown.contains(QLatin1String(step)), step);
    }

    // On the firmware, parts-finder and fixture-file admin pages a search typed and
    // cleared left the release notes as the visit showed them, in both themes.
    void releaseNotesAfterASearchAsBefore()
    {
        const QStringList shown = walkLines(QStringLiteral("OK"));
        for (const char *page : {"firmware page", "parts finder", "fixture-file admin"}) {
            const QString step = QStringLiteral("qml: SMOKE OK %1: release notes after a search as before it").arg(QLatin1String(page));
            QVERIFY2(shown.count(step) >= 2, qPrintable(step));
        }
    }

    // GDTF page
    void gdtfPageStepRan()
    {
        const QString shown = walkLines(QStringLiteral("OK")).join(QLatin1Char('\n'));
        QVERIFY2(shown.contains(QLatin1String("gdtf page: search typed and cleared")), qPrintable(shown));
    }

    // Stand-alone page
    void standAloneStepRan()
    {
        const QString shown = walkLines(QStringLiteral("OK")).join(QLatin1Char('\n'));
        QVERIFY2(shown.contains(QLatin1String("stand-alone: scene editor shown and left")), qPrintable(shown));
    }

    // The template editor was shown in both themes (its check boxes among the screens
    // checked) and left again.
    void templateEditorStepRan()
    {
        const QString step = QStringLiteral("qml: SMOKE OK fixture configuration: template editor shown and left");
        QCOMPARE(walkLines(QStringLiteral("OK")).count(step), 2);
    }

    // The frame's report dialog for each failure the application objects report (one of
    // them with forty reports added to it, still within the window), the footer's cloud
    // sync states, the connection settings' cable tab and every instruction page were
    // shown, their screens checked like every other.
    void frameReportsAndStatesShown()
    {
        const QString shown = walkLines(QStringLiteral("OK")).join(QLatin1Char('\n'));
        for (const char *step : {"report dialog (snapshot export failed)", "report dialog (download refused)",
                                 "report dialog (identify not taken)", "report dialog (UID conflict)",
                                 "report dialog (cable search trouble)", "report dialog (Art-Net node reports of a night)",
                                 "footer: cloud sync under way", "footer: cloud sync failed", "footer: cloud sync complete",
                                 "connection settings: cable tab", "instructions: page Firmware Update",
                                 "instructions: page PartsFinder"})
            QVERIFY2(shown.contains(QLatin1String(step)), step);
    }

    // Closing the main window ended the RDM work once, before the program ended.
    void closingEndsTheRdmWorkOnce()
    {
        QCOMPARE(m_log.count(QStringLiteral("RDM_Configuration::forceKillApp()")), 1);
    }
};

QTEST_GUILESS_MAIN(TestSmokeEveryPage)
#include "tst_SmokeEveryPage.moc"
