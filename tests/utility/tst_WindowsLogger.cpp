/*
 * Tests the application logger in two ways: inside this process, where the tests share one logger
 * instance, its log file and a read offset into that file, and in child processes, where the same
 * program is started again to observe a fresh start. An environment variable decides in main which
 * role the program plays. A child prints name=value lines, which the parent parses before it reads
 * the log file the child named. The in-process tests depend on running in their declared order,
 * since early ones expect the level that the ones before them left.
 */
#include <QtTest>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>

#include "logger.h"
#include "main/ProgramClose.h"
#include "platform/ApplicationFolder.h"
#include "utility/FolderCompressor.h"
#include "utility/WindowsLogger.h"
#include "IsolatedRun.h"

// Child mode of this same program: one fresh start of the application logger,
// with the settings store and data folders the parent chose.
static const char kChildVariable[] = "ORBANIS_LOGGER_CHILD";
static const char kStoredVariable[] = "ORBANIS_LOGGER_STORED";   // absent: nothing stored
static const char kExportVariable[] = "ORBANIS_LOGGER_EXPORT_TO"; // optional
static const char kRemoveLogsVariable[] = "ORBANIS_LOGGER_REMOVE_LOGS"; // the log folder goes before the export

// Runs the logger once and reports to the parent on standard output. The level is put into the
// settings before the logger instance is fetched, so the start finds it as if an earlier run had
// stored it.
static int runChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Presence is tested, not content: a variable set to an empty string stores an empty level,
    // which is a different case from nothing stored.
    if (qEnvironmentVariableIsSet(kStoredVariable))
        QSettings("Pellam", "Kordane").setValue("Logging/LogLevel", qEnvironmentVariable(kStoredVariable));
    QQmlEngine engine;
    auto logger = WindowsLogger::instance();
    logger->initializeLogging(&engine);
    QTextStream out(stdout);
    out << "level=" << logger->loggerLevel() << "\n"
        << "index=" << logger->currentIndex() << "\n"
        << "file=" << Logger::instance()->backend()->currentLogFilePath() << "\n"
        << "stored=" << QSettings("Pellam", "Kordane").value("Logging/LogLevel", "<none>").toString() << "\n";
    if (qEnvironmentVariableIsSet(kExportVariable)) {
        // Done after initialization, so the logger has already opened its file there and the
        // export is the first step to meet the missing folder.
        if (qEnvironmentVariableIsSet(kRemoveLogsVariable))
            QDir(WindowsLogger::logRoot() + "/Logs").removeRecursively();
        bool ok = false;
        QString reason;
        // Connected before the call because a refused export reports its failure inside exportLogs
        // itself. The reason is fetched in the handler, as it is gone once the report is over.
        QObject::connect(logger.get(), &WindowsLogger::exportLogSuccess, [&ok] { ok = true; });
        QObject::connect(logger.get(), &WindowsLogger::exportLogFailed,
                         [&reason, &logger] { reason = logger->exportFailureReason(); });
        logger->exportLogs(qEnvironmentVariable(kExportVariable));
        // An export that is already over has sent its signal, and a loop entered after that would
        // wait for a quit that never comes. So the loop is entered only while the export still
        // runs.
        if (logger->exportRunning()) {
            QEventLoop outcome;
            QObject::connect(logger.get(), &WindowsLogger::exportLogSuccess, &outcome, &QEventLoop::quit);
            QObject::connect(logger.get(), &WindowsLogger::exportLogFailed, &outcome, &QEventLoop::quit);
            outcome.exec();
        }
        // The reason is read a second time here, so the parent can check that it did not outlive
        // its report.
        out << "export=" << (ok ? "ok" : "failed") << "\n"
            << "reason=" << reason << "\n"
            << "reasonAfter=" << logger->exportFailureReason() << "\n";
    }
    return 0;
}

namespace {
// What the parent learns from one child run. Both members stay empty when the child did not end in
// time.
struct ChildResult
{
    // Keyed by the text before the first '=' of an output line.
    QMap<QString, QString> values;
    QStringList logLines;
};

// Blank lines are dropped, so callers count only lines with content. A file that cannot be opened
// gives the same empty list as an empty one.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Asks 7za for its detailed listing, which has a "Path = " line for the archive itself and one for
// each entry. The archive's own line is told apart by its .zip ending, so an entry with that
// ending would be left out too. From "Path = a.log" the first 7 characters are cut, leaving
// "a.log". A timeout or a non-zero exit code gives an empty list, which fails the callers'
// comparison with one expected name.
QStringList zipListing(const QString &archive)
{
    QProcess list;
    list.start("7za", {"l", "-slt", archive});
    if (!list.waitForFinished(30000) || list.exitCode() != 0)
        return {};
    QStringList paths;
    for (const QString &line : QString::fromLocal8Bit(list.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Path = ") && !line.endsWith(".zip"))
            paths << line.mid(7).trimmed();
    return paths;
}

// Anchored at both ends, so the whole name must fit, as "TovrekLogs__11_22_3333__44_55_66.zip"
// does. Only the digit counts are checked, not whether they form a real date. The static object
// keeps the returned reference valid after the call.
const QRegularExpression &archiveName()
{
    static const QRegularExpression re(R"(^TovrekLogs__\d\d_\d\d_\d{4}__\d\d_\d\d_\d\d\.zip$)");
    return re;
}

// A stand-in archiver in tools/7z/7za (looked up beside the program first) made of
// the given shell lines.
void writeArchiver(const QTemporaryDir &tools, const QByteArray &lines)
{
    QDir().mkpath(tools.filePath("7z"));
    QFile script(tools.filePath("7z/7za"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + lines);
    // Closed before it is run: this flushes the text to the disk, and Linux can refuse to execute
    // a file that is still open for writing.
    script.close();
    // Without the execute permission the script could not be started as a program.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Hidden entries are included so that a leftover working copy shows up whatever its name. A
// missing folder gives an empty list as well.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
} // namespace

// The logger, its timings, the archiver lookup and PATH belong to the whole process, not to one
// test. A test that replaces any of the last three has to put them back, or the exports after it
// run with the wrong tools.
class TestWindowsLogger : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;
    // Set once in initTestCase. newLines reads this file, and a later test checks that the logger
    // still writes to the same path.
    QString m_logFile;
    // Counts the bytes, not characters, that newLines has already handed out.
    qint64 m_readOffset = 0;

    // Returns only what was added since the last call. With 300 bytes read before and 80 appended,
    // it seeks to 300, returns the lines in those 80 and moves the offset to 380. Tests also call
    // it and ignore the result, to skip lines written before the step they measure. If the file
    // cannot be opened, the offset stays where it was.
    QStringList newLines()
    {
        QFile file(m_logFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(m_readOffset);
        const QByteArray bytes = file.readAll();
        m_readOffset += bytes.size();
        return QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
    }

    // Starts this program again as a child and collects its report. The settings and data
    // locations all point below the given folder, so each child starts with its own store and logs
    // when given a new folder. A null "stored" leaves the variable out, while a pointer to an
    // empty string sets it to empty; the child treats the two differently.
    ChildResult runStart(const QString &folder, const QString *stored, const QString &exportTo = QString(),
                         bool removeLogsFirst = false)
    {
        ChildResult result;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, "1");
        env.insert("ProgramData", folder + "/ProgramData");
        env.insert("HOME", folder + "/home");
        env.insert("XDG_CONFIG_HOME", folder + "/config");
        if (stored)
            env.insert(kStoredVariable, *stored);
        if (!exportTo.isEmpty())
            env.insert(kExportVariable, exportTo);
        if (removeLogsFirst)
            env.insert(kRemoveLogsVariable, "1");
        QProcess child;
        child.setProcessEnvironment(env);
        // Keeps messages on the error channel out of the name=value lines parsed below.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        // A child that hangs is killed and waited for, so that it does not outlive the test. The
        // empty result then fails the caller's comparisons.
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished(5000);
            return result;
        }
        // Lines without '=' are ignored. "level=Debug" becomes the key "level" with the value
        // "Debug", and since the value is everything after the first '=', a path that contains '='
        // stays whole.
        for (const QString &line : QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n'))
            if (line.contains('='))
                result.values.insert(line.section('=', 0, 0), line.section('=', 1));
        // Read only after the child has ended, so the file is complete. If the child named no
        // file, the list is empty.
        result.logLines = readLines(result.values.value("file"));
        return result;
    }

private slots:
    void initTestCase()
    {
        auto logger = WindowsLogger::instance();
        // The settings play no part until initializeLogging has run: before that the level is Off,
        // and afterwards the empty store gives Critical.
        QCOMPARE(logger->loggerLevel(), QString("Off"));
        logger->initializeLogging(&m_engine);
        QVERIFY(Logger::instance()->backend());
        m_logFile = Logger::instance()->backend()->currentLogFilePath();
        QCOMPARE(m_logFile, qEnvironmentVariable("ProgramData") + "/Tovrek/Orbanis/RQLogger/Logs/TovrekLog_"
                                + QDate::currentDate().toString("dd_MM_yyyy") + ".log");
        QCOMPARE(WindowsLogger::logRoot(), qEnvironmentVariable("ProgramData") + "/Tovrek/Orbanis/RQLogger");
        // Empty settings store: Critical.
        QCOMPARE(logger->loggerLevel(), QString("Critical"));
        QCOMPARE(logger->currentIndex(), 1);
        QCOMPARE(logger->logLevelsList(), QStringList({"Debug", "Critical", "Off"}));
        // Skips the start lines, so that the next test can demand that nothing new was written.
        newLines();
    }

    // One fresh start per stored value: the three start lines, then exactly
    // one level-change banner.
    void storedLevel_data()
    {
        QTest::addColumn<bool>("isStored");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("level");
        // Position in the list Debug, Critical, Off, counted from 0.
        QTest::addColumn<int>("index");
        QTest::newRow("Debug") << true << "Debug" << "Debug" << 0;
        QTest::newRow("Critical") << true << "Critical" << "Critical" << 1;
        QTest::newRow("Off") << true << "Off" << "Off" << 2;
        // From here on no usable level is stored. Absent, empty, not in the list or spelt in
        // another case all end at Critical, index 1.
        QTest::newRow("nothing stored") << false << QString() << "Critical" << 1;
        QTest::newRow("empty") << true << "" << "Critical" << 1;
        QTest::newRow("Info is not offered") << true << "Info" << "Critical" << 1;
        QTest::newRow("lower case") << true << "debug" << "Critical" << 1;
    }
    void storedLevel()
    {
        QFETCH(bool, isStored);
        QFETCH(QString, stored);
        QFETCH(QString, level);
        QFETCH(int, index);
        QTemporaryDir dir;
        const ChildResult result = runStart(dir.path(), isStored ? &stored : nullptr);
        QCOMPARE(result.values.value("level"), level);
        QCOMPARE(result.values.value("index").toInt(), index);
        // The stored value is read, never rewritten.
        QCOMPARE(result.values.value("stored"), isStored ? stored : QString("<none>"));

        const QStringList &lines = result.logLines;
        // Five lines come from four entries: the first entry breaks after its prefix, so lines[0]
        // holds just the prefix and lines[1] the text without one.
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines[0].endsWith("[TovrekLogger] [info] "), qPrintable(lines[0]));
        QCOMPARE(lines[1], QString("************* TovrekLogger Initilized ******************* "));
        QVERIFY2(lines[2].endsWith("[TovrekLogger] [info] App Build Version : 2.2.2 "), qPrintable(lines[2]));
        QVERIFY2(lines[3].endsWith("[TovrekLogger] [info] Production Build: YES "), qPrintable(lines[3]));
        // The banner is expected as a critical entry in every row, also when the new level is Off.
        QVERIFY2(lines[4].endsWith("[TovrekLogger] [critical] ***********Log Level changed to " + level
                                   + "*********** "),
                 qPrintable(lines[4]));
    }

    void secondInitializationChangesNothing()
    {
        QQmlEngine other;
        // A repeated call, even with a different engine, must write no second set of start lines,
        // switch to no other file and keep the level.
        WindowsLogger::instance()->initializeLogging(&other);
        QCOMPARE(newLines(), QStringList());
        QCOMPARE(Logger::instance()->backend()->currentLogFilePath(), m_logFile);
        QCOMPARE(WindowsLogger::instance()->loggerLevel(), QString("Critical"));
    }

    void setLoggerLevelStores()
    {
        auto logger = WindowsLogger::instance();
        // Same level: nothing in the log, but stored and remembered.
        logger->setLoggerLevel("Critical");
        QCOMPARE(newLines(), QStringList());
        QCOMPARE(QSettings("Pellam", "Kordane").value("Logging/LogLevel").toString(), QString("Critical"));
        QCOMPARE(logger->currentIndex(), 1);

        // A real change, from Critical to Debug, writes exactly one banner line.
        logger->setLoggerLevel("Debug");
        const QStringList lines = newLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith("***********Log Level changed to Debug*********** "));
        QCOMPARE(QSettings("Pellam", "Kordane").value("Logging/LogLevel").toString(), QString("Debug"));
        QCOMPARE(logger->currentIndex(), 0);
        // Reads the index through the meta-object as well, the way QML sees it.
        QCOMPARE(logger->property("currentIndex").toInt(), 0);
        QCOMPARE(logger->loggerLevel(), QString("Debug"));
    }

    // The pages' script, through the registered "Logging" module.
    void qmlScriptGatesByLevel()
    {
        // Uses the same engine that initializeLogging was given.
        QQmlComponent component(&m_engine);
        component.setData(R"(
            import QtQml
            import Logging 1.0
            import "qrc:/RQLogger.js" as Log
            QtObject {
                property int offValue: LogLevel.Off
                function send() {
                    Log.trace("t")
                    Log.debug("a", 1, true)
                    Log.info("info text")
                    Log.critical("c")
                }
            })", QUrl("qrc:/LoggingProbe.qml"));
        // create returns null when an import or the script fails, and the error string then says
        // why. The caller owns the created object, hence the unique_ptr.
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        // The enum value seen by QML is not the list index: Off is 6 here but 2 in the level list.
        QCOMPARE(probe->property("offValue").toInt(), 6);

        WindowsLogger::instance()->setLoggerLevel("Debug");
        // Skips the banner that the level change may have written, so that only the script's own
        // lines are counted.
        newLines();
        QVERIFY(QMetaObject::invokeMethod(probe.get(), "send"));
        QStringList lines = newLines();
        // Four calls give three lines, because trace is dropped even at Debug. Several arguments
        // are joined with spaces: "a", 1, true becomes "a 1 true".
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].endsWith("[TovrekLogger] [debug] qml :a 1 true "), qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith("[TovrekLogger] [info] qml :info text "), qPrintable(lines[1]));
        QVERIFY2(lines[2].endsWith("[TovrekLogger] [critical] qml :c "), qPrintable(lines[2]));

        // At Critical only one of the same four calls gets through. This also leaves the level at
        // Critical for the tests that follow.
        WindowsLogger::instance()->setLoggerLevel("Critical");
        newLines();
        QVERIFY(QMetaObject::invokeMethod(probe.get(), "send"));
        lines = newLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith("[critical] qml :c "), qPrintable(lines[0]));
    }

    void exportWritesOneArchive()
    {
        QTemporaryDir target;
        auto logger = WindowsLogger::instance();
        QSignalSpy success(logger.get(), &WindowsLogger::exportLogSuccess);
        QSignalSpy failed(logger.get(), &WindowsLogger::exportLogFailed);
        logger->exportLogs(target.path());
        // Waits for either signal, so a failure ends the wait at once instead of using up the 120
        // seconds. The two counts below then tell which one came.
        QTRY_COMPARE_WITH_TIMEOUT(success.count() + failed.count(), 1, 120000);
        QCOMPARE(success.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!logger->exportRunning());
        const QStringList entries = QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Hidden entries count too, so exactly one means that no working copy was left beside the
        // archive.
        QCOMPARE(entries.size(), 1);
        QVERIFY2(archiveName().match(entries[0]).hasMatch(), qPrintable(entries[0]));
        QCOMPARE(zipListing(target.filePath(entries[0])), QStringList({QFileInfo(m_logFile).fileName()}));
    }

    void exportFailures_data()
    {
        QTest::addColumn<QByteArray>("archiver"); // empty: the real 7za; else a stand-in's shell lines
        QTest::addColumn<bool>("noArchiver");     // no 7za beside the program nor on the PATH
        QTest::addColumn<bool>("intoFile");       // the chosen folder is a regular file
        QTest::addColumn<QString>("reason");      // how the reason the popup names begins
        const QString unwritten = "The archive could not be written: ";
        QTest::newRow("archiver fails") << QByteArray("exit 2\n") << false << false << unwritten;
        QTest::newRow("archiver missing") << QByteArray() << true << false << unwritten;
        // exec replaces the shell by sleep, so stopping the started process stops the sleep
        // itself. Without it, sleep would be a child of the shell and could go on running.
        QTest::newRow("archiver hangs") << QByteArray("exec sleep 60\n") << false << false << unwritten;
        // The archiver's third argument is the archive it writes: a run that ends
        // half-way must not leave that half in the user's folder.
        QTest::newRow("archiver fails half-way") << QByteArray("printf 'PK\\003\\004' > \"$3\"\nexit 2\n") << false
                                                 << false << unwritten;
        QTest::newRow("archiver hangs half-way") << QByteArray("printf 'PK\\003\\004' > \"$3\"\nexec sleep 60\n")
                                                 << false << false << unwritten;
        QTest::newRow("folder is a file") << QByteArray() << false << true
                                          << "The chosen folder is missing or is not a folder: ";
    }
    void exportFailures()
    {
        QFETCH(QByteArray, archiver);
        QFETCH(bool, noArchiver);
        QFETCH(bool, intoFile);
        QFETCH(QString, reason);
        QTemporaryDir target;
        QTemporaryDir tools;
        auto logger = WindowsLogger::instance();
        // The archiver is looked up beside the program first, then on the PATH.
        ApplicationFolder::setOverride(tools.path());
        // Kept so that PATH can be put back after the export, since the change would affect every
        // later program start in this process.
        const QByteArray path = qgetenv("PATH");
        if (!archiver.isEmpty())
            writeArchiver(tools, archiver);
        // Both lookup places are now the same folder, which is empty in this row, so no 7za can be
        // found.
        if (noArchiver)
            qputenv("PATH", tools.path().toLocal8Bit());
        FolderCompressorTimings timings;
        timings.waitSliceMs = 250;
        timings.waitCount = 2;
        logger->setTimings(timings);
        QString chosen = target.path();
        // The chosen path exists but is an empty regular file; the QFile closes it at the end of
        // this block.
        if (intoFile) {
            chosen = target.filePath("chosen");
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QSignalSpy success(logger.get(), &WindowsLogger::exportLogSuccess);
        QSignalSpy failed(logger.get(), &WindowsLogger::exportLogFailed);
        QString named;
        // The reason has to be copied while the signal is being handled, as it is empty
        // afterwards. The connection ends with the first failure, so the handler is not called
        // again later with references to these local variables.
        connect(logger.get(), &WindowsLogger::exportLogFailed, this,
                [&named, &logger] { named = logger->exportFailureReason(); }, Qt::SingleShotConnection);
        logger->exportLogs(chosen);
        // The archiver is looked up and run on the export's worker.
        QTRY_COMPARE_WITH_TIMEOUT(success.count() + failed.count(), 1, 120000);
        // Everything global is put back before the checks, because a failing check returns from
        // the test at once and would leave the next row with the wrong tools.
        qputenv("PATH", path);
        ApplicationFolder::setOverride(QString());
        logger->setTimings(FolderCompressorTimings());
        QCOMPARE(success.count(), 0);
        QCOMPARE(failed.count(), 1);
        QVERIFY2(named.startsWith(reason), qPrintable(named));
        // The reason ends with the path it is about: the chosen path when that is a file,
        // otherwise the archive that could not be written.
        QVERIFY2(named.endsWith(intoFile ? chosen : ".zip"), qPrintable(named));
        // The reason belongs to that one report.
        QCOMPARE(logger->exportFailureReason(), QString());
        // No copy folder left behind.
        const QStringList left = QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // In the row with a file as the folder, the one entry allowed is the file "chosen" that
        // this test made itself.
        QCOMPARE(left, intoFile ? QStringList({"chosen"}) : QStringList());
    }

    // The archiver packing the logs onto a slow stick takes its time: the window is not
    // held meanwhile. The export runs on its own worker, a second one asked for
    // meanwhile is refused with its reason, and the first one's outcome comes when its
    // archiver ends.
    void exportLeavesTheWindowLive()
    {
        QTemporaryDir target;
        QTemporaryDir tools;
        const QString go = tools.filePath("go");
        // Packs only once the test says so (and gives up after a minute, failing).
        writeArchiver(tools, "i=0\nwhile [ ! -e '" + go.toLocal8Bit() + "' ]; do\n"
                             "  i=$((i+1)); [ $i -gt 1200 ] && exit 3\n  sleep 0.05\ndone\n"
                             "printf 'PK\\005\\006' > \"$3\"\nexit 0\n");
        ApplicationFolder::setOverride(tools.path());
        // A scope guard restores the lookup on every way out, a failed check included.
        const auto restore = qScopeGuard([] { ApplicationFolder::setOverride(QString()); });
        auto logger = WindowsLogger::instance();
        QSignalSpy success(logger.get(), &WindowsLogger::exportLogSuccess);
        QSignalSpy failed(logger.get(), &WindowsLogger::exportLogFailed);
        logger->exportLogs(target.path());
        // Back at once, with nothing told yet.
        QCOMPARE(success.count() + failed.count(), 0);
        QVERIFY(logger->exportRunning());
        QString named;
        connect(logger.get(), &WindowsLogger::exportLogFailed, this,
                [&named, &logger] { named = logger->exportFailureReason(); }, Qt::SingleShotConnection);
        QTemporaryDir other;
        logger->exportLogs(other.path());
        // Checked without waiting: the refusal is reported inside the exportLogs call. The first
        // export has sent nothing so far, so this one failure belongs to the second.
        QCOMPARE(failed.count(), 1);
        QVERIFY2(named.startsWith("The log files are still being exported"), qPrintable(named));
        // The refused export must not have touched its folder.
        QCOMPARE(entriesOf(other.path()), QStringList());
        QFile flag(go);
        QVERIFY(flag.open(QIODevice::WriteOnly));
        flag.close();
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, 120000);
        // Still the one failure from the refused call, so the first export added none of its own.
        QCOMPARE(failed.count(), 1);
        QVERIFY(!logger->exportRunning());
        const QStringList entries = entriesOf(target.path());
        QCOMPARE(entries.size(), 1);
        QVERIFY2(archiveName().match(entries[0]).hasMatch(), qPrintable(entries[0]));
    }

    // Closing the program while the archiver packing the logs hangs: the close waits
    // its bound, stops the archiver, and nothing of the export is left in the folder the
    // user chose; the export is told as failed.
    void closeEndsAHangingExport()
    {
        QTemporaryDir target;
        QTemporaryDir tools;
        writeArchiver(tools, "exec sleep 120\n");
        ApplicationFolder::setOverride(tools.path());
        auto logger = WindowsLogger::instance();
        FolderCompressorTimings timings;
        timings.waitSliceMs = 600000; // the close, not the archiver's own wait, ends it
        logger->setTimings(timings);
        // Set up before the first check, so that lookup, timings and archivers are restored even
        // when one fails.
        const auto restore = qScopeGuard([&logger] {
            ApplicationFolder::setOverride(QString());
            logger->setTimings(FolderCompressorTimings());
            FolderCompressor::resumeArchivers();
        });
        QSignalSpy success(logger.get(), &WindowsLogger::exportLogSuccess);
        QSignalSpy failed(logger.get(), &WindowsLogger::exportLogFailed);
        QString named;
        connect(logger.get(), &WindowsLogger::exportLogFailed, this,
                [&named, &logger] { named = logger->exportFailureReason(); }, Qt::SingleShotConnection);
        // At Debug, entries below critical reach the log as well, so the closing message looked
        // for below is found whichever of the offered levels it is written at.
        logger->setLoggerLevel("Debug");
        newLines();
        logger->exportLogs(target.path());
        // The close must meet an archiver that is really running. Closing earlier could end the
        // export before the hang this test is about.
        QTRY_COMPARE_WITH_TIMEOUT(FolderCompressor::archiverRunsInProgress(), 1, 60000);
        ProgramClose(nullptr, nullptr, 100).finish();
        // The close's own grace lets the stopped export take its copy back out.
        QTRY_VERIFY_WITH_TIMEOUT(!logger->exportRunning(), 60000);
        // The lines are taken before the level goes back, which would add a banner of its own. The
        // level goes back before the checks, as a failing one would skip it.
        const QStringList lines = newLines();
        logger->setLoggerLevel("Critical");
        QCOMPARE(success.count(), 0);
        QCOMPARE(failed.count(), 1);
        QVERIFY2(named.startsWith("The archive could not be written: "), qPrintable(named));
        QCOMPARE(entriesOf(target.path()), QStringList());
        QVERIFY2(lines.join('\n').contains("Closing: the export of the log files did not end in time"),
                 qPrintable(lines.join('\n')));
    }

    // Only a folder named by its absolute path is written into: an empty or relative
    // name would land in the root or wherever the program runs.
    void exportRefusesAFolderNotNamedWhole_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("empty") << QString();
        QTest::newRow("relative") << QStringLiteral("logs");
        QTest::newRow("current folder") << QStringLiteral(".");
    }
    void exportRefusesAFolderNotNamedWhole()
    {
        QFETCH(QString, chosen);
        QTemporaryDir work;
        const QString cwd = QDir::currentPath();
        // A relative name would resolve to this empty folder, so anything wrongly written becomes
        // visible in the listing below.
        QVERIFY(QDir::setCurrent(work.path()));
        auto logger = WindowsLogger::instance();
        QSignalSpy success(logger.get(), &WindowsLogger::exportLogSuccess);
        QSignalSpy failed(logger.get(), &WindowsLogger::exportLogFailed);
        QString named;
        connect(logger.get(), &WindowsLogger::exportLogFailed, this,
                [&named, &logger] { named = logger->exportFailureReason(); }, Qt::SingleShotConnection);
        logger->exportLogs(chosen);
        // Listed and the working folder put back before any check can return early, so later tests
        // do not run inside a folder that is about to be deleted.
        const QStringList left = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QDir::setCurrent(cwd);
        // No waiting is needed: the refusal has to arrive before exportLogs returns.
        QCOMPARE(success.count(), 0);
        QCOMPARE(failed.count(), 1);
        // The name is repeated in quotes, exactly as it was given: "logs" stays "logs" and is not
        // turned into a full path, and an empty name shows as an empty pair of quotes.
        QCOMPARE(named, QStringLiteral("No folder named by its whole path was chosen: \"%1\"").arg(chosen));
        QCOMPARE(left, QStringList());
    }

    // The log folder removed (by hand or a tidy-up tool) just before an export: the
    // export fails and says what is missing, for the popup to show.
    void exportAfterTheLogFolderWent()
    {
        QTemporaryDir dir;
        // The target has to exist, otherwise the export would have the chosen folder to complain
        // about as well as the missing logs.
        QDir().mkpath(dir.filePath("export"));
        // Runs in a child because the log folder is deleted, and this process still needs its own
        // log for the other tests.
        const ChildResult result = runStart(dir.path(), nullptr, dir.filePath("export"), true);
        QCOMPARE(result.values.value("export"), QString("failed"));
        QCOMPARE(result.values.value("reason"),
                 "The log folder is missing: " + dir.filePath("ProgramData/Tovrek/Orbanis/RQLogger/Logs"));
        QCOMPARE(result.values.value("reasonAfter"), QString());
        QCOMPARE(QDir(dir.filePath("export")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // After the storage check fell back to the documents folder, the export
    // takes the files from there, not from the folder that could not be used.
    void exportAfterStorageFallBack()
    {
        QTemporaryDir dir;
        // The home folder is made beforehand, since it is where the child is expected to fall back
        // to.
        QDir().mkpath(dir.filePath("home"));
        QFile blocker(dir.filePath("ProgramData"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // ProgramData is a file: no folder below it
        blocker.close();
        QDir().mkpath(dir.filePath("export"));
        const QString stored = "Debug";
        const ChildResult result = runStart(dir.path(), &stored, dir.filePath("export"));
        // Confirms first that the fall-back took place; without it the checks on the archive would
        // prove nothing about where the files came from.
        QVERIFY2(result.values.value("file").startsWith(dir.filePath("home")), qPrintable(result.values.value("file")));
        QCOMPARE(result.values.value("export"), QString("ok"));
        const QStringList entries = QDir(dir.filePath("export")).entryList(QDir::Files);
        QCOMPARE(entries.size(), 1);
        QVERIFY(archiveName().match(entries[0]).hasMatch());
        // The single entry must be the very file the child reported as its current log.
        QCOMPARE(zipListing(dir.filePath("export/" + entries[0])),
                 QStringList({QFileInfo(result.values.value("file")).fileName()}));
    }
};

int main(int argc, char *argv[])
{
    // Called before the role is chosen and before an application object exists, so parent and
    // child both pass through it.
    IsolatedRun::ensure(argc, argv);
    // Decided before the application object below is made, because runChild makes its own and a
    // process may have only one at a time.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    // Made after the application object, as its QQmlEngine member needs one to exist.
    TestWindowsLogger test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowsLogger.moc"
