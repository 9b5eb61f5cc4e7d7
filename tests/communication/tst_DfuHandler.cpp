#include <QtTest>

#include <malloc.h>

#include <memory>

#include "StandInProgrammer.h"
#include "TestLog.h"
#include "communication/DfuHandler.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's own statistics (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {
// The bytes the heap holds in use now: under the sanitizers their allocator's own
// count (it replaces malloc's), else malloc's.
qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

const QString Preparing = QStringLiteral("Preparing Please wait ......,");
const QString NoDevice =
    QStringLiteral("No compatible device found! Please disconnect and reconnect the Orbanis Cable");
const QString EraseFailed =
    QStringLiteral("Full Chip Erase Failed... Please retry after disconnect and reconnecting the cable");
const QString WriteFailed =
    QStringLiteral("File Write & Verify Failed... Please retry after disconnect and reconnecting the cable");
const QString Canceled = QStringLiteral("The operation was canceled.");
// Written by initTestCase: an image with firmware, and two that hold none.
QString Image;
QString EmptyImage;
QString EndRecordOnlyImage;
// A download that arrived cut short: its records stop before the end record.
QString TruncatedImage;

bool writeImage(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Generous waits for runs that must succeed; a step told to time out gets a short one.
DfuTimings relaxedTimings()
{
    DfuTimings timings;
    timings.probeMs = 20000;
    timings.eraseMs = 20000;
    timings.writeMs = 20000;
    timings.readMs = 20000;
    timings.finishPauseMs = 10;
    return timings;
}

// Collects the handler's reports on the test's thread, in order.
struct Reports : QObject
{
    QStringList progress;  // the percentages
    QStringList messages;  // the progress texts
    QStringList errors;
    int finished = 0;

    explicit Reports(DfuHandler &handler)
    {
        connect(&handler, &DfuHandler::notifyProgress, this, [this](const QString &msg, const QString &percent) {
            messages << msg;
            progress << percent;
        });
        connect(&handler, &DfuHandler::notifyError, this, [this](const QString &error) { errors << error; });
        connect(&handler, &DfuHandler::notifyFinished, this, [this] { ++finished; });
    }
    int ends() const { return finished + int(errors.size()); }
};

// True when no run began before the previous one ended.
bool runsNeverOverlap(const QStringList &events)
{
    QString open;
    for (const QString &event : events) {
        if (event.startsWith(QLatin1String("begin "))) {
            if (!open.isEmpty())
                return false;
            open = event.mid(6);
        } else if (event == QLatin1String("end ") + open) {
            open.clear();
        } else {
            return false;
        }
    }
    return true;
}

QStringList probeArgs() { return {"-c", "port=USB1"}; }
QStringList eraseArgs() { return {"-c", "port=USB1", "-e", "all"}; }
QStringList writeArgs(const QString &file) { return {"-c", "port=USB1", "-w", file, "0x08000000", "-v", "-s"}; }
}

class TestDfuHandler : public QObject
{
    Q_OBJECT
    QTemporaryDir m_images;
private slots:
    void initTestCase()
    {
        QVERIFY(m_images.isValid());
        Image = m_images.filePath("Cable_105.hex");
        EmptyImage = m_images.filePath("Cable_106.hex");
        EndRecordOnlyImage = m_images.filePath("Cable_107.hex");
        QVERIFY(writeImage(Image, ":0400000001020304F2\n:00000001FF\n"));
        QVERIFY(writeImage(EmptyImage, ""));
        QVERIFY(writeImage(EndRecordOnlyImage, ":00000001FF\n"));
        TruncatedImage = m_images.filePath("Cable_108.hex");
        QVERIFY(writeImage(TruncatedImage, ":0400000001020304F2\n:0400040005"));
    }

    void successfulFlash()
    {
        StandInProgrammer tool;
        QVERIFY(tool.isValid());
        DfuHandler handler(tool.path(), relaxedTimings());
        Reports reports(handler);

        QVERIFY(handler.flash(Image));
        QTRY_COMPARE_WITH_TIMEOUT(reports.ends(), 1, 30000);
        QCOMPARE(reports.finished, 1);
        QCOMPARE(reports.errors, QStringList());
        QCOMPARE(reports.progress, QStringList({"10", "30", "40", "60", "100"}));
        QCOMPARE(reports.messages,
                 QStringList({Preparing, Preparing, "Full Chip Erase", "File Writing & Verifying", "Completed"}));
        QCOMPARE(tool.calls(), QList<QStringList>({probeArgs(), eraseArgs(), writeArgs(Image)}));
        QVERIFY(!handler.isFlashing());
    }

    void singleSteps()
    {
        StandInProgrammer tool;
        DfuHandler handler(tool.path(), relaxedTimings());
        QVERIFY(handler.getDfuStatus());
        tool.setStep("probe", 1);
        QVERIFY(!handler.getDfuStatus());
        QVERIFY(handler.readFirmware("/tmp/cable dump.bin"));
        tool.setStep("read", 3);
        QVERIFY(!handler.readFirmware("/tmp/x.bin"));
        QVERIFY(handler.fullChipErase());
        QVERIFY(handler.writeAndVerifyFirmware(Image));
        const QStringList read = {"-c", "port=USB1", "-r", "0x08000000", "0x8000", "/tmp/cable dump.bin"};
        QCOMPARE(tool.calls().mid(0, 3), QList<QStringList>({probeArgs(), probeArgs(), read}));
        QCOMPARE(tool.calls().mid(4), QList<QStringList>({eraseArgs(), writeArgs(Image)}));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("failingStep");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("hangs");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("progress");
        QTest::addColumn<int>("calls");

        const QStringList toProbe{"10", "30"}, toErase{"10", "30", "40"}, toWrite{"10", "30", "40", "60"};
        QTest::newRow("no file") << "" << "" << 0 << false << "Invalid Firmware File" << QStringList{"10"} << 0;
        // An image with nothing to write is refused before the erase would empty the cable.
        QTest::newRow("missing image") << m_images.filePath("gone.hex") << "" << 0 << false << "Invalid Firmware File"
                                       << QStringList{"10"} << 0;
        QTest::newRow("empty image") << EmptyImage << "" << 0 << false << "Invalid Firmware File"
                                     << QStringList{"10"} << 0;
        QTest::newRow("end record only") << EndRecordOnlyImage << "" << 0 << false << "Invalid Firmware File"
                                         << QStringList{"10"} << 0;
        QTest::newRow("image cut short") << TruncatedImage << "" << 0 << false << "Invalid Firmware File"
                                         << QStringList{"10"} << 0;
        QTest::newRow("probe refused") << Image << "probe" << 1 << false << NoDevice << toProbe << 1;
        QTest::newRow("erase refused") << Image << "erase" << 1 << false << EraseFailed << toErase << 2;
        QTest::newRow("write refused") << Image << "write" << 2 << false << WriteFailed << toWrite << 3;
        QTest::newRow("probe hangs") << Image << "probe" << 0 << true << NoDevice + " (Device probe timed out)"
                                     << toProbe << 1;
        QTest::newRow("erase hangs") << Image << "erase" << 0 << true
                                     << EraseFailed + " (Full Chip Erase timed out)" << toErase << 2;
        QTest::newRow("write hangs") << Image << "write" << 0 << true
                                     << WriteFailed + " (File Writing & Verifying timed out)" << toWrite << 3;
    }
    void failures()
    {
        QFETCH(QString, file);
        QFETCH(QString, failingStep);
        QFETCH(int, exitCode);
        QFETCH(bool, hangs);
        QFETCH(QString, error);
        QFETCH(QStringList, progress);
        QFETCH(int, calls);

        StandInProgrammer tool;
        DfuTimings timings = relaxedTimings();
        if (hangs) {
            tool.setStep(failingStep, 0, 60);
            // Long enough for the stand-in to start and record its call on a loaded machine,
            // far short of its sleep.
            (failingStep == "probe" ? timings.probeMs : failingStep == "erase" ? timings.eraseMs : timings.writeMs) =
                5000;
        } else if (!failingStep.isEmpty()) {
            tool.setStep(failingStep, exitCode);
        }
        DfuHandler handler(tool.path(), timings);
        Reports reports(handler);

        QVERIFY(handler.flash(file));
        QTRY_COMPARE_WITH_TIMEOUT(reports.ends(), 1, 30000);
        QCOMPARE(reports.errors, QStringList{error});
        QCOMPARE(reports.finished, 0);
        QCOMPARE(reports.progress, progress);
        QCOMPARE(tool.calls().size(), calls);
        if (hangs) {
            // The hung run was killed, not waited for.
            QVERIFY(tool.events().contains("begin " + failingStep));
            QVERIFY(!tool.events().contains("end " + failingStep));
        }
        QVERIFY(!handler.isFlashing());
    }

    void imagesWithoutFirmware_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("holds");
        QTest::newRow("data and end") << QByteArray(":0400000001020304F2\n:00000001FF\n") << true;
        QTest::newRow("carriage returns") << QByteArray(":0400000001020304F2\r\n:00000001FF\r\n") << true;
        QTest::newRow("extended address only") << QByteArray(":020000040800F2\n:00000001FF\n") << false;
        QTest::newRow("data record cut short") << QByteArray(":04000000010203\n:00000001FF\n") << false;
        QTest::newRow("empty data record") << QByteArray(":0000000000\n:00000001FF\n") << false;
        QTest::newRow("not a hex file") << QByteArray("firmware 1.05\n") << false;
        QTest::newRow("one long line") << QByteArray(100000, 'A') << false;
        // A damaged or cut download is refused before the erase, not left to the tool
        // to find once the cable is empty.
        QTest::newRow("record checksum wrong") << QByteArray(":0400000001020304F3\n:00000001FF\n") << false;
        QTest::newRow("end record checksum wrong") << QByteArray(":0400000001020304F2\n:00000001FE\n") << false;
        QTest::newRow("no end record") << QByteArray(":0400000001020304F2\n") << false;
        QTest::newRow("cut inside a record") << QByteArray(":0400000001020304F2\n:04000400050607") << false;
        QTest::newRow("not a hex digit") << QByteArray(":04000000010G0304F2\n:00000001FF\n") << false;
        QTest::newRow("record longer than its count") << QByteArray(":0400000001020304F2AA\n:00000001FF\n") << false;
        QTest::newRow("a line that is no record") << QByteArray(":0400000001020304F2\nhello\n:00000001FF\n") << false;
        QTest::newRow("blank lines between records") << QByteArray(":0400000001020304F2\n\n:00000001FF\n\n") << true;
        QTest::newRow("two data records") << QByteArray(":020000040800F2\n:0400000001020304F2\n:00000001FF\n") << true;
    }
    void imagesWithoutFirmware()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, holds);
        const QString path = m_images.filePath("probe.hex");
        QVERIFY(writeImage(path, text));
        QCOMPARE(DfuHandler::holdsFirmwareData(path), holds);
    }

    void missingTool()
    {
        QTemporaryDir empty;
        DfuHandler handler(empty.filePath("StCube_CLI/bin/STM32_Programmer_CLI"), relaxedTimings());
        Reports reports(handler);
        QVERIFY(!handler.getDfuStatus());
        QVERIFY(!handler.fullChipErase());
        QVERIFY(handler.flash(Image));
        QTRY_COMPARE_WITH_TIMEOUT(reports.ends(), 1, 30000);
        QCOMPARE(reports.errors, QStringList{NoDevice});
        QCOMPARE(reports.progress, QStringList({"10", "30"}));
    }

    void secondFlashIsRefused()
    {
        StandInProgrammer tool;
        tool.setStep("erase", 0, 2);
        DfuHandler handler(tool.path(), relaxedTimings());
        Reports reports(handler);

        QVERIFY(handler.flash(Image));
        QTRY_VERIFY_WITH_TIMEOUT(tool.events().contains("begin erase"), 20000);
        QVERIFY(!handler.flash("/opt/other.hex"));
        QTRY_COMPARE(reports.errors, QStringList{DfuHandler::alreadyRunningText()});
        // The first flash goes on undisturbed, and afterwards a new one may start.
        QTRY_COMPARE_WITH_TIMEOUT(reports.finished, 1, 30000);
        QCOMPARE(tool.calls(), QList<QStringList>({probeArgs(), eraseArgs(), writeArgs(Image)}));
        QVERIFY(handler.flash(Image));
        QTRY_COMPARE_WITH_TIMEOUT(reports.finished, 2, 30000);
    }

    // The handler goes (the program closes) during a flash. In the erase the flash is
    // cancelled; once the image is written and verified the cable has its new
    // firmware, and going in the pause after it takes nothing back: the flash ends
    // as finished.
    void destructionDuringFlash_data()
    {
        QTest::addColumn<bool>("afterTheWrite");
        QTest::newRow("in the erase") << false;
        QTest::newRow("in the pause after the verified write") << true;
    }
    void destructionDuringFlash()
    {
        QFETCH(bool, afterTheWrite);
        StandInProgrammer tool;
        if (!afterTheWrite)
            tool.setStep("erase", 0, 60);
        DfuTimings timings = relaxedTimings();
        if (afterTheWrite)
            timings.finishPauseMs = 600000; // only the handler's going ends it
        auto handler = std::make_unique<DfuHandler>(tool.path(), timings);
        Reports reports(*handler);

        QVERIFY(handler->flash(Image));
        if (afterTheWrite) {
            QTRY_VERIFY_WITH_TIMEOUT(reports.progress.contains("100"), 20000);
            handler.reset();
            QTRY_COMPARE(reports.finished, 1);
            QCOMPARE(reports.errors, QStringList());
            QCOMPARE(tool.calls(), QList<QStringList>({probeArgs(), eraseArgs(), writeArgs(Image)}));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(tool.events().contains("begin erase"), 20000);
        handler.reset();
        // The erase was killed rather than waited for, and nothing ran after it.
        QCOMPARE(tool.events(), QStringList({"begin probe", "end probe", "begin erase"}));
        QTRY_COMPARE(reports.errors, QStringList{Canceled});
        QCOMPARE(reports.finished, 0);
    }

    void probeDuringFlashWaitsForTheRunningStep()
    {
        StandInProgrammer tool;
        tool.setStep("erase", 0, 1.5);
        DfuHandler handler(tool.path(), relaxedTimings());
        Reports reports(handler);

        QVERIFY(handler.flash(Image));
        QTRY_VERIFY_WITH_TIMEOUT(tool.events().contains("begin erase"), 20000);
        QVERIFY(handler.getDfuStatus());
        QTRY_COMPARE_WITH_TIMEOUT(reports.finished, 1, 30000);
        const QStringList events = tool.events();
        QCOMPARE(events.size(), 8);
        QVERIFY2(runsNeverOverlap(events), qPrintable(events.join(", ")));
        QVERIFY(events.indexOf("begin probe", 2) > events.indexOf("end erase"));
    }

    // A run that went wrong leaves the start and the end of what the tool printed in
    // the log (where its own account of the failure is), however much it printed, and
    // the log grows by a bounded amount.
    void toolOutputInTheLog_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<QString>("error");
        QTest::newRow("write refused after much output") << "write" << 1 << false << WriteFailed;
        QTest::newRow("erase refused after much output") << "erase" << 3 << false << EraseFailed;
        QTest::newRow("erase printing without end until its time is up")
            << "erase" << 0 << true << EraseFailed + " (Full Chip Erase timed out)";
    }
    void toolOutputInTheLog()
    {
        QFETCH(QString, step);
        QFETCH(int, exitCode);
        QFETCH(bool, endless);
        QFETCH(QString, error);
        QVERIFY(!TestLog::start().isEmpty());
        StandInProgrammer tool;
        const QByteArray first = "ST-LINK programmer v2.1 started for " + step.toUtf8();
        const QByteArray last = "Error: " + step.toUtf8() + " failed at address 0x08000400";
        tool.setOutput(step, first, endless ? -1 : 8 * 1024 * 1024, last);
        tool.setStep(step, exitCode);
        DfuTimings timings = relaxedTimings();
        if (endless)
            timings.eraseMs = 5000;
        DfuHandler handler(tool.path(), timings);
        Reports reports(handler);

        const qint64 mark = TestLog::mark();
        QVERIFY(handler.flash(Image));
        QTRY_COMPARE_WITH_TIMEOUT(reports.ends(), 1, 60000);
        QCOMPARE(reports.errors, QStringList{error});
        const QByteArray log = TestLog::since(mark);
        QVERIFY2(log.contains(first), log.right(3000).constData());
        if (!endless)
            QVERIFY2(log.contains(last), log.right(3000).constData());
        QVERIFY2(log.size() < 64 * 1024, QByteArray::number(log.size()).constData());
        // The output is told on log lines of its own kind, not as lines that look like
        // the program's.
        QCOMPARE(TestLog::brokenLines(log, QStringLiteral("Download in progress")), QStringList());
    }

    // A tool that prints without end (a hung programmer repeating its progress line)
    // costs no more memory than the start and end of its output kept for the log, for
    // as long as it is let run.
    void endlessToolOutputKeepsMemoryBounded()
    {
        StandInProgrammer tool;
        constexpr qint64 printed = 64 * 1024 * 1024;
        tool.setOutput("erase", "first line", printed, "last line");
        tool.setStep("erase", 0, 600); // then hangs: only the handler's going ends it
        DfuTimings timings = relaxedTimings();
        timings.eraseMs = 600000;
        auto handler = std::make_unique<DfuHandler>(tool.path(), timings);
        Reports reports(*handler);

        const qint64 before = heapInUse();
        QVERIFY(handler->flash(Image));
        QTRY_VERIFY_WITH_TIMEOUT(tool.wroteOutput("erase"), 120000);
        const qint64 grown = heapInUse() - before;
        QVERIFY2(grown < printed / 8, qPrintable(QString::number(grown) + " bytes held"));
        handler.reset();
        QTRY_COMPARE(reports.errors, QStringList{Canceled});
    }

    void programmerPathFromSettings()
    {
        QSettings settings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
        settings.remove(DfuHandler::programmerPathKey());
        settings.sync();
        QCOMPARE(DfuHandler().programmerPath(),
                 QCoreApplication::applicationDirPath() + "/StCube_CLI/bin/STM32_Programmer_CLI");

        settings.setValue(DfuHandler::programmerPathKey(), "/usr/local/bin/STM32_Programmer_CLI");
        settings.sync();
        QCOMPARE(DfuHandler().programmerPath(), QStringLiteral("/usr/local/bin/STM32_Programmer_CLI"));
        // A path given by the caller wins.
        QCOMPARE(DfuHandler("/x/tool").programmerPath(), QStringLiteral("/x/tool"));
        settings.remove(DfuHandler::programmerPathKey());
    }
};

QTEST_GUILESS_MAIN(TestDfuHandler)
#include "tst_DfuHandler.moc"
