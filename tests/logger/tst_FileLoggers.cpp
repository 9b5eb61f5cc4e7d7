#include <QtTest>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "LoggerUtils.h"
#include "ReopeningFileSink.h"
#include "RotationLogger.h"
#include "logger.h"

namespace {
QString today(const QString &format, int daysBack = 0)
{
    return QDateTime::currentDateTime().addDays(-daysBack).toString(format);
}

QStringList filesBelow(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x\n") == 2;
}
// How the log file goes while the program runs.
enum Removal { FolderRemoved, FileRemoved, FileReplaced };
} // namespace

class TestFileLoggers : public QObject
{
    Q_OBJECT
private slots:
    // spdlog keeps every logger registered by name for the whole process.
    void cleanup() { spdlog::drop_all(); }

    void fileName_data()
    {
        QTest::addColumn<LogConfiguration>("configuration");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("default policy is OneDay")
            << LogConfiguration{{"LogFileName", "/A"}} << "A_" + today("dd_MM_yyyy") + ".log";
        QTest::newRow("lower-case oneday is EachInstance")
            << LogConfiguration{{"LogFileName", "/A"}, {"LogFileNamePolicy", "oneday"}, {"DateTimeFormat", "yyyy"}}
            << "A_" + today("yyyy") + ".log";
        QTest::newRow("leading slash added")
            << LogConfiguration{{"LogFileName", "Logs/B"}, {"LogExtension", ".txt"}}
            << "Logs/B_" + today("dd_MM_yyyy") + ".txt";
    }
    void fileName()
    {
        QFETCH(LogConfiguration, configuration);
        QFETCH(QString, expectedName);
        QTemporaryDir dir;
        configuration.insert("LogStoragePath", dir.path());
        RotationLogger logger;
        logger.initializeLogger(configuration);
        QCOMPARE(logger.currentLogFilePath(), dir.path() + "/" + expectedName);
        QVERIFY(QFile::exists(dir.path() + "/" + expectedName));
        QCOMPARE(logger.getLevel(), LoggerLevel::Info);
    }

    void levelFunctions()
    {
        QTemporaryDir dir;
        RotationLogger logger;
        logger.initializeLogger({{"LogStoragePath", dir.path()}, {"LogFileName", "/L"}});
        logger.logFunctionForLevel(6)("never written");
        logger.logFunctionForLevel(9)("unknown level");
        logger.logFunctionForLevel(4)("an error");
        QFile file(logger.currentLogFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(!text.contains("never written"));
        QVERIFY2(text.contains("[info] unknown level\n"), qPrintable(text));
        QVERIFY2(text.contains("[error] an error\n"), qPrintable(text));
    }

    // "MaxFiles" rotated files besides the current one, and nothing more.
    void rotationKeepsTheExpectedFileSet()
    {
        QTemporaryDir dir;
        RotationLogger logger;
        logger.initializeLogger({{"LogStoragePath", dir.path()}, {"LogFileName", "/Logs/Rot"},
                                 {"MaxFileSize", "1"}, {"MaxFiles", "2"}, {"AppLogInfo", "Rot"}});
        const auto write = logger.logFunctionForLevel(2);
        const std::string line(1000, 'x');
        for (int i = 0; i < 4000; ++i) // about 4 MB: three rotations
            write(line);
        const QString stamp = today("dd_MM_yyyy");
        QCOMPARE(filesBelow(dir.path()),
                 QStringList({"Logs/Rot_" + stamp + ".1.log", "Logs/Rot_" + stamp + ".2.log",
                              "Logs/Rot_" + stamp + ".log"}));
        for (const QString &name : filesBelow(dir.path()))
            QVERIFY(QFileInfo(dir.filePath(name)).size() <= 1048576);
    }

    // A size limit of several GiB must not wrap around to zero in 32 bits.
    void largeSizeLimit()
    {
        QTemporaryDir dir;
        RotationLogger logger;
        logger.initializeLogger({{"LogStoragePath", dir.path()}, {"LogFileName", "/Big"}, {"MaxFileSize", "4096"}});
        logger.logFunctionForLevel(2)("fits");
        QVERIFY(QFileInfo(logger.currentLogFilePath()).size() > 0);
    }

    // Start-up clean-up: one file per row, placed below the log folder, then
    // the logger is initialised there as at start-up.
    void cleanUp_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<bool>("kept");
        const QString day = "dd_MM_yyyy";
        const QString stamp = "dd_MM_yyyy_HH_mm_ss";
        QTest::newRow("today") << "TovrekLog_" + today(day) + ".log" << true;
        QTest::newRow("7 days kept") << "TovrekLog_" + today(day, 7) + ".log" << true;
        QTest::newRow("8 days deleted") << "TovrekLog_" + today(day, 8) + ".log" << false;
        QTest::newRow("old, time stamp") << "TovrekLog_" + today(stamp, 20) + ".log" << false;
        QTest::newRow("7 days, time stamp") << "TovrekLog_" + today(stamp, 7) + ".log" << true;
        QTest::newRow("old rotated") << "TovrekLog_" + today(day, 9) + ".2.log" << false;
        // The program writes its logs into the log folder itself, never below it: a
        // dated file in a sub-folder was put there by someone (a copy kept for a
        // support case, the user's own "Logs" folder when the log fell back to the
        // documents folder).
        QTest::newRow("sub-folder kept") << "Archive/TovrekLog_" + today(day, 30) + ".log" << true;
        QTest::newRow("year 2020") << "TovrekLog_01_01_2020.log" << false;
        QTest::newRow("undated") << "notes.log" << true;
        QTest::newRow("impossible date") << "TovrekLog_31_02_2020.log" << true;
        QTest::newRow("foreign name, old date") << "Other_" + today(day, 30) + ".log" << true;
        QTest::newRow("foreign prefix") << "MyTovrekLog_" + today(day, 30) + ".log" << true;
        QTest::newRow("not a log") << "TovrekLog_" + today(day, 30) + ".txt" << true;
    }
    void cleanUp()
    {
        QFETCH(QString, relativePath);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString path = dir.path() + "/Logs/" + relativePath;
        QVERIFY(touch(path));
        RotationLogger logger;
        logger.initializeLogger({{"LogStoragePath", dir.path()}, {"LogFileName", "/Logs/TovrekLog"}});
        QCOMPARE(QFile::exists(path), kept);
    }

    // A link named like an old log is not a log the program wrote: neither the link
    // nor what it points to is deleted, and no linked folder is walked.
    void cleanUpLeavesLinksAlone()
    {
        QTemporaryDir dir;
        const QString old = "TovrekLog_" + today("dd_MM_yyyy", 30) + ".log";
        const QString userFile = dir.path() + "/user/" + old;
        QVERIFY(touch(userFile));
        QVERIFY(QDir().mkpath(dir.path() + "/Logs"));
        QVERIFY(QFile::link(userFile, dir.path() + "/Logs/" + old));
        QVERIFY(QFile::link(dir.path() + "/user", dir.path() + "/Logs/linked"));
        RotationLogger logger;
        logger.initializeLogger({{"LogStoragePath", dir.path()}, {"LogFileName", "/Logs/TovrekLog"}});
        QVERIFY(QFileInfo(dir.path() + "/Logs/" + old).isSymLink());
        QVERIFY(QFileInfo(dir.path() + "/Logs/linked").isSymLink());
        QVERIFY(QFile::exists(userFile));
    }

    void storageLocation_data()
    {
        QTest::addColumn<QString>("relative"); // below a fresh folder; "<blank>" for blanks
        QTest::addColumn<bool>("fallsBack");
        QTest::newRow("writable") << "logs" << false;
        QTest::newRow("created") << "a/b/c" << false;
        QTest::newRow("blank") << "<blank>" << true;
        // CI runs as root, so permissions prove nothing: a regular file in the
        // way makes the folder impossible to create.
        QTest::newRow("parent is a file") << "file/logs" << true;
        QTest::newRow("folder is a file") << "file" << true;
    }
    void storageLocation()
    {
        QFETCH(QString, relative);
        QFETCH(bool, fallsBack);
        QTemporaryDir dir;
        QVERIFY(touch(dir.path() + "/file"));
        const QString path = relative == "<blank>" ? QStringLiteral("   ") : dir.path() + "/" + relative;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        LoggerUtils utils;
        const QString result = utils.getLogStorageLocation(path);
        QCOMPARE(result, fallsBack ? documents : path);
        if (!fallsBack)
            QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(filesBelow(dir.path()), QStringList({"file"})); // no probe file left
    }

    // The facade configured with a folder it cannot use writes below the
    // documents folder instead, and keeps the folder really used.
    void facadeFallsBack()
    {
        QTemporaryDir dir;
        QVERIFY(touch(dir.path() + "/file"));
        Logger::instance()->initialize(1, {{"LogStoragePath", dir.path() + "/file/RQLogger"},
                                           {"LogFileName", "/Logs/FallBack"},
                                           {"AppLogInfo", "FallBack"}});
        QVERIFY(Logger::instance()->backend());
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(Logger::instance()->configuration().value("LogStoragePath"), documents);
        QCOMPARE(Logger::instance()->backend()->currentLogFilePath(),
                 documents + "/Logs/FallBack_" + today("dd_MM_yyyy") + ".log");
    }

    // spdlog errors at creation leave the program running without file logging.
    void facadeSurvivesSpdlogErrors_data()
    {
        QTest::addColumn<LogConfiguration>("configuration");
        QTest::addColumn<bool>("takeName");
        QTest::newRow("zero size") << LogConfiguration{{"MaxFileSize", "0"}, {"AppLogInfo", "Zero"}} << false;
        QTest::newRow("name taken") << LogConfiguration{{"AppLogInfo", "Taken"}} << true;
    }
    void facadeSurvivesSpdlogErrors()
    {
        QFETCH(LogConfiguration, configuration);
        QFETCH(bool, takeName);
        QTemporaryDir dir;
        if (takeName)
            spdlog::register_logger(std::make_shared<spdlog::logger>(
                configuration.value("AppLogInfo").toStdString(), std::make_shared<spdlog::sinks::null_sink_mt>()));
        configuration.insert("LogStoragePath", dir.path());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Logging is disabled"));
        Logger::instance()->initialize(1, configuration);
        QCOMPARE(Logger::instance()->backend(), nullptr);
        QCOMPARE(Logger::instance()->getLevel(), LoggerLevel::Off);
    }

    // The log folder or the log file removed, or the file moved away and another put
    // in its place (a tidy-up tool), while the program runs: the logger notices,
    // starts the file again (in a recreated folder) and says so in it. The lines
    // written before it noticed went with the old file; they follow that line.
    void removedWhileRunning_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("folder removed") << int(FolderRemoved);
        QTest::newRow("file removed") << int(FileRemoved);
        QTest::newRow("file moved away, another in its place") << int(FileReplaced);
    }
    void removedWhileRunning()
    {
        QFETCH(int, how);
        QTemporaryDir dir;
        RotationLogger logger;
        logger.initializeLogger({{"LogStoragePath", dir.path()}, {"LogFileName", "/Logs/Gone"}, {"AppLogInfo", "Gone"}});
        const QString path = logger.currentLogFilePath();
        const auto write = logger.logFunctionForLevel(4);
        write("before removal");
        switch (how) {
        case FolderRemoved:
            QVERIFY(QDir(dir.path() + "/Logs").removeRecursively());
            break;
        case FileRemoved:
            QVERIFY(QFile::remove(path));
            break;
        case FileReplaced:
            QVERIFY(QFile::rename(path, dir.path() + "/Logs/Gone.old"));
            QVERIFY(touch(path));
            break;
        }
        const auto read = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        int line = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (write("after removal " + std::to_string(++line)), read().contains(ReopeningFileSink::kReopenedText)),
            30000);
        write("last line");
        const QString text = read();
        QCOMPARE(text.count(ReopeningFileSink::kReopenedText), 1);
        qsizetype at = text.indexOf(ReopeningFileSink::kReopenedText);
        for (int i = 1; i <= line; ++i) {
            const qsizetype next = text.indexOf(QStringLiteral("[error] after removal %1\n").arg(i), at);
            QVERIFY2(next > at, qPrintable(QStringLiteral("line %1 of %2 missing after the note:\n").arg(i).arg(line) + text));
            at = next;
        }
        QVERIFY2(text.indexOf("[error] last line\n", at) > at, qPrintable(text));
        QCOMPARE(logger.currentLogFilePath(), path);
    }

    // The sink's own rotation puts a new file under the name: that is neither a
    // removal nor a replacement, and no file says it was started again.
    void rotationIsNotARemoval()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Rotating.log");
        auto sink = std::make_shared<ReopeningFileSink>(path.toStdString(), 2000, 3, std::chrono::milliseconds(20));
        spdlog::logger logger("Rotating", sink);
        const std::string filler(100, 'x');
        // Several rotations, and checks between them.
        for (int i = 1; i <= 300; ++i) {
            logger.error("line {} {}", i, filler);
            if (i % 10 == 0)
                QTest::qWait(25);
        }
        logger.flush();
        const QStringList files = filesBelow(dir.path());
        QCOMPARE(files, QStringList({"Rotating.1.log", "Rotating.2.log", "Rotating.3.log", "Rotating.log"}));
        for (const QString &name : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            QVERIFY2(!text.contains(ReopeningFileSink::kReopenedText), qPrintable(name + ":\n" + text));
        }
        QFile current(path);
        QVERIFY(current.open(QIODevice::ReadOnly));
        QVERIFY(current.readAll().contains("line 300 "));
    }

    // A file standing where the folder was: logging carries on without a crash or a
    // hang, and the lines of that time land in the file once the folder can be made.
    void folderReplacedByAFile()
    {
        QTemporaryDir dir;
        RotationLogger logger;
        logger.initializeLogger({{"LogStoragePath", dir.path()}, {"LogFileName", "/Logs/Blocked"},
                                 {"AppLogInfo", "Blocked"}});
        const QString path = logger.currentLogFilePath();
        const auto write = logger.logFunctionForLevel(4);
        QVERIFY(QDir(dir.path() + "/Logs").removeRecursively());
        QVERIFY(touch(dir.path() + "/Logs"));
        // Long enough for the logger to have looked at least once.
        QDeadlineTimer seen(2500);
        int line = 0;
        while (!seen.hasExpired()) {
            write("blocked " + std::to_string(++line));
            QTest::qWait(20);
        }
        QVERIFY(QFileInfo(dir.path() + "/Logs").isFile());
        QVERIFY(QFile::remove(dir.path() + "/Logs"));
        QTRY_VERIFY_WITH_TIMEOUT((write("free again"), QFile::exists(path)), 30000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QCOMPARE(text.count("The log file was found removed and was started again"), 1);
        QVERIFY2(text.contains(QStringLiteral("[error] blocked %1\n").arg(line)), qPrintable(text.right(2000)));
    }

    void factory()
    {
        QVERIFY(dynamic_cast<RotationLogger *>(createLoggerByType(1).get()));
        QVERIFY(createLoggerByType(0));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, createLoggerByType(2));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, createLoggerByType(7));
    }
};

QTEST_GUILESS_MAIN(TestFileLoggers)
#include "tst_FileLoggers.moc"
