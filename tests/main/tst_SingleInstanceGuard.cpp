#include <QtTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "main/SingleInstanceGuard.h"

class TestSingleInstanceGuard : public QObject
{
    Q_OBJECT

    // A key of this test run only, so that parallel tests never meet.
    QString uniqueKey(const char *name) const
    {
        return QStringLiteral("orbanis.test.%1.%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(name));
    }

private slots:
    void keysAreLowerCaseSha1()
    {
        SingleInstanceGuard guard(QStringLiteral("com.pellam.orbanis"));
        QCOMPARE(guard.memLockKey(), QStringLiteral("f0b81c900491013e13fb8b83bee6c95b6c7f9b32"));
        QCOMPARE(guard.sharedmemKey(), QStringLiteral("8c492b7fe8410a7d9e7f019d6a3445db09c079c3"));
        QCOMPARE(SingleInstanceGuard::generateKeyHash(QStringLiteral("com.pellam.orbanis"),
                                                      QStringLiteral("_memLockKey")),
                 guard.memLockKey());
    }

    void secondGuardInOneProcessIsRefused()
    {
        const QString key = uniqueKey("two");
        SingleInstanceGuard first(key);
        QVERIFY(first.tryToRun());
        QVERIFY(!first.tryToRun()); // already the owner: asking again is refused too

        {
            SingleInstanceGuard second(key);
            QVERIFY(!second.tryToRun());
        }
        // The refused guard's clean-up must not have dropped the owner's lock.
        SingleInstanceGuard third(key);
        QVERIFY(!third.tryToRun());

        first.release();
        SingleInstanceGuard fourth(key);
        QVERIFY(fourth.tryToRun());
    }

    // A start refused by a running instance tells the user why, and says so differently
    // while that instance is closing (its close waits for work it stops), when the user
    // may simply try again in a moment.
    void refusalTellsWhatTheHolderDoes()
    {
        const QString key = uniqueKey("told");
        const QString running = QStringLiteral("Orbanis Desktop is already running.");
        const QString closing = QStringLiteral("Orbanis Desktop is still closing. Start it again once it has closed.");
        SingleInstanceGuard first(key);
        QVERIFY(first.tryToRun());
        SingleInstanceGuard second(key);
        QVERIFY(!second.tryToRun());
        QCOMPARE(second.refusalText(), running);
        first.markClosing();
        QVERIFY(!second.tryToRun());
        QCOMPARE(second.refusalText(), closing);
        first.release();
        // The next holder runs: a start it refuses hears so, not the closing of the one before.
        SingleInstanceGuard next(key);
        QVERIFY(next.tryToRun());
        QVERIFY(!second.tryToRun());
        QCOMPARE(second.refusalText(), running);
    }

    // A holder killed without releasing must not lock the program out.
    void killedHolderDoesNotLockOut()
    {
        const QString key = uniqueKey("stale");
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            auto *guard = new SingleInstanceGuard(key);
            const char ok = guard->tryToRun() ? '1' : '0';
            if (::write(pipeFds[1], &ok, 1) != 1)
                ::_exit(3);
            ::raise(SIGKILL);
            ::_exit(2);
        }
        ::close(pipeFds[1]);
        char childOwned = 0;
        QCOMPARE(::read(pipeFds[0], &childOwned, 1), ssize_t(1));
        ::close(pipeFds[0]);
        QCOMPARE(childOwned, '1');
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGKILL);

        SingleInstanceGuard next(key);
        QVERIFY(next.tryToRun());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_SingleInstanceGuard.moc"
