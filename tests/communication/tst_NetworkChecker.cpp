/*
 * Drives a NetworkChecker with a fake reachability source and checks how levels become one boolean
 * and when a change of it is announced. Each transition row starts the source at one level, moves
 * it to another and compares the emitted values with the checker's state. The later tests separate
 * the announced state, which setLastState() can force, from reachability(), which asks the source
 * again.
 */
#include <QtTest>

#include "FakeReachability.h"
#include "communication/NetworkChecker.h"
#include "platform/InterfaceReachabilitySource.h"
#include "platform/ReachabilitySource.h"

using R = QNetworkInformation::Reachability;

class TestNetworkChecker : public QObject
{
    Q_OBJECT
private slots:
    void transitions_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("startState");
        QTest::addColumn<QList<bool>>("emitted");
        const auto row = [](const char *n, R a, R b, bool start, QList<bool> e) {
            QTest::newRow(n) << int(a) << int(b) << start << e;
        };
        // Disconnected and Unknown count as unreachable, Local, Site and Online as reachable. A
        // signal is expected only when that boolean flips: Local to Online changes the level but
        // stays true, so its list is empty.
        row("disconnected to site", R::Disconnected, R::Site, false, {true});
        row("local to online", R::Local, R::Online, true, {});
        row("online to unknown", R::Online, R::Unknown, true, {false});
        row("unknown to disconnected", R::Unknown, R::Disconnected, false, {});
        row("unknown to local", R::Unknown, R::Local, false, {true});
        row("site to disconnected", R::Site, R::Disconnected, true, {false});
        row("online to online", R::Online, R::Online, true, {});
    }
    void transitions()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, startState);
        QFETCH(QList<bool>, emitted);
        // The raw pointer is kept to drive the source after the checker has been given it, so the
        // fake has to live until change() has run.
        auto *fake = new FakeReachability(R(from));
        NetworkChecker checker(fake);
        QCOMPARE(checker.lastState(), startState);
        QCOMPARE(checker.reachability(), startState);
        QSignalSpy spy(&checker, &NetworkChecker::nwReachabilityChanged);
        fake->change(R(to));
        QList<bool> got;
        // The emitted values are compared as a list, so a duplicate or an extra signal fails the
        // row as much as a wrong value does.
        for (const auto &args : spy)
            got.append(args.first().toBool());
        QCOMPARE(got, emitted);
        QCOMPARE(checker.lastState(), NetworkChecker::isReachable(R(to)));
        QCOMPARE(checker.reachability(), NetworkChecker::isReachable(R(to)));
    }

    void setLastStateOnlyOnChange()
    {
        NetworkChecker checker(new FakeReachability(R::Disconnected));
        QSignalSpy spy(&checker, &NetworkChecker::nwReachabilityChanged);
        checker.setLastState(false);
        checker.setLastState(true);
        checker.setLastState(true);
        QCOMPARE(spy.count(), 1);
    }

    void reachabilityAsksTheSourceNow()
    {
        auto *fake = new FakeReachability(R::Online);
        NetworkChecker checker(fake);
        checker.setLastState(false); // the announced state is not what reachability() reports
        QVERIFY(checker.reachability());
    }

    void processInstanceNeverNull()
    {
        // Whatever backend this machine offers (or none), there is a checker and an answer.
        NetworkChecker *c = NetworkChecker::instance();
        QVERIFY(c);
        QCOMPARE(NetworkChecker::instance(), c);
    }

    void ownWatcherWithoutBackend()
    {
        // The fall-back source must work without any backend loaded.
        NetworkChecker checker(new InterfaceReachabilitySource(nullptr, 50));
        // A second source takes its own reading of the machine, so the comparison below assumes
        // that the interfaces do not change between the two readings.
        const R now = InterfaceReachabilitySource().reachability();
        QVERIFY(now == R::Local || now == R::Disconnected);
        QCOMPARE(checker.lastState(), now == R::Local);
    }
};

QTEST_GUILESS_MAIN(TestNetworkChecker)
#include "tst_NetworkChecker.moc"
