#include <QtTest>

#include "SimStandAloneProgram.h"

// The hand-run rig's stand-alone mode: it must itself capture through the scene
// editor and say so truthfully, on either link and on both at once.
class TestSimStandAloneProgram : public QObject
{
    Q_OBJECT
private slots:
    void captureReported_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("fixtures");
        QTest::newRow("both links") << QStringList{"--stand-alone"} << 2;
        QTest::newRow("cable") << QStringList{"--stand-alone", "--link", "cable", "--fixtures", "3"} << 3;
        QTest::newRow("Art-Net") << QStringList{"--stand-alone", "--link", "artnet", "--scenes", "5"} << 2;
    }
    void captureReported()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, fixtures);
        QVERIFY(SimStandAloneProgram::handles(arguments));
        QString text;
        QTextStream out(&text);
        QCOMPARE(SimStandAloneProgram::run(arguments, out), 0);
        out.flush();
        QCOMPARE(int(text.count(QStringLiteral(" as sent"))), fixtures);
        QVERIFY(text.contains(QStringLiteral("%1 of %1 fixtures hold every scene.").arg(fixtures)));
    }
};

QTEST_GUILESS_MAIN(TestSimStandAloneProgram)
#include "tst_SimStandAloneProgram.moc"
