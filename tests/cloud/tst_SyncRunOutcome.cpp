#include <QtTest>

#include "cloud/SyncRunOutcome.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_SyncRunOutcome {

namespace {
SyncRunOutcome outcome()
{
    return SyncRunOutcome({"FIRMWARE", "FIXTURE", "GDTF", "PARTSFINDER"});
}
QStringList keys(const QString &stem, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("%1_%2").arg(stem).arg(i));
    return list;
}
} // namespace

class TestSyncRunOutcome : public QObject
{
    Q_OBJECT

private slots:
    // A large library cut early: the end text names a few and counts the rest; the log
    // (every name) and the count account for every package the run set out to fetch.
    void manyNamesAreCounted()
    {
        SyncRunOutcome run = outcome();
        const QStringList all = keys("P", 40);
        run.fetching(1, all);
        for (int i = 0; i < 3; ++i)
            run.broughtIn(1, all.at(i));
        for (int i = 3; i < 10; ++i)
            run.failed(1, all.at(i));
        const std::array<QStringList, 4> waiting{{{}, all.mid(9), {}, {}}};
        QCOMPARE(run.lines(waiting, 5).value(1),
                 "FIXTURE: 3/40 brought in; failed: P_3, P_4, P_5, P_6, P_7 and 2 more; "
                 "not reached: P_10, P_11, P_12, P_13, P_14 and 25 more");
        const QString full = run.lines(waiting, -1).value(1);
        for (int i = 0; i < all.size(); ++i) {
            const QRegularExpression named("\\b" + all.at(i) + "\\b");
            QVERIFY2(full.contains(named) == (i >= 3), qPrintable(all.at(i)));
        }
        QCOMPARE(run.lines(waiting, 5).value(0), "FIRMWARE: not reached");
    }

    // A download the user asked for speaks of its own library only; a whole run names
    // the libraries it never reached too.
    void reachedLibraries()
    {
        SyncRunOutcome run = outcome();
        run.clear(false);
        run.fetching(3, {"K"});
        QCOMPARE(run.lines({}, SyncRunOutcome::NamedAtMost), QStringList{"PARTSFINDER: 0/1 brought in; not reached: K"});
        run.clear();
        run.fetching(3, {"K"});
        QCOMPARE(run.lines({}, SyncRunOutcome::NamedAtMost),
                 (QStringList{"FIRMWARE: not reached", "FIXTURE: not reached", "GDTF: not reached",
                              "PARTSFINDER: 0/1 brought in; not reached: K"}));
    }

    // What a library's count says in each way a run can leave it.
    void libraryLines_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("line");
        // f: fetching A,B; a: C added to the queue; b: brought in; x: failed; l: list failed
        QTest::newRow("all brought in") << "f bA bB" << "GDTF: 2/2 brought in";
        QTest::newRow("nothing to fetch") << "" << "GDTF: 0/0 brought in";
        QTest::newRow("one added while fetching") << "f a bA bC" << "GDTF: 2/3 brought in; not reached: B";
        QTest::newRow("failed, then brought in by a later attempt") << "f xA bA bB" << "GDTF: 2/2 brought in";
        QTest::newRow("a key that left the queue unfetched") << "f bA" << "GDTF: 1/2 brought in; not reached: B";
        QTest::newRow("list refused") << "l" << "GDTF: list not taken in, nothing fetched";
    }
    void libraryLines()
    {
        QFETCH(QString, steps);
        QFETCH(QString, line);
        SyncRunOutcome run = outcome();
        run.fetching(2, {});
        for (const QString &step : steps.split(' ', Qt::SkipEmptyParts)) {
            const QString key = step.mid(1);
            switch (step.at(0).toLatin1()) {
            case 'f': run.fetching(2, {"A", "B"}); break;
            case 'a': run.added(2, "C"); break;
            case 'b': run.broughtIn(2, key); break;
            case 'x': run.failed(2, key); break;
            case 'l': run.listFailed(2); break;
            }
        }
        QVERIFY(run.anyReached());
        QCOMPARE(run.lines({}, SyncRunOutcome::NamedAtMost).value(2), line);
        run.clear();
        QVERIFY(!run.anyReached());
    }
};

} // namespace tst_SyncRunOutcome

using tst_SyncRunOutcome::TestSyncRunOutcome;
QTEST_GUILESS_MAIN(TestSyncRunOutcome)
#include "tst_SyncRunOutcome.moc"
