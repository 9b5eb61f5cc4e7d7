#include <QtTest>

#include <mutex>
#include <thread>

#include "utility/TicketLock.h"

// The exchange lock of a link: whoever asked first goes first, also against a thread
// that gives the lock up and asks again at once (the reader's stream of probes).
class TestTicketLock : public QObject
{
    Q_OBJECT

private slots:
    void servedInTheOrderAsked()
    {
        TicketLock lock;
        std::mutex orderMutex;
        QStringList order;
        auto note = [&](const QString &who) {
            std::lock_guard guard(orderMutex);
            order << who;
        };
        lock.lock(); // the exchange under way
        std::thread first([&] {
            std::lock_guard guard(lock);
            note(QStringLiteral("first"));
        });
        QTRY_COMPARE_WITH_TIMEOUT(lock.queued(), 2, 10000);
        std::thread second([&] {
            std::lock_guard guard(lock);
            note(QStringLiteral("second"));
        });
        QTRY_COMPARE_WITH_TIMEOUT(lock.queued(), 3, 10000);
        // The holder lets go and asks again at once: it queues behind both.
        lock.unlock();
        lock.lock();
        note(QStringLiteral("holder again"));
        lock.unlock();
        first.join();
        second.join();
        QCOMPARE(order, (QStringList{"first", "second", "holder again"}));
        QCOMPARE(lock.queued(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTicketLock)
#include "tst_TicketLock.moc"
