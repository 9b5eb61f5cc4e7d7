/*
 * Checks the order of version strings from one table of pairs, each with the sign the comparison
 * must give. Every row is compared both ways round and then through isNewer, so one row covers the
 * order, its mirror image and the strict "greater than" answer. The process is put into the C
 * locale before the first row runs.
 */
#include <QtTest>

#include <clocale>

#include "utility/VersionOrder.h"

class TestVersionOrder : public QObject
{
    Q_OBJECT
private slots:
    // The C locale is where a collator's numeric mode does nothing; the order must not care.
    void initTestCase()
    {
        qputenv("LC_ALL", "C");
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }

    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("9.0 < 10.0") << "9.0" << "10.0" << -1;
        QTest::newRow("1.9 < 1.10") << "1.9" << "1.10" << -1;
        QTest::newRow("1.10 < 1.11") << "1.10" << "1.11" << -1;
        QTest::newRow("1.11 > 1.9") << "1.11" << "1.9" << 1;
        // Thirty digits do not fit a 64-bit integer, which ends at 20, so this row and the next
        // need digit runs compared without turning them into such a number.
        QTest::newRow("30 digits, last differs") << "1." + QString(29, '9') + "8" << "1." + QString(30, '9') << -1;
        QTest::newRow("30 digits beat 29") << QString("1") + QString(29, '0') << QString(29, '9') << 1;
        QTest::newRow("leading zeros are the same value") << "1.01" << "1.1" << 0;
        QTest::newRow("equal") << "2.3.4" << "2.3.4" << 0;
        QTest::newRow("longer with the same start") << "1.2" << "1.2.1" << -1;
        QTest::newRow("letters by code point") << "1.0a" << "1.0b" << -1;
        QTest::newRow("upper before lower") << "V1" << "v1" << -1;
        QTest::newRow("digit run against a letter") << "1.0" << "1.a" << -1;
        QTest::newRow("empty") << "" << "0" << -1;
        QTest::newRow("non-ASCII digits are text") << QString::fromUtf8("١") << "9" << 1;
    }

    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Only the sign counts: 7 gives 1 - 0 = 1, -7 gives 0 - 1 = -1 and 0 gives 0.
        const auto signOf = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(signOf(VersionOrder::compare(a, b)), sign);
        QCOMPARE(signOf(VersionOrder::compare(b, a)), -sign);
        QCOMPARE(VersionOrder::isNewer(a, b), sign > 0);
    }
};

QTEST_GUILESS_MAIN(TestVersionOrder)
#include "tst_VersionOrder.moc"
