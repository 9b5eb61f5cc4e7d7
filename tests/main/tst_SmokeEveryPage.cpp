#include <QtTest>

#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <signal.h>
#include <unistd.h>

#include "templates/SettingsTemplateFile.h"
#include "utility/Utils.h"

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

    QTemporaryDir m_root;
    QString m_output;
    QString m_log;
    int m_exitCode = -1;
    QProcess::ExitStatus m_exitStatus = QProcess::CrashExit;

    static QString binary() { return QStringLiteral(ORBANIS_BINARY_DIR "/app/orbanis"); }
    static QString source(const char *path) { return QStringLiteral(ORBANIS_SOURCE_DIR "/") + QLatin1String(path); }
    QString programData() const { return m_root.filePath(QStringLiteral("ProgramData")); }

    QString logText() const
    {
        QDir logs(programData() + QStringLiteral("/Tovrek/Orbanis/RQLogger/Logs"));
        QString text;
        for (const QFileInfo &file : logs.entryInfoList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile f(file.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    QStringList walkLines(const QString &kind) const
    {
        QStringList lines;
        const QString prefix = QStringLiteral("qml: SMOKE ") + kind;
        for (const QString &line : m_output.split(QLatin1Char('\n')))
            if (line.startsWith(prefix))
                lines << line;
        return lines;
    }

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
        QVERIFY(m_root.isValid());
        QVERIFY(QFileInfo::exists(binary()));
        for (const char *dir : {"ProgramData", "tmp", "config", "home"})
            QVERIFY(QDir(m_root.path()).mkpath(QLatin1String(dir)));
        {
            // Both sync modes chosen: the main window follows the splash at once.
            QSettings settings(m_root.filePath(QStringLiteral("config/Pellam/Kordane.conf")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("firmwarefiles_SyncMode"), QStringLiteral("Manual Download Only"));
            settings.setValue(QStringLiteral("partsfinderfiles_SyncMode"), QStringLiteral("Manual Download Only"));
            settings.setValue(QStringLiteral("Logging/LogLevel"), QStringLiteral("Debug"));
            // the walk signs in through the login page with a pair of its own
            settings.setValue(QStringLiteral("Admin/HighCredential"),
                              Utils::makeAdminCredential(QStringLiteral("smoke-admin"), QStringLiteral("smoke-walk-pass")));
        }

        {
            // A stored template for the walk's template editor (`walkTemplate` in the
            // walk): label, mode, address and universe supported, two of them ticked,
            // in the documents folder of the program's home.
            const QString documents = m_root.filePath(QStringLiteral("home/Documents/Orbanis"));
            QVERIFY(QDir().mkpath(documents));
            const QString maker = QStringLiteral("Walk Maker"), model = QStringLiteral("Walk Model");
            QJsonObject stored = SettingsTemplateFile::defaultTemplate(maker, model, {"8200", "e000", "309"}, 0, false);
            for (const char *ticked : {"Fixture Label", "DMX Universe"})
                QVERIFY(SettingsTemplateFile::setAttribute(stored, "Patch", ticked, "Apply", "true"));
            for (const char *row : {"Fixture Label", "DMX Mode", "DMX Start Address", "DMX Universe"})
                QVERIFY2(stored["Patch"].toObject()[row].toObject()["Support"].toBool(), row);
            QVERIFY(SettingsTemplateFile::write(
                documents + QLatin1Char('/') + SettingsTemplateFile::storedFileName(maker, model, QStringLiteral("Walk")),
                stored));
        }

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ProgramData"), programData());
        env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        // the single-instance keys live in the temporary folder
        env.insert(QStringLiteral("TMPDIR"), m_root.filePath(QStringLiteral("tmp")));
        // A full-HD screen at 96 dpi, the size technicians' laptops have; the walk maximises
        // the main window on it as the program does.
        {
            QFile screens(m_root.filePath(QStringLiteral("offscreen.json")));
            QVERIFY(screens.open(QIODevice::WriteOnly));
            screens.write(R"({"screens": [{"name": "walk", "x": 0, "y": 0, "width": 1920, "height": 1080,
                              "logicalDpi": 96, "logicalBpi": 96, "dpr": 1}]})");
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + m_root.filePath(QStringLiteral("offscreen.json")));
        // The walk runs from a copy in the build folder and saves its pictures beside it,
        // in "smoke-walk/pictures", for a person to look at.
        const QString walkFolder = QStringLiteral(ORBANIS_BINARY_DIR "/smoke-walk");
        QDir(walkFolder).removeRecursively();
        QVERIFY(QDir().mkpath(walkFolder + QStringLiteral("/pictures")));
        QVERIFY(QFile::copy(source("tests/main/qml/smoke_every_page.qml"), walkFolder + QStringLiteral("/smoke_every_page.qml")));
        env.insert(QStringLiteral("ORBANIS_MAIN_QML"), walkFolder + QStringLiteral("/smoke_every_page.qml"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setChildProcessModifier([] { ::setsid(); });
        program.start(binary(), {});
        QVERIFY(program.waitForStarted(10000));
        auto stop = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                ::kill(-pid_t(program.processId()), SIGKILL);
                program.waitForFinished(10000);
            }
        });
        const bool finished = program.waitForFinished(RunDeadlineMs);
        m_output = QString::fromLocal8Bit(program.readAll());
        m_log = logText();
        // The whole output beside the pictures, for a person reading what the walk saw.
        QFile saved(QStringLiteral(ORBANIS_BINARY_DIR "/smoke-walk/output.txt"));
        if (saved.open(QIODevice::WriteOnly))
            saved.write(m_output.toUtf8());
        QVERIFY2(finished, qPrintable(m_output));
        m_exitStatus = program.exitStatus();
        m_exitCode = program.exitCode();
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
        static const QRegularExpression problem(QStringLiteral(
            "TypeError|ReferenceError|Unable to assign|[Bb]inding loop|\\.(qml|js|mjs):\\d+|QQmlComponent|"
            "QML [A-Za-z]+:|name clash"));
        QStringList found;
        for (const QString &line : m_output.split(QLatin1Char('\n')))
            if (problem.match(line).hasMatch())
                found << line;
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // the frame's own complaints go to the log file
        for (const char *text : {"Page could not be loaded", "Popup not available"})
            QVERIFY2(!m_log.contains(QLatin1String(text)), text);
    }

    // Every page and popup the walk showed, in both themes, reads as it should: no
    // control's text cut or wider than the control, every text at a contrast of 4.5:1
    // against what lies behind it; a picture of each was saved.
    void screensReadable()
    {
        const QStringList found = walkLines(QStringLiteral("SCREEN"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(walkLines(QStringLiteral("THEME")).size(), 2);
        const QStringList pictures = QDir(QStringLiteral(ORBANIS_BINARY_DIR "/smoke-walk/pictures"))
                                         .entryList({QStringLiteral("*.png")}, QDir::Files);
        QVERIFY2(pictures.size() >= walkLines(QStringLiteral("OK")).size() / 2, qPrintable(pictures.join(' ')));
    }

    // Nothing Qt prints about layouts done at the wrong moment.
    void noLayoutWarnings()
    {
        static const QRegularExpression problem(
            QStringLiteral("forceLayout\\(\\)|Cannot do an immediate re-layout|QQuickItem::stackBefore|"
                           "Detected anchors on an item that is managed by a layout"));
        QStringList found;
        for (const QString &line : m_output.split(QLatin1Char('\n')))
            if (problem.match(line).hasMatch())
                found << line;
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

    // Closing the main window ended the RDM work once, before the program ended.
    void closingEndsTheRdmWorkOnce()
    {
        QCOMPARE(m_log.count(QStringLiteral("RDM_Configuration::forceKillApp()")), 1);
    }
};

QTEST_GUILESS_MAIN(TestSmokeEveryPage)
#include "tst_SmokeEveryPage.moc"
