// Which answers are sent again, and how long is waited before: a write that may have
// been carried out is not repeated, and whatever an answer asks, no wait is unbounded.
#include <QtTest>

#include "cloud/BlobRetry.h"
#include "cloud/SharedKeySigner.h"

// Qt Test runs each _data() function first and then its partner once per row; QFETCH finds a
// column by name and type, so both must change together. A default-constructed BlobRetry is used,
// so the rows pin its default limits.
class TestBlobRetry : public QObject
{
    Q_OBJECT
private slots:
    void shouldRetry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("repeatable");
        QTest::addColumn<bool>("again");
        // 503 and 429 are sent again even with repeatable false, while 500, 502 and 504 depend on
        // that flag: the same 500 after one sending gives true for a read and false for a
        // conditional write.
        QTest::newRow("503 busy") << 503 << 1 << false << true;
        QTest::newRow("429 too many") << 429 << 1 << false << true;
        QTest::newRow("500 timed out, a read") << 500 << 1 << true << true;
        QTest::newRow("500 on a conditional write") << 500 << 1 << false << false;
        QTest::newRow("502 gateway, a read") << 502 << 2 << true << true;
        QTest::newRow("504 gateway on a delete") << 504 << 1 << false << false;
        // Status and flag would both allow another try here, so only the count of 4 can turn the
        // answer to false.
        QTest::newRow("last attempt spent") << 503 << 4 << true << false;
        QTest::newRow("no answer") << 0 << 1 << true << false;
        QTest::newRow("refused") << 403 << 1 << true << false;
        QTest::newRow("missing") << 404 << 1 << true << false;
        QTest::newRow("condition") << 412 << 1 << true << false;
        QTest::newRow("success") << 200 << 1 << true << false;
    }
    void shouldRetry()
    {
        QFETCH(int, status);
        QFETCH(int, sent);
        QFETCH(bool, repeatable);
        QFETCH(bool, again);
        QCOMPARE(BlobRetry{}.shouldRetry(status, sent, repeatable), again);
    }

    void waitMs_data()
    {
        // Must equal the now in waitMs(): the date rows are offsets from it, so a difference would
        // shift the expected 5000 and 0.
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
        QTest::addColumn<int>("sent");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("wait");
        QTest::newRow("first wait") << 1 << QByteArray() << 1000;
        QTest::newRow("doubled") << 2 << QByteArray() << 2000;
        QTest::newRow("doubled again") << 3 << QByteArray() << 4000;
        // Doubling 1000 for the 30th wait would give 1000 * 2^29, about 537 billion, far beyond an
        // int; the cap has to win without an overflow.
        QTest::newRow("never beyond the cap") << 30 << QByteArray() << 30000;
        QTest::newRow("seconds asked") << 1 << QByteArray("7") << 7000;
        // A zero is a valid answer and differs from an absent one, which would give 4000 after
        // three sendings.
        QTest::newRow("no wait asked") << 3 << QByteArray("0") << 0;
        QTest::newRow("an hour asked") << 1 << QByteArray("3600") << 30000;
        // Fits 64 bits as seconds but not once multiplied by 1000, so the limit must hold before
        // the conversion to milliseconds can overflow.
        QTest::newRow("a huge number asked") << 1 << QByteArray("99999999999999999") << 30000;
        QTest::newRow("a date asked") << 1 << SharedKeySigner::httpDate(now.addSecs(5)) << 5000;
        QTest::newRow("a date passed") << 1 << SharedKeySigner::httpDate(now.addSecs(-5)) << 0;
        QTest::newRow("a far date") << 1 << SharedKeySigner::httpDate(now.addDays(2)) << 30000;
        // An unusable value counts as none, so the doubling applies: 2000 after two sendings.
        QTest::newRow("negative") << 2 << QByteArray("-5") << 2000;
        QTest::newRow("not understood") << 2 << QByteArray("soon") << 2000;
    }
    void waitMs()
    {
        QFETCH(int, sent);
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, wait);
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
        QCOMPARE(BlobRetry{}.waitMs(sent, retryAfter, now), wait);
    }

    // The service's dates read back to the moment they were written.
    void httpDateRoundTrip()
    {
        // Whole seconds only, because an HTTP date carries no fraction and the comparison would
        // fail with one.
        const QDateTime when(QDate(2026, 12, 13), QTime(22, 4, 5), Qt::UTC);
        QCOMPARE(SharedKeySigner::fromHttpDate(SharedKeySigner::httpDate(when)), when);
        QVERIFY(!SharedKeySigner::fromHttpDate("yesterday").isValid());
    }
};

QTEST_GUILESS_MAIN(TestBlobRetry)
#include "tst_BlobRetry.moc"
