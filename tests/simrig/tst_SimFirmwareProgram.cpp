/*
 * Runs the upload program in-process with a list of command-line arguments and judges it by its
 * return value, which must be 0, and by the report it writes into a string. Each data row pairs
 * the arguments with the number of matching images the report must name and with whether a retry
 * pass must appear in it.
 */
#include <QtTest>

#include "SimFirmwareProgram.h"

// The hand-run rig's firmware upload: it must itself upload and say so truthfully.
class TestSimFirmwareProgram : public QObject
{
    Q_OBJECT
private slots:
    void uploadReported_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("matches");
        QTest::addColumn<bool>("retry");
        QTest::newRow("three fixtures") << QStringList{"--firmware"} << 3 << false;
        QTest::newRow("one byte, retry pass") << QStringList{"--firmware", "--fixtures", "2", "--image-bytes", "1",
                                                             "--keep-old", "1"}
                                              << 2 << true;
    }
    void uploadReported()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, matches);
        QFETCH(bool, retry);
        QVERIFY(SimFirmwareProgram::handles(arguments));
        QString text;
        QTextStream out(&text);
        QCOMPARE(SimFirmwareProgram::runCable(arguments, out), 0);
        out.flush();
        // The count is exact, so a missing line fails as much as a repeated one: "--fixtures 2"
        // must give two.
        QCOMPARE(int(text.count(QStringLiteral(": image matches, uploads installed"))), matches);
        QVERIFY(text.contains(QStringLiteral("COMPLETED |")));
        QCOMPARE(text.contains(QStringLiteral("Retry Firmware Upload |")), retry);
    }
};

QTEST_GUILESS_MAIN(TestSimFirmwareProgram)
#include "tst_SimFirmwareProgram.moc"
