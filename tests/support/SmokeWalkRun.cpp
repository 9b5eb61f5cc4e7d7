/*
 * Starts the program in a throwaway environment with a QML walk as its main window, then keeps
 * what it printed and logged so that tests can search it. prepare() has to come first: it fills
 * the temporary root with settings, a template, a show and a screen description, and it empties
 * the walk folder, so files put there earlier would be lost. run() points the child process at
 * that root through environment variables and fills m_output and m_log. The query methods filter
 * those two strings, so before a run they find nothing.
 */
#include "SmokeWalkRun.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <signal.h>
#include <unistd.h>

#include "standalone/StandAlone_ShowFile.h"
#include "templates/SettingsTemplateFile.h"
#include "utility/Utils.h"

// Constructing the object also creates m_root, which Qt deletes again with the object: the private
// data lasts as long as the object does, while the walk folder stays behind.
SmokeWalkRun::SmokeWalkRun(const QString &binary, const QString &walkFolder, QSize screen)
    : m_binary(binary), m_walkFolder(walkFolder), m_screen(screen)
{
}

// Shared by run(), which hands the path to the program, and logText(), which looks for the logs
// below it; the two must agree or the log reads as empty.
QString SmokeWalkRun::programData() const
{
    return m_root.filePath(QStringLiteral("ProgramData"));
}

// Stops at the first step that fails and leaves the reason in m_error. The inner blocks matter for
// QSettings and QFile: their destructors write the data out, so the files are complete before
// run() starts the program.
bool SmokeWalkRun::prepare()
{
    if (!m_root.isValid() || !QFileInfo::exists(m_binary)) {
        m_error = QStringLiteral("no temporary folder or no program at ") + m_binary;
        return false;
    }
    for (const char *dir : {"ProgramData", "tmp", "config", "home"})
        if (!QDir(m_root.path()).mkpath(QLatin1String(dir))) {
            m_error = QStringLiteral("cannot make ") + QLatin1String(dir);
            return false;
        }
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
        // A stored template for the walk's template editor (`walkTemplate` in the walk):
        // label, mode, address and universe supported, two of them ticked, in the
        // documents folder of the program's home.
        const QString documents = m_root.filePath(QStringLiteral("home/Documents/Orbanis"));
        const QString maker = QStringLiteral("Walk Maker"), model = QStringLiteral("Walk Model");
        QJsonObject stored = SettingsTemplateFile::defaultTemplate(maker, model, {"8200", "e000", "309"}, 0, false);
        // The call stands before "&& ticked" in both loops, so each row is still handled after an
        // earlier failure and one false result survives to the check below.
        bool ticked = QDir().mkpath(documents);
        for (const char *row : {"Fixture Label", "DMX Universe"})
            ticked = SettingsTemplateFile::setAttribute(stored, "Patch", row, "Apply", "true") && ticked;
        for (const char *row : {"Fixture Label", "DMX Mode", "DMX Start Address", "DMX Universe"})
            ticked = stored["Patch"].toObject()[row].toObject()["Support"].toBool() && ticked;
        if (!ticked || !SettingsTemplateFile::write(documents + QLatin1Char('/')
                                                        + SettingsTemplateFile::storedFileName(maker, model, QStringLiteral("Walk")),
                                                    stored)) {
            m_error = QStringLiteral("the walk's template was not stored");
            return false;
        }
    }
    {
        // A stored show for the walk's show loading: two fixtures of the model the rig's
        // stand-alone fixtures report, with fixture IDs none of them has, so the show
        // is linked by hand and the show loading lists both.
        const QString shows = m_root.filePath(QStringLiteral("home/Documents/Orbanis/Stand Alone Shows"));
        QList<StandAlone_ShowFile::Fixture> fixtures;
        // IDs 901 and 902 also give the labels "Walk show 901" and "Walk show 902", which tell the
        // two otherwise equal fixtures apart.
        for (quint16 id : {quint16(901), quint16(902)}) {
            StandAlone_ShowFile::Fixture fixture;
            fixture.fixtureId = id;
            fixture.deviceModelId = 0x0150;
            fixture.label = QStringLiteral("Walk show %1").arg(id);
            fixture.mode = 1;
            fixture.channelCount = 1;
            // A single value, to match the channel count of 1 and the single scene passed to
            // build().
            fixture.sceneValues = {{QStringLiteral("128")}};
            fixtures << fixture;
        }
        StandAlone_Scenes scene;
        scene.duration = 20;
        const QByteArray image = StandAlone_ShowFile::build(QStringLiteral("Walk Show"), {scene}, fixtures);
        // The conditions run in order: an empty image is refused before any folder is made, and
        // the folder must exist before the write. Any result other than Written counts as failure.
        if (image.isEmpty() || !QDir().mkpath(shows)
            || StandAlone_ShowFile::write(shows + QStringLiteral("/Walk Show.StandAloneShow"), image, true)
                   != StandAlone_ShowFile::Written) {
            m_error = QStringLiteral("the walk's show was not stored");
            return false;
        }
    }
    {
        // A screen at 96 dpi, full HD unless told (the size technicians' laptops have);
        // the walk maximises the main window on it as the program does.
        QFile screens(m_root.filePath(QStringLiteral("offscreen.json")));
        // run() names this same file in QT_QPA_PLATFORM, so the offscreen platform takes its
        // screen size from here.
        if (!screens.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the screen");
            return false;
        }
        screens.write(QStringLiteral(R"({"screens": [{"name": "walk", "x": 0, "y": 0, "width": %1, "height": %2,
                          "logicalDpi": 96, "logicalBpi": 96, "dpr": 1}]})")
                          .arg(m_screen.width())
                          .arg(m_screen.height())
                          .toUtf8());
    }
    // Deletes everything below the walk folder, pictures of the last run included, so the path
    // must be a folder used for nothing else. The mkpath() below makes the folder and its
    // "pictures" child in one call.
    QDir(m_walkFolder).removeRecursively();
    if (!QDir().mkpath(m_walkFolder + QStringLiteral("/pictures"))) {
        m_error = QStringLiteral("cannot make ") + m_walkFolder;
        return false;
    }
    return true;
}

void SmokeWalkRun::storeProgramSetting(const QString &key, const QString &value)
{
    // The QSettings object is a temporary: it is destroyed at the end of this statement, which
    // writes the value to disk before a later run() can read it.
    QSettings(m_root.filePath(QStringLiteral("config/pellam/orbanis.conf")), QSettings::IniFormat).setValue(key, value);
}

bool SmokeWalkRun::copyIntoWalk(const char *sourcePath, const QString &name)
{
    const QString source = QStringLiteral(ORBANIS_SOURCE_DIR "/") + QLatin1String(sourcePath);
    // QFile::copy() refuses to overwrite, so an older copy has to go first. When there is none,
    // remove() just returns false, which does no harm.
    QFile::remove(m_walkFolder + QLatin1Char('/') + name);
    return QFile::copy(source, m_walkFolder + QLatin1Char('/') + name);
}

bool SmokeWalkRun::writeIntoWalk(const QString &name, const QByteArray &text)
{
    QFile file(m_walkFolder + QLatin1Char('/') + name);
    // write() returns the number of bytes taken or -1, so a short write also gives false. Empty
    // text succeeds and leaves an empty file, as 0 equals 0.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The result says only that the program ended in time. A crash or a non-zero exit code still
// returns true, so callers need exitStatus() and exitCode() as well.
bool SmokeWalkRun::run(const QString &mainQml, int deadlineMs)
{
    QProcess program;
    // Starts from the caller's environment, so what is not replaced below, such as PATH, reaches
    // the program unchanged.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ProgramData"), programData());
    env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
    // the single-instance keys live in the temporary folder
    env.insert(QStringLiteral("TMPDIR"), m_root.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + m_root.filePath(QStringLiteral("offscreen.json")));
    env.insert(QStringLiteral("ORBANIS_MAIN_QML"), m_walkFolder + QLatin1Char('/') + mainQml);
    // Inherited logging rules could silence the "qml" category, and walkLines() and qmlProblems()
    // would then miss their lines.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    program.setProcessEnvironment(env);
    // Standard error joins standard output, so the one readAll() below gets both.
    program.setProcessChannelMode(QProcess::MergedChannels);
    // setsid() makes the child the leader of a new process group whose number is its own process
    // ID. The kill below relies on this: a negative ID signals the whole group, helper processes
    // included, and not the test itself.
    program.setChildProcessModifier([] { ::setsid(); });
    program.start(m_binary, {});
    if (!program.waitForStarted(10000)) {
        m_error = QStringLiteral("the program did not start: ") + program.errorString();
        return false;
    }
    const bool finished = program.waitForFinished(deadlineMs);
    if (!finished) {
        ::kill(-pid_t(program.processId()), SIGKILL);
        // Waits again after the kill so that the process is reaped and its last output and exit
        // status can be read.
        program.waitForFinished(10000);
        m_error = QStringLiteral("the program did not end within the walk's deadline");
    }
    // Reached after a timeout too: what a hung walk printed before the kill is kept and saved like
    // that of a finished one.
    m_output = QString::fromLocal8Bit(program.readAll());
    m_log = logText();
    m_exitStatus = program.exitStatus();
    m_exitCode = program.exitCode();
    // Saving is for a human reader only; a file that cannot be opened is skipped and does not
    // change the result.
    for (const auto &[name, text] : {std::pair{"/output.txt", &m_output}, std::pair{"/log.txt", &m_log}}) {
        QFile saved(m_walkFolder + QLatin1String(name));
        if (saved.open(QIODevice::WriteOnly))
            saved.write(text->toUtf8());
    }
    return finished;
}

// Joins the log files in name order. A missing folder lists no files, so a program that never
// logged gives an empty string, not an error.
QString SmokeWalkRun::logText() const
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

// Matches the start of the line only: kind "OK" finds "qml: SMOKE OK ...", and an empty kind finds
// all SMOKE lines. "qml: " is what Qt's default message format puts before console output of QML
// code.
QStringList SmokeWalkRun::walkLines(const QString &kind) const
{
    QStringList lines;
    const QString prefix = QStringLiteral("qml: SMOKE ") + kind;
    for (const QString &line : m_output.split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            lines << line;
    return lines;
}

// The pattern is case-sensitive and may match anywhere in a line. A line that fits several
// alternatives is listed once.
QStringList SmokeWalkRun::linesMatching(const QString &pattern) const
{
    const QRegularExpression problem(pattern);
    QStringList found;
    for (const QString &line : m_output.split(QLatin1Char('\n')))
        if (problem.match(line).hasMatch())
            found << line;
    return found;
}

QStringList SmokeWalkRun::qmlProblems() const
{
    // The file alternative needs a dot, an extension and a line number, as in "Main.qml:12", so
    // the "qml: SMOKE" prefix of the walk's own lines does not match by itself.
    return linesMatching(QStringLiteral("TypeError|ReferenceError|Unable to assign|[Bb]inding loop|\\.(qml|js|mjs):\\d+|"
                                        "QQmlComponent|QML [A-Za-z]+:|name clash"));
}

QStringList SmokeWalkRun::layoutProblems() const
{
    return linesMatching(QStringLiteral("forceLayout\\(\\)|Cannot do an immediate re-layout|QQuickItem::stackBefore|"
                                        "Detected anchors on an item that is managed by a layout"));
}

// Searches m_log, not the console output, and returns the texts found rather than the log lines: a
// complaint logged ten times appears once.
QStringList SmokeWalkRun::frameComplaints() const
{
    QStringList found;
    for (const char *text : {"Page could not be loaded", "Popup not available"})
        if (m_log.contains(QLatin1String(text)))
            found << QLatin1String(text);
    return found;
}
