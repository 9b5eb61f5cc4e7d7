/*
 * Checks BlobConnectionString::parse() against a table of connection strings in both the
 * account-key and the shared-access-signature form. parse_data() fills the table and parse() runs
 * once per row, comparing validity and the extracted parts. The parts are compared for refused
 * strings as well, so the rows also fix what can still be read from an invalid one.
 */
#include <QtTest>

#include "cloud/BlobConnectionString.h"

class TestBlobConnectionString : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("signature");

        // "aGVsbG8=" is "hello": its padding "=" must survive the split.
        QTest::newRow("production form")
            << "DefaultEndpointsProtocol=https;AccountName=tovrek;AccountKey=aGVsbG8=;EndpointSuffix=core.windows.net"
            << true << "tovrek" << QByteArray("hello") << "core.windows.net" << "";
        QTest::newRow("double padding")
            << "AccountName=a;AccountKey=aGk=" << true << "a" << QByteArray("hi") << "" << "";
        // "aA==" is the single byte "h". The key comes before the account here and a ";" closes
        // the text, so neither the order nor a trailing separator may matter.
        QTest::newRow("key with two pads")
            << "AccountKey=aA==;AccountName=a;" << true << "a" << QByteArray("h") << "" << "";
        QTest::newRow("names in any case, blanks around")
            << " accountname = a ; ACCOUNTKEY=aGk= ; endpointsuffix=x" << true << "a" << QByteArray("hi") << "x" << "";
        QTest::newRow("emulator with blob endpoint")
            << "DefaultEndpointsProtocol=http;AccountName=dev;AccountKey=aGk=;BlobEndpoint=http://127.0.0.1:10000/dev;"
            << true << "dev" << QByteArray("hi") << "" << "";
        QTest::newRow("empty") << "" << false << "" << QByteArray() << "" << "";
        QTest::newRow("no key") << "AccountName=a" << false << "a" << QByteArray() << "" << "";
        QTest::newRow("no account") << "AccountKey=aGk=" << false << "" << QByteArray("hi") << "" << "";
        // A lone base64 digit carries 6 bits, too few for a byte, so the key is refused and stays
        // empty.
        QTest::newRow("key not base64") << "AccountName=a;AccountKey=k==" << false << "a" << QByteArray() << "" << "";
        // Qt's default decoding skips characters outside the alphabet and would read "aG*k" as
        // "aGk", which is "hi"; this row demands a refusal instead.
        QTest::newRow("key with foreign characters") << "AccountName=a;AccountKey=aG*k" << false << "a" << QByteArray() << "" << "";
        // The piece without "=" sets no account, yet the key after it is still read.
        QTest::newRow("setting without value separator") << "AccountName;AccountKey=aGk=" << false << "" << QByteArray("hi") << "" << "";
        // The only "=" of the second setting is its closing padding, so no setting named
        // AccountKey results and the key stays empty.
        QTest::newRow("scrambled, not yet restored") << "AccountName=a;AccountKey#TVK#aGk=" << false << "a" << QByteArray() << "" << "";
        // The portal's form for a shared access signature: no account key; the signature
        // is the query every request carries, as given (its "=" and "&" kept).
        const QString sas = "sv=2021-12-02&ss=b&srt=sco&sp=rwdlac&se=2099-01-01T00:00:00Z&spr=https&sig=a%2Bb%3D";
        QTest::newRow("shared access signature")
            << "BlobEndpoint=https://tovrekcloud.blob.core.windows.net/;SharedAccessSignature=" + sas << true << ""
            << QByteArray() << "" << sas;
        // The blanks and the leading "?" are dropped, so the result equals the bare query of the
        // row above.
        QTest::newRow("signature with its question mark, blanks, closing ';'")
            << " SharedAccessSignature = ?" + sas + " ;BlobEndpoint=https://x/;" << true << "" << QByteArray() << "" << sas;
        QTest::newRow("signature without sig") << "SharedAccessSignature=sv=2021-12-02&sp=r" << false << "" << QByteArray()
                                               << "" << "";
        QTest::newRow("empty signature") << "AccountName=a;SharedAccessSignature=" << false << "a" << QByteArray() << "" << "";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, account);
        QFETCH(QByteArray, key);
        QFETCH(QString, suffix);
        QFETCH(QString, signature);
        const BlobConnectionString parsed = BlobConnectionString::parse(text);
        QCOMPARE(parsed.isValid(), valid);
        QCOMPARE(parsed.accountName(), account);
        QCOMPARE(parsed.accountKey(), key);
        // An absent setting must read as empty: the emulator row, for one, names no
        // EndpointSuffix.
        QCOMPARE(parsed.value(QStringLiteral("EndpointSuffix")), suffix);
        QCOMPARE(parsed.sharedAccessSignature(), signature.toLatin1());
    }
};

QTEST_GUILESS_MAIN(TestBlobConnectionString)
#include "tst_BlobConnectionString.moc"
