#include <QtTest>

#include "LoggerLevel.h"

class TestLoggerLevel : public QObject
{
    Q_OBJECT
private slots:
    void names_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("toText");
        QTest::addColumn<QString>("fromText");
        QTest::addColumn<int>("fromLevel");
        // The two directions differ on purpose: "Warn" out, "Warning" in.
        QTest::newRow("trace") << 0 << "Trace" << "Trace" << 0;
        QTest::newRow("debug") << 1 << "Debug" << "Debug" << 1;
        QTest::newRow("info") << 2 << "Info" << "Info" << 2;
        QTest::newRow("warn") << 3 << "Warn" << "Warning" << 3;
        QTest::newRow("warn-in") << 3 << "Warn" << "Warn" << 6;
        QTest::newRow("error") << 4 << "Error" << "Error" << 4;
        QTest::newRow("critical") << 5 << "Critical" << "Critical" << 5;
        QTest::newRow("off") << 6 << "Off" << "Off" << 6;
        QTest::newRow("out of range") << 9 << "Off" << "" << 6;
        QTest::newRow("negative") << -1 << "Off" << "debug" << 6;
    }
    void names()
    {
        QFETCH(int, level);
        QFETCH(QString, toText);
        QFETCH(QString, fromText);
        QFETCH(int, fromLevel);
        QCOMPARE(LoggerLevel::levelToString(level), toText);
        QCOMPARE(int(LoggerLevel::levelFromName(fromText)), fromLevel);
    }
};

QTEST_GUILESS_MAIN(TestLoggerLevel)
#include "tst_LoggerLevel.moc"
