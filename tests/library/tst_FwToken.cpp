/*
 * Checks the text form in which a firmware token is stored: ten fields joined by '|', with the
 * path first and the key kept outside. Reading is tested on short, malformed and odd entries, then
 * the parsing of the model id list. A round trip over the file sources ties writing to reading,
 * and the last test covers field texts that would break the format. Each test builds its own
 * tokens, so the order of the tests does not matter.
 */
#include <QtTest>

#include "library/FwToken.h"

class TestFwToken : public QObject
{
    Q_OBJECT
private slots:
    void pathAndCommentOnly()
    {
        const FwToken t = FwToken::fromEntry(QStringLiteral("k"), QStringLiteral("/A/B/C|x"));
        FwToken expected;
        expected.key = QStringLiteral("k");
        expected.path = QStringLiteral("/A/B/C");
        expected.series = QStringLiteral("A");
        expected.fixture = QStringLiteral("B");
        expected.version = QStringLiteral("C");
        expected.comment = QStringLiteral("x");
        QCOMPARE(t, expected);
        // The expected token starts from the same defaults, so the comparison above would still
        // pass if a default changed. These two lines pin the values that a missing field leaves.
        QCOMPARE(t.fileSource, Enums::NONE);
        QCOMPARE(t.hasK7FWFile, 100u);
    }

    void namesFromThePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("three names") << "/A/B/C" << QStringList{"A", "B", "C"};
        // The text before the first slash is skipped, whatever it holds: "A/B/C" splits into A, B,
        // C, and the names are taken from B on, which leaves the third empty.
        QTest::newRow("no leading slash") << "A/B/C" << QStringList{"B", "C", ""};
        QTest::newRow("empty names") << "///" << QStringList{"", "", ""};
        QTest::newRow("empty path") << "" << QStringList{"", "", ""};
        QTest::newRow("deeper") << "/A/B/C/D" << QStringList{"A", "B", "C"};
    }

    void namesFromThePath()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, names);
        const FwToken t = FwToken::fromEntry(QStringLiteral("k"), path);
        QCOMPARE(QStringList({t.series, t.fixture, t.version}), names);
    }

    void numbersThatAreNotNumbersReadAsZero()
    {
        // In field order, "x" is the boot mode, "y" the file source, "z" and "2" the two via
        // flags, "-1" and "no" the two file fields. Any non-zero number sets a flag, and a
        // negative one does not fit an unsigned field.
        const FwToken t = FwToken::fromEntry(QStringLiteral("k"), QStringLiteral("/A/B/C||x|M|y|z|2|-1|no|0x1"));
        QCOMPARE(t.bootMode, 0u);
        QCOMPARE(t.manufacturer, QStringLiteral("M"));
        QCOMPARE(t.fileSource, Enums::LOCAL);
        QVERIFY(!t.viaDMX);
        QVERIFY(t.viaNetwork);
        QCOMPARE(t.hasBankFile, 0u);
        QCOMPARE(t.hasK7FWFile, 0u);
        QCOMPARE(t.deviceModelID, QStringLiteral("0x1"));
    }

    void deviceModelIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<quint16>>("ids");
        QTest::newRow("mixed") << "0x0101, ,0X0a2b,,zz" << QList<quint16>{0x0101, 0x0A2B};
        QTest::newRow("without prefix, order and duplicates kept") << "ffff,1,ffff" << QList<quint16>{0xFFFF, 1, 0xFFFF};
        // 0x10000 is 65536, one above what quint16 holds. The piece is dropped, not cut down to 0,
        // and the ids after it are still read.
        QTest::newRow("0x10000 is too wide") << "0x10000,0x2" << QList<quint16>{2};
        QTest::newRow("0x alone") << "0x,0x3" << QList<quint16>{3};
        QTest::newRow("blanks inside") << " 0x12 " << QList<quint16>{0x12};
        QTest::newRow("empty") << "" << QList<quint16>{};
    }

    void deviceModelIds()
    {
        QFETCH(QString, text);
        QFETCH(QList<quint16>, ids);
        QCOMPARE(FwToken::parseDeviceModelIds(text), ids);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("flags");
        for (int source = Enums::LOCAL; source <= Enums::NONE; ++source) {
            QTest::addRow("source %d", source) << source << (source % 2 == 0);
        }
    }

    void roundTrip()
    {
        QFETCH(int, source);
        QFETCH(bool, flags);
        FwToken t;
        t.path = QStringLiteral("/Alpha/Spot/1.2.0");
        t.key = QStringLiteral("Alpha_Spot_1.2.0.TovrekFirmware");
        t.series = QStringLiteral("Alpha");
        t.fixture = QStringLiteral("Spot");
        t.version = QStringLiteral("1.2.0");
        t.comment = QStringLiteral("admin : first");
        t.bootMode = flags ? 1 : 0;
        t.manufacturer = QStringLiteral("Tovrek RDM");
        t.fileSource = Enums::FileSource(source);
        t.hasBankFile = flags ? 1 : 0;
        t.hasK7FWFile = flags ? 100 : 0;
        t.deviceModelID = QStringLiteral("0x0101,0A2B");
        t.viaDMX = flags;
        // Opposite to viaDMX, so a swap of the two fields between writing and reading shows up.
        t.viaNetwork = !flags;
        QVERIFY(t.toEntry().startsWith(QStringLiteral("/Alpha/Spot/1.2.0|")));
        QCOMPARE(t.toEntry().count(QLatin1Char('|')), 9);
        QCOMPARE(FwToken::fromEntry(t.key, t.toEntry()), t);
    }

    void fieldsThatCannotBeStored()
    {
        FwToken t;
        t.path = QStringLiteral("/A/B/C");
        QVERIFY(t.fieldsFitEntry());
        t.comment = QStringLiteral("a|b");
        QVERIFY(!t.fieldsFitEntry());
        t.comment = QStringLiteral("line\nbreak");
        QVERIFY(!t.fieldsFitEntry());
        // Emptied so that only the carriage return in the manufacturer can cause the next refusal.
        t.comment.clear();
        t.manufacturer = QStringLiteral("x\r");
        QVERIFY(!t.fieldsFitEntry());
    }
};

QTEST_GUILESS_MAIN(TestFwToken)
#include "tst_FwToken.moc"
