// The runner of outside programs (the network tools): what a program printed comes back
// for the callers to read and for error texts, within a fixed size however much it
// printed.
#include <QtTest>

#include "platform/ProcessRun.h"

class TestProcessRun : public QObject
{
    Q_OBJECT

private slots:
    // Short output comes back whole, standard output before standard error; a program
    // that prints without measure gives back its start and its end, not all of it.
    void outputIsKeptWithinBounds_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");  // the whole output; empty: too long to keep
        QTest::newRow("short") << QStringLiteral("echo running; echo warned >&2") << QStringLiteral("running\nwarned\n");
        QTest::newRow("long") << QStringLiteral("echo first; head -c 16777216 /dev/zero | tr '\\000' x; "
                                                "echo; echo last; echo failed >&2")
                              << QString();
    }
    void outputIsKeptWithinBounds()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        const ProcessRun::Result r =
            ProcessRun::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, 120000);
        QVERIFY(r.ok());
        if (!expected.isEmpty()) {
            QCOMPARE(r.output, expected);
            return;
        }
        QVERIFY2(r.output.size() < 64 * 1024, qPrintable(QString::number(r.output.size())));
        QVERIFY(r.output.startsWith(QStringLiteral("first\n")));
        QVERIFY(r.output.contains(QStringLiteral("bytes left out")));
        QVERIFY(r.output.contains(QStringLiteral("last\n")));
        QVERIFY(r.output.endsWith(QStringLiteral("failed\n")));
    }
};

QTEST_GUILESS_MAIN(TestProcessRun)
#include "tst_ProcessRun.moc"
