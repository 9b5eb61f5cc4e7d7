/*
 * Runs the built program as a child process and judges it from outside, by its exit code, its
 * standard error and the log files it leaves. init() empties the private folders and writes a
 * settings file before each test, prepare() points a process at those folders and picks its main
 * QML, and logText() reads back what was logged. Processes prepared within one test share the same
 * folders, so a second instance meets the single-instance keys of the first and the log text
 * covers them together.
 */
#include <QtTest>

#include <QProcess>

#include <signal.h>

// Starts the real program offscreen, with stand-in QML, private data, settings and
// temporary folders (the single-instance keys live in the temporary folder).
class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    static QString binary() { return QStringLiteral(ORBANIS_BINARY_DIR "/app/orbanis"); }
    static QString qml(const char *name)
    {
        return QStringLiteral(ORBANIS_SOURCE_DIR "/tests/main/qml/") + QLatin1String(name);
    }

    QString programData() const { return m_root.path() + QStringLiteral("/ProgramData"); }

    // Joins the .log files in name order. A missing folder or a file that cannot be opened adds
    // nothing, so the tests can poll this while the program is still starting.
    QString logText() const
    {
        QDir logs(programData() + QStringLiteral("/Tovrek/Orbanis/RQLogger/Logs"));
        QString text;
        for (const QFileInfo &file : logs.entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
            QFile f(file.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    // Only sets the process up; the caller starts it afterwards, because QProcess takes over the
    // environment and the program path at start(). The system environment is the base, so the
    // child keeps whatever else it needs to run.
    void prepare(QProcess &process, const char *mainQml)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ProgramData"), programData());
        env.insert(QStringLiteral("TMPDIR"), m_root.path() + QStringLiteral("/tmp"));
        // QSettings looks for the user's settings below this folder, which makes the program read
        // the Kordane.conf written by init() and not the one of the user running the tests.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ORBANIS_MAIN_QML"), qml(mainQml));
        env.insert(QStringLiteral("ORBANIS_SPLASH_QML"), qml("splashscreen.qml"));
        process.setProcessEnvironment(env);
        process.setProgram(binary());
    }

    // Reading empties the channel, so a caller that needs the text more than once has to keep the
    // returned string.
    static QString stderrOf(QProcess &process) { return QString::fromUtf8(process.readAllStandardError()); }

private slots:
    // A failure here stops the whole run, so a program that was not built shows up once and not as
    // a timeout in each test.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QFileInfo::exists(binary()));
    }

    // Runs before each test function. Emptying the folders matters to the checks that count log
    // lines or look for missing ones: text of an earlier test would spoil them. The settings
    // object goes out of scope at the end, which writes the file before a test starts the program.
    void init()
    {
        for (const char *dir : {"ProgramData", "tmp", "config"}) {
            QDir(m_root.path() + QLatin1Char('/') + QLatin1String(dir)).removeRecursively();
            QVERIFY(QDir().mkpath(m_root.path() + QLatin1Char('/') + QLatin1String(dir)));
        }
        // Both sync modes chosen: the main window loads at once, no first-start dialog.
        QSettings settings(m_root.path() + QStringLiteral("/config/Pellam/Kordane.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("firmwarefiles_SyncMode"), QStringLiteral("Manual Download Only"));
        settings.setValue(QStringLiteral("partsfinderfiles_SyncMode"), QStringLiteral("Manual Download Only"));
        // The start lines are Info lines: log at Debug so they reach the file.
        settings.setValue(QStringLiteral("Logging/LogLevel"), QStringLiteral("Debug"));
    }

    void closingTheLastWindowEndsWithZero()
    {
        QProcess program;
        prepare(program, "main_autoclose.qml");
        program.start();
        QVERIFY(program.waitForFinished(60000));
        const QString err = stderrOf(program);
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Application is closing (last window closed).")), qPrintable(err));

        const QString log = logText();
        // Starts at -1 so that the first search begins at position 0. Each hit then becomes the
        // lower bound: with a line found at 40, the next search begins at 41. A line that is
        // absent or stands only earlier gives -1, which is never greater than the bound, so one
        // comparison covers both cases.
        int at = -1;
        for (const char *line : {"DPI : ", "devicePixelRatio : ", "geometry : ", "APP Linked With Production Cloud",
                                 "Is App running in admin mode :", "Log Level changed to Off"}) {
            const int next = log.indexOf(QLatin1String(line), at + 1);
            QVERIFY2(next > at, qPrintable(QStringLiteral("missing or out of order: ") + QLatin1String(line) + "\n" + log));
            at = next;
        }
        QVERIFY(!log.contains(QStringLiteral("Showing the first-start cloud sync settings")));
        // init() left the data folder empty, so this folder can only come from the program's
        // start.
        QVERIFY(QFileInfo(programData() + QStringLiteral("/Tovrek/Orbanis/Tovrek_GDTFs/Share")).isDir());
        QSettings settings(m_root.path() + QStringLiteral("/config/Pellam/Kordane.conf"), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Data/LastCloudSync")).toString(), QStringLiteral("No Sync Data"));
    }

    // Without a chosen sync mode the first-start window comes first and the main
    // window (which would close itself at once) waits for the choice.
    void firstStartAsksForTheSyncModesFirst()
    {
        {
            // The inner block ends the settings object before the program starts; its destructor
            // writes the removal to the file the child reads. The firmware mode stays chosen, so
            // one missing mode is enough to bring up the first-start window.
            QSettings settings(m_root.path() + QStringLiteral("/config/Pellam/Kordane.conf"), QSettings::IniFormat);
            settings.remove(QStringLiteral("partsfinderfiles_SyncMode"));
        }
        QProcess program;
        prepare(program, "main_autoclose.qml");
        program.start();
        QVERIFY(program.waitForStarted(10000));
        // Nobody answers the first-start window, so the program would not end by itself. The guard
        // also runs when a failed check returns early.
        auto stop = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(10000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Showing the first-start cloud sync settings")), 60000);
        // Here a timeout is the pass: had the main window been loaded, it would have closed itself
        // and ended the program within the three seconds.
        QVERIFY2(!program.waitForFinished(3000), qPrintable(stderrOf(program)));
        QVERIFY(!logText().contains(QStringLiteral("First-start cloud sync settings closed")));
    }

    // A main QML that cannot be loaded must end the program by itself, with an error code and a
    // log line, and not leave it running without a window.
    void brokenMainWindowEndsWithMinusOne()
    {
        QProcess program;
        prepare(program, "broken.qml");
        program.start();
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // -1 from the event loop reaches the parent as 255.
        QCOMPARE(program.exitCode(), 255);
        QVERIFY(logText().contains(QStringLiteral("Failed to load QML root object.")));
    }

    // Three processes use the same private folders in turn: the first holds the guard, the second
    // must step aside, and after the first is killed the third must start normally.
    void secondInstanceEndsAtOnceAndAKilledHolderDoesNotLockOut()
    {
        QProcess first;
        prepare(first, "main.qml");
        first.start();
        QVERIFY(first.waitForStarted(10000));
        // The test kills the first instance itself further down, so the guard acts only when an
        // earlier check has failed.
        auto killFirst = qScopeGuard([&] {
            if (first.state() != QProcess::NotRunning) {
                first.kill();
                first.waitForFinished(10000);
            }
        });
        // The first instance holds the guard once it has logged its start lines.
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Is App running in admin mode :")), 60000);

        QProcess second;
        prepare(second, "main_autoclose.qml");
        second.start();
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // An exit code of 0 alone would not tell stepping aside from a full run. This QML closes
        // its window at once, so a second instance that got that far would have printed the
        // closing line.
        QVERIFY(!stderrOf(second).contains(QStringLiteral("Application is closing")));
        QCOMPARE(first.state(), QProcess::Running);
        // The second start logged nothing.
        QCOMPARE(logText().count(QStringLiteral("APP Linked With Production Cloud")), 1);

        ::kill(pid_t(first.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the first instance gets no chance to give up its keys.
        // QProcess reports such an end as CrashExit.
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);

        QProcess third;
        prepare(third, "main_autoclose.qml");
        third.start();
        QVERIFY(third.waitForFinished(60000));
        const QString err = stderrOf(third);
        QVERIFY2(third.exitCode() == 0, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Application is closing (last window closed).")), qPrintable(err));
    }
};

// The test itself needs no GUI application, since the windows belong to the child processes.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_Startup.moc"
