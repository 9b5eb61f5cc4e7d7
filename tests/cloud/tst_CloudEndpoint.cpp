/*
 * Checks which service addresses a CloudEndpoint accepts, how it builds container and document
 * addresses from them, and which addresses it counts as its own. No request is sent: the tests
 * only compare URLs and flags. A refused address still yields an object, and isValid() tells it
 * apart.
 */
#include <QtTest>

#include "cloud/CloudEndpoint.h"

class TestCloudEndpoint : public QObject
{
    Q_OBJECT

private slots:
    void production()
    {
        const CloudEndpoint endpoint = CloudEndpoint::production();
        QVERIFY(endpoint.isValid());
        QCOMPARE(endpoint.serviceUrl().scheme(), QStringLiteral("https"));
        QCOMPARE(endpoint.libraryContainer(), QStringLiteral("orbanis"));
        // The expected address is built from serviceUrl(), so the test holds for whichever
        // production host is set.
        QCOMPARE(endpoint.containerDocument(QStringLiteral("Account_Info.json")).toString(),
                 endpoint.serviceUrl().toString() + QStringLiteral("/orbanis/Account_Info.json"));
    }

    // Plain http only on this machine; https anywhere; nothing with user info.
    void injected_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        // Qt Test turns these plain literals into QString for the column.
        QTest::newRow("https") << "https://example.test" << true;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:10000/devstoreaccount1" << true;
        QTest::newRow("http loopback 127/8") << "http://127.0.0.2:10000" << true;
        QTest::newRow("http localhost") << "http://localhost:10000/a" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:10000/a" << true;
        QTest::newRow("http elsewhere") << "http://example.test/a" << false;
        QTest::newRow("http private address") << "http://10.0.0.1/a" << false;
        // The host begins with the loopback address but is an ordinary name, so a prefix
        // comparison would wrongly accept it.
        QTest::newRow("http name posing as loopback") << "http://127.0.0.1.example.test/a" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a" << false;
        QTest::newRow("user info") << "https://user:pw@example.test" << false;
        QTest::newRow("query") << "https://example.test/?sv=1" << false;
        QTest::newRow("no host") << "https:///a" << false;
    }
    void injected()
    {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        QCOMPARE(CloudEndpoint::injected(QUrl(url)).isValid(), valid);
    }

    void contains()
    {
        // The trailing slash must not be doubled: the container follows as "/acct/orbanis".
        const CloudEndpoint endpoint = CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:10000/acct/")));
        QVERIFY(endpoint.isValid());
        QCOMPARE(endpoint.containerUrl().toString(), QStringLiteral("http://127.0.0.1:10000/acct/orbanis"));
        QVERIFY(endpoint.contains(QUrl(QStringLiteral("http://127.0.0.1:10000/acct/orbanis/Account_Info.json"))));
        // Each refused address departs in one respect: port, scheme, then account path. The last,
        // "acctx", begins with "acct", so a path match has to end at a slash.
        QVERIFY(!endpoint.contains(QUrl(QStringLiteral("http://127.0.0.1:10001/acct/orbanis/Account_Info.json"))));
        QVERIFY(!endpoint.contains(QUrl(QStringLiteral("https://127.0.0.1:10000/acct/orbanis/Account_Info.json"))));
        QVERIFY(!endpoint.contains(QUrl(QStringLiteral("http://127.0.0.1:10000/other/orbanis/Account_Info.json"))));
        QVERIFY(!endpoint.contains(QUrl(QStringLiteral("http://127.0.0.1:10000/acctx/orbanis"))));
    }
};

QTEST_GUILESS_MAIN(TestCloudEndpoint)
#include "tst_CloudEndpoint.moc"
