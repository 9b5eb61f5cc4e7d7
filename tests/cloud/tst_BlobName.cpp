/*
 * Checks which blob paths and container names BlobName accepts, and the percent-encoded resource
 * it builds from them. Each test runs once per row of its data table. Both hold the plain validity
 * check against encodedResource(), so a name that the first refuses must come out of the second as
 * an empty result.
 */
#include <QtTest>

#include "cloud/BlobName.h"

class TestBlobName : public QObject
{
    Q_OBJECT

private slots:
    // Names are checked before any request is built: the refused ones never reach the
    // service, the others are encoded so that what is sent is what is signed.
    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("encoded"); // empty: refused

        QTest::newRow("firmware package")
            << "Tovrek_Firmwares/Alpha/Spot/1.0/Alpha_Spot_1.0.TovrekFirmware"
            << QByteArray("/orbanis/Tovrek_Firmwares/Alpha/Spot/1.0/Alpha_Spot_1.0.TovrekFirmware");
        QTest::newRow("index list") << "FirmwareEntries.json" << QByteArray("/orbanis/FirmwareEntries.json");
        QTest::newRow("blank") << "Alpha Spot/x" << QByteArray("/orbanis/Alpha%20Spot/x");
        // Each UTF-8 byte is escaped by itself with upper-case hex digits: "ö" is C3 B6 and "ß" is
        // C3 9F, so two letters give four escapes.
        QTest::newRow("utf-8") << "Größe" << QByteArray("/orbanis/Gr%C3%B6%C3%9Fe");
        // A character above U+FFFF takes two QChars in a QString; the pair must be joined into one
        // four-byte sequence, not escaped half by half.
        QTest::newRow("four-byte character") << QString::fromUtf8("a\xF0\x9F\x92\xA1") << QByteArray("/orbanis/a%F0%9F%92%A1");
        // The "%" itself becomes %25, so a name holding a percent sign is not mistaken for one
        // already encoded.
        QTest::newRow("reserved characters") << "#1?a=b&c+d%e" << QByteArray("/orbanis/%231%3Fa%3Db%26c%2Bd%25e");
        QTest::newRow("unreserved kept") << "a-b.c_d~e" << QByteArray("/orbanis/a-b.c_d~e");
        // Dots are refused as a whole segment, as in the rows below, not as part of a longer one.
        QTest::newRow("dots inside a segment") << "v1..2/x" << QByteArray("/orbanis/v1..2/x");
        QTest::newRow("1024 characters") << QString(1024, QLatin1Char('a')) << QByteArray("/orbanis/" + QByteArray(1024, 'a'));

        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("leading slash") << "/Tovrek_Firmwares/x" << QByteArray();
        QTest::newRow("trailing slash") << "Tovrek_Firmwares/" << QByteArray();
        QTest::newRow("double slash") << "a//b" << QByteArray();
        QTest::newRow("dot segment") << "a/./b" << QByteArray();
        QTest::newRow("parent segment") << "a/../b" << QByteArray();
        QTest::newRow("parent alone") << ".." << QByteArray();
        QTest::newRow("backslash") << "a\\..\\b" << QByteArray();
        QTest::newRow("control character") << QString::fromLatin1("a\nb") << QByteArray();
        // Joined from a QChar because a C string literal would end at the NUL and leave an empty
        // text, which has its own row.
        QTest::newRow("NUL") << QString(QChar(0)) + "x" << QByteArray();
        // Half a surrogate pair has no UTF-8 form, so there is nothing valid to encode.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray();
        QTest::newRow("1025 characters") << QString(1025, QLatin1Char('a')) << QByteArray();
    }
    void paths()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, encoded);
        QCOMPARE(BlobName::isValidPath(path), !encoded.isEmpty());
        QCOMPARE(BlobName::encodedResource(QStringLiteral("orbanis"), path), encoded);
    }

    void containers_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<bool>("valid");
        QTest::newRow("library") << "orbanis" << true;
        QTest::newRow("digits and hyphen") << "lib-2" << true;
        QTest::newRow("too short") << "ab" << false;
        QTest::newRow("too long") << QString(64, QLatin1Char('a')) << false;
        QTest::newRow("upper case") << "Orbanis" << false;
        QTest::newRow("double hyphen") << "a--b" << false;
        QTest::newRow("leading hyphen") << "-ab" << false;
        QTest::newRow("slash") << "orb/anis" << false;
        QTest::newRow("traversal") << ".." << false;
    }
    void containers()
    {
        QFETCH(QString, container);
        QFETCH(bool, valid);
        QCOMPARE(BlobName::isValidContainer(container), valid);
        // The path "x" is acceptable by itself, so an empty result here comes from the container.
        QCOMPARE(BlobName::encodedResource(container, QStringLiteral("x")).isEmpty(), !valid);
    }
};

QTEST_GUILESS_MAIN(TestBlobName)
#include "tst_BlobName.moc"
