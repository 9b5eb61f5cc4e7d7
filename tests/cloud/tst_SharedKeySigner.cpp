#include <QtTest>

#include "cloud/BlobName.h"
#include "cloud/SharedKeySigner.h"

using Headers = QList<QPair<QByteArray, QByteArray>>;
Q_DECLARE_METATYPE(Headers)

namespace {
// "0123456789abcdef0123456789abcdef", the key of every row.
const QByteArray KeyBase64 = "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY=";
const QDateTime When(QDate(2026, 12, 12), QTime(16, 48, 31), Qt::UTC);
const QByteArray Host = "https://myaccount.blob.core.windows.net";
const QByteArray Common = "x-ms-date:Sat, 12 Dec 2026 16:48:31 GMT\nx-ms-version:2021-12-02\n";
} // namespace

// The strings to sign below were written out by hand from the service's rules (verb,
// eleven standard headers one per line, a zero length as an empty line, the "x-ms-"
// headers sorted, "/" + account + the encoded path, the query parameters sorted and
// decoded); the signatures are their HMAC-SHA256 under the key, worked out apart from
// this code.
class TestSharedKeySigner : public QObject
{
    Q_OBJECT

private slots:
    void signatures_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QByteArray>("stringToSign");
        QTest::addColumn<QByteArray>("signature");

        const auto blobPath = [](const char *container, const char *path) {
            return Host + BlobName::encodedResource(QString::fromLatin1(container), QString::fromUtf8(path));
        };
        const QByteArray octets = "application/octet-stream";

        QTest::newRow("GET with Range")
            << QByteArray("GET") << Host + "/orbanis/Tovrek_Firmwares/a.bin" << Headers{{"Range", "bytes=0-1023"}}
            << QByteArray("myaccount")
            << "GET\n\n\n\n\n\n\n\n\n\n\nbytes=0-1023\n" + Common + "/myaccount/orbanis/Tovrek_Firmwares/a.bin"
            << QByteArray("++dXHrzEalU+TF82rTDEApqI/ceGMXoVWD6vXAVqAuA=");
        QTest::newRow("PUT of a blob")
            << QByteArray("PUT") << Host + "/orbanis/lists/FirmwareEntries.json"
            << Headers{{"Content-Length", "11"}, {"Content-Type", octets}, {"x-ms-blob-type", "BlockBlob"}}
            << QByteArray("myaccount")
            << "PUT\n\n\n11\n\napplication/octet-stream\n\n\n\n\n\n\nx-ms-blob-type:BlockBlob\n" + Common
                   + "/myaccount/orbanis/lists/FirmwareEntries.json"
            << QByteArray("5TyVERxNh7nEo1mrjB2AjamCfbICA65QtR5otoefpfg=");
        QTest::newRow("length 0 signed empty")
            << QByteArray("PUT") << Host + "/orbanis/empty"
            << Headers{{"Content-Length", "0"}, {"Content-Type", octets}, {"x-ms-blob-type", "BlockBlob"}}
            << QByteArray("myaccount")
            << "PUT\n\n\n\n\napplication/octet-stream\n\n\n\n\n\n\nx-ms-blob-type:BlockBlob\n" + Common
                   + "/myaccount/orbanis/empty"
            << QByteArray("Y7B82Kkcfy4aW5HhTFOjGBP1YuRNZ0+H1TWUht5A+no=");
        QTest::newRow("DELETE")
            << QByteArray("DELETE") << Host + "/orbanis/Tovrek_Firmwares/a.bin" << Headers{} << QByteArray("myaccount")
            << "DELETE\n\n\n\n\n\n\n\n\n\n\n\n" + Common + "/myaccount/orbanis/Tovrek_Firmwares/a.bin"
            << QByteArray("p7oBnjOC3f8x80yljP4UU20aXIvYk46xbCL0VIBo+pA=");
        QTest::newRow("block, id decoded")
            << QByteArray("PUT") << Host + "/orbanis/big.bin?comp=block&blockid=YWJj%2BZA%3D%3D"
            << Headers{{"Content-Length", "4"}, {"Content-Type", octets}} << QByteArray("myaccount")
            << "PUT\n\n\n4\n\napplication/octet-stream\n\n\n\n\n\n\n" + Common
                   + "/myaccount/orbanis/big.bin\nblockid:YWJj+ZA==\ncomp:block"
            << QByteArray("qY5bh26+l8fQ9Tenq25e4LQQokb+KhhjgdLlRlysQSI=");
        QTest::newRow("two parameters sorted")
            << QByteArray("GET") << Host + "/orbanis?restype=container&comp=list" << Headers{}
            << QByteArray("myaccount")
            << "GET\n\n\n\n\n\n\n\n\n\n\n\n" + Common + "/myaccount/orbanis\ncomp:list\nrestype:container"
            << QByteArray("rHYF2oIUhetVVbuaUuyBhjFUsltyvuC+ZLhswSW9Xn8=");
        QTest::newRow("If-Match")
            << QByteArray("PUT") << Host + "/orbanis/lists/FixtureEntries.json"
            << Headers{{"Content-Length", "2"}, {"Content-Type", octets}, {"If-Match", "\"0x8DB1234567890AB\""},
                       {"x-ms-blob-type", "BlockBlob"}}
            << QByteArray("myaccount")
            << "PUT\n\n\n2\n\napplication/octet-stream\n\n\n\"0x8DB1234567890AB\"\n\n\n\nx-ms-blob-type:BlockBlob\n"
                   + Common + "/myaccount/orbanis/lists/FixtureEntries.json"
            << QByteArray("xHfJi9lvC0O1A+AveoZfDXtVebR7acOM4CKPuvfjotc=");
        QTest::newRow("If-None-Match")
            << QByteArray("PUT") << Host + "/orbanis/lists/PartsFinderEntries.json"
            << Headers{{"Content-Length", "2"}, {"Content-Type", octets}, {"If-None-Match", "*"},
                       {"x-ms-blob-type", "BlockBlob"}}
            << QByteArray("myaccount")
            << "PUT\n\n\n2\n\napplication/octet-stream\n\n\n\n*\n\n\nx-ms-blob-type:BlockBlob\n" + Common
                   + "/myaccount/orbanis/lists/PartsFinderEntries.json"
            << QByteArray("uoCSihYMbn3v6VpRHaTGmKRnO03RyTKZhpym9ab2cFY=");
        QTest::newRow("blank in the name")
            << QByteArray("HEAD") << blobPath("orbanis", "Alpha Spot/Alpha Spot.TovrekFixture") << Headers{}
            << QByteArray("myaccount")
            << "HEAD\n\n\n\n\n\n\n\n\n\n\n\n" + Common + "/myaccount/orbanis/Alpha%20Spot/Alpha%20Spot.TovrekFixture"
            << QByteArray("DyTLc0oLbThFXd0ZvsD5ZpgQJ15PjTwAXhrYo5h3sOQ=");
        QTest::newRow("UTF-8 name")
            << QByteArray("HEAD") << blobPath("orbanis", "Größe/Lumière.xml") << Headers{} << QByteArray("myaccount")
            << "HEAD\n\n\n\n\n\n\n\n\n\n\n\n" + Common + "/myaccount/orbanis/Gr%C3%B6%C3%9Fe/Lumi%C3%A8re.xml"
            << QByteArray("S1+hkRxWfIA4ZSHRa+TkWTimxIL1cF7K0rBQbp4wVWM=");
        QTest::newRow("# and % in the name")
            << QByteArray("HEAD") << blobPath("orbanis", "#1 100%/a+b?c.bin") << Headers{} << QByteArray("myaccount")
            << "HEAD\n\n\n\n\n\n\n\n\n\n\n\n" + Common + "/myaccount/orbanis/%231%20100%25/a%2Bb%3Fc.bin"
            << QByteArray("u3GQ3Qi4P0RydojU1eA8DxHr3/FebGwV+LsKDdDSako=");
        QTest::newRow("path-style endpoint")
            << QByteArray("GET") << QByteArray("http://127.0.0.1:10000/devstoreaccount1/orbanis/a.bin") << Headers{}
            << QByteArray("devstoreaccount1")
            << "GET\n\n\n\n\n\n\n\n\n\n\n\n" + Common + "/devstoreaccount1/devstoreaccount1/orbanis/a.bin"
            << QByteArray("D/7AHK+ZGsNmsEBQJTiWOAkC67xnOPvATTGUzCIRwEM=");
    }
    void signatures()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, url);
        QFETCH(Headers, headers);
        QFETCH(QByteArray, account);
        QFETCH(QByteArray, stringToSign);
        QFETCH(QByteArray, signature);

        QNetworkRequest request(QUrl::fromEncoded(url, QUrl::StrictMode));
        QVERIFY(request.url().isValid());
        // The path the network layer sends is the one signed.
        QCOMPARE(request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), url.mid(url.indexOf('/', 8)));
        for (const auto &header : headers)
            request.setRawHeader(header.first, header.second);
        request.setRawHeader("x-ms-version", "2021-12-02");

        const SharedKeySigner signer(QString::fromLatin1(account), QByteArray::fromBase64(KeyBase64));
        QVERIFY(signer.sign(method, request, When));
        QCOMPARE(signer.stringToSign(method, request).value_or("<refused>"), stringToSign);
        QCOMPARE(request.rawHeader("Authorization"), "SharedKey " + account + ':' + signature);
    }

    // The date is English whatever the user's locale.
    void dateIsEnglishUnderAGermanLocale()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QNetworkRequest request(QUrl(QStringLiteral("https://myaccount.blob.core.windows.net/orbanis/a")));
        const SharedKeySigner signer(QStringLiteral("myaccount"), QByteArray::fromBase64(KeyBase64));
        const bool signedOk = signer.sign("GET", request, QDateTime(QDate(2026, 3, 2), QTime(7, 5, 9), Qt::UTC));
        const QByteArray date = request.rawHeader("x-ms-date");
        const QByteArray fromLocalTime = SharedKeySigner::httpDate(QDateTime(QDate(2026, 5, 31), QTime(23, 0, 0), QTimeZone(7200)));
        QLocale::setDefault(previous);
        QVERIFY(signedOk);
        QCOMPARE(date, QByteArray("Mon, 02 Mar 2026 07:05:09 GMT"));
        QCOMPARE(fromLocalTime, QByteArray("Sun, 31 May 2026 21:00:00 GMT"));
    }

    // A storage header the service and the emulator would read differently is not
    // signed at all.
    void unsignableStorageHeadersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("signable");
        QTest::newRow("single blanks") << QByteArray("a b c") << true;
        QTest::newRow("run of blanks") << QByteArray("a  b") << false;
        QTest::newRow("leading blank") << QByteArray(" a") << false;
        QTest::newRow("trailing blank") << QByteArray("a ") << false;
        QTest::newRow("tab") << QByteArray("a\tb") << false;
        QTest::newRow("line break") << QByteArray("a\r\nx-ms-evil: 1") << false;
    }
    void unsignableStorageHeadersAreRefused()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, signable);
        QNetworkRequest request(QUrl(QStringLiteral("https://myaccount.blob.core.windows.net/orbanis/a")));
        request.setRawHeader("x-ms-meta-note", value);
        const SharedKeySigner signer(QStringLiteral("myaccount"), QByteArray::fromBase64(KeyBase64));
        QCOMPARE(signer.sign("PUT", request, When), signable);
        QCOMPARE(request.hasRawHeader("Authorization"), signable);
    }

    void noKeyNoSignature()
    {
        QNetworkRequest request(QUrl(QStringLiteral("https://myaccount.blob.core.windows.net/orbanis/a")));
        QVERIFY(!SharedKeySigner(QStringLiteral("myaccount"), QByteArray()).sign("GET", request, When));
        QVERIFY(!request.hasRawHeader("Authorization"));
    }
};

QTEST_GUILESS_MAIN(TestSharedKeySigner)
#include "tst_SharedKeySigner.moc"
