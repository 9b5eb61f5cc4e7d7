#include <QtTest>

#include <csignal>
#include <cstdlib>

#include "LogMacros.h"
#include "WindowsCrashLogger.h"
#include "logger.h"
#include "IsolatedRun.h"

// The child mode of this same program: configure logging, log one line, then
// crash deeper than the back-trace keeps.
static const char kChildVariable[] = "ORBANIS_CRASH_CHILD";
static const char kFolderVariable[] = "ORBANIS_CRASH_FOLDER";
static const char kRemoveVariable[] = "ORBANIS_CRASH_REMOVE_LOGS"; // the log folder goes first

extern "C" __attribute__((noinline)) int orbanisCrashDeep(int depth, int how)
{
    if (depth == 0) {
        if (how == 1)
            std::abort();
        std::raise(SIGSEGV);
        return 0;
    }
    volatile int keep = orbanisCrashDeep(depth - 1, how); // no tail call
    return keep + 1;
}

static int runCrashingChild(const QByteArray &how)
{
    Logger::instance()->initialize(1, {{"LogStoragePath", qEnvironmentVariable(kFolderVariable)},
                                       {"LogFileName", "/Logs/CrashLog"},
                                       {"AppLogInfo", "CrashTest"}});
    LOG_CRITICAL("about to crash");
    if (qEnvironmentVariableIsSet(kRemoveVariable))
        QDir(qEnvironmentVariable(kFolderVariable) + "/Logs").removeRecursively();
    orbanisCrashDeep(40, how == "abort" ? 1 : 0);
    return 0; // not reached
}

class TestCrashLogger : public QObject
{
    Q_OBJECT
private slots:
    void crashWritesBacktraceAndEnds_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("folderRemoved"); // just before the crash, by hand or a tidy-up tool
        QTest::newRow("segmentation fault") << QByteArray("segv") << int(SIGSEGV) << false;
        QTest::newRow("abort") << QByteArray("abort") << int(SIGABRT) << false;
        QTest::newRow("segmentation fault, log folder removed") << QByteArray("segv") << int(SIGSEGV) << true;
    }
    void crashWritesBacktraceAndEnds()
    {
        QFETCH(QByteArray, how);
        QFETCH(int, signalNumber);
        QFETCH(bool, folderRemoved);
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, QString::fromLatin1(how));
        env.insert(kFolderVariable, dir.path());
        if (folderRemoved)
            env.insert(kRemoveVariable, "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        // generous: under the sanitizers the child takes several seconds to write its
        // trace on an idle machine, and far longer beside a loaded parallel run
        QVERIFY(child.waitForStarted(60000));
        const bool ended = child.waitForFinished(180000);
        if (!ended)
            child.kill();
        QVERIFY2(ended, "the crashing child did not end");
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), signalNumber);

        QFile log(dir.path() + "/Logs/CrashLog_" + QDate::currentDate().toString("dd_MM_yyyy") + ".log");
        QVERIFY2(log.open(QIODevice::ReadOnly), "no log file after the crash");
        QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        // The line before went with a removed folder; the crash's own lines are in the
        // file made again in its place.
        if (!folderRemoved) {
            QVERIFY2(lines.value(0).endsWith("[CrashTest] [critical] about to crash "), qPrintable(lines.value(0)));
            lines.removeFirst();
        }
        QVERIFY2(lines.size() >= 4, qPrintable(lines.join('\n')));
        QCOMPARE(lines[0], QString("[CrashTest] [critical] ************* APPLICATION CRASHED *************"));
        QCOMPARE(lines[1], QString("[CrashTest] [critical] ************* Here's the Backtrace *************"));
        QCOMPARE(lines.last(), QString("[CrashTest] [critical] ************* Backtrace End Here *************"));

        const QStringList frames = lines.mid(2, lines.size() - 3);
        QVERIFY(frames.size() > 5);
        QVERIFY(frames.size() <= WindowsCrashLogger::kMaxFrames);
        // 40 nested calls: the trace is cut at the limit, not left out.
        QCOMPARE(frames.size(), WindowsCrashLogger::kMaxFrames);
        for (int i = 0; i < frames.size(); ++i)
            QVERIFY2(frames[i].startsWith(QStringLiteral("[%1] ").arg(i)), qPrintable(frames[i]));
        QVERIFY2(frames.filter("orbanisCrashDeep").size() >= 5, qPrintable(frames.join('\n')));
    }
};

int main(int argc, char *argv[])
{
    IsolatedRun::ensure(argc, argv);
    const QByteArray how = qgetenv(kChildVariable);
    if (!how.isEmpty())
        return runCrashingChild(how);
    QCoreApplication app(argc, argv);
    TestCrashLogger test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CrashLogger.moc"
