/*
 * Checks two groups of small helpers: those that store a value in an owner's field and emit its
 * change signal, and one that removes an inner entry from a nested container. The store tests
 * watch a small QObject through signal spies and compare the return value, the field and the
 * number of emissions. The removal test runs the same request against a map of lists and a map of
 * maps, which must end up with the same keys.
 */
#include <QtTest>

#include <QList>
#include <QMap>
#include <QSignalSpy>

#include "utility/RemoveNested.h"
#include "utility/StoreIfChanged.h"

namespace tst_NotifyingHelpers {

// A property owner whose signals take no argument or the value.
class Owner : public QObject
{
    Q_OBJECT
public:
    // The "same values" rows depend on these starting values: 0 and a null string.
    int plain = 0;
    QString text;
signals:
    void plainChanged();
    void textChanged(QString text);
};

} // namespace tst_NotifyingHelpers

using tst_NotifyingHelpers::Owner;

class TestNotifyingHelpers : public QObject
{
    Q_OBJECT

private slots:
    // An unchanged value announces nothing; a changed one is stored and announced once,
    // with the value where the signal takes one. storeAndAnnounce always announces.
    void storeAndAnnounce_data()
    {
        QTest::addColumn<bool>("always");
        QTest::addColumn<int>("plainValue");
        QTest::addColumn<QString>("textValue");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("announced");
        QTest::newRow("if changed: same values") << false << 0 << QString() << false << 0;
        QTest::newRow("if changed: new values") << false << 7 << QStringLiteral("x") << true << 1;
        QTest::newRow("always: same values") << true << 0 << QString() << false << 1;
        QTest::newRow("always: new values") << true << 7 << QStringLiteral("x") << true << 1;
    }
    // This slot hides the free function of the same name inside the class, which is why the calls
    // below are written with a leading "::".
    void storeAndAnnounce()
    {
        QFETCH(bool, always);
        QFETCH(int, plainValue);
        QFETCH(QString, textValue);
        QFETCH(bool, changed);
        QFETCH(int, announced);
        Owner owner;
        // The spies must be connected before the store, since they record only what is emitted
        // after their construction.
        QSignalSpy plainSpy(&owner, &Owner::plainChanged);
        QSignalSpy textSpy(&owner, &Owner::textChanged);
        if (always) {
            ::storeAndAnnounce(&owner, owner.plain, plainValue, &Owner::plainChanged);
            ::storeAndAnnounce(&owner, owner.text, textValue, &Owner::textChanged);
        } else {
            QCOMPARE(storeIfChanged(&owner, owner.plain, plainValue, &Owner::plainChanged), changed);
            QCOMPARE(storeIfChanged(&owner, owner.text, textValue, &Owner::textChanged), changed);
        }
        QCOMPARE(owner.plain, plainValue);
        QCOMPARE(owner.text, textValue);
        QCOMPARE(plainSpy.count(), announced);
        QCOMPARE(textSpy.count(), announced);
        // Without an emission the spy's list is empty and first() must not be called on it.
        if (announced)
            QCOMPARE(textSpy.first().first().toString(), textValue);
    }

    // A sub-device leaves its fixture's list or map; the fixture's entry goes with the
    // last one, and nothing else changes.
    void removeNested_data()
    {
        QTest::addColumn<qint64>("uid");
        QTest::addColumn<int>("sub");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QList<qint64>>("uidsLeft");
        QTest::addColumn<QList<int>>("subsOfOne");
        // The last column is what remains of fixture 1, whichever fixture the row addresses. Here
        // removing 2 leaves {0}; in the next row fixture 3 loses its only sub-device and its key,
        // while fixture 1 keeps {0, 2}.
        QTest::newRow("one of two") << qint64(1) << 2 << true << QList<qint64>{1, 3} << QList<int>{0};
        QTest::newRow("last one") << qint64(3) << 0 << true << QList<qint64>{1} << QList<int>{0, 2};
        QTest::newRow("unknown sub-device") << qint64(1) << 9 << false << QList<qint64>{1, 3} << QList<int>{0, 2};
        QTest::newRow("unknown fixture") << qint64(5) << 0 << false << QList<qint64>{1, 3} << QList<int>{0, 2};
    }
    void removeNested()
    {
        QFETCH(qint64, uid);
        QFETCH(int, sub);
        QFETCH(bool, removed);
        QFETCH(QList<qint64>, uidsLeft);
        QFETCH(QList<int>, subsOfOne);
        // Fixture 1 lists sub-device 2 twice, which a map cannot do, to show that one call removes
        // both.
        QMap<qint64, QList<int>> lists{{1, {0, 2, 2}}, {3, {0}}};
        QMap<qint64, QMap<int, QString>> maps{{1, {{0, "a"}, {2, "b"}}}, {3, {{0, "c"}}}};
        QCOMPARE(::removeNested(lists, uid, sub), removed);
        QCOMPARE(::removeNested(maps, uid, sub), removed);
        QCOMPARE(lists.keys(), uidsLeft);
        QCOMPARE(maps.keys(), uidsLeft);
        // Every occurrence leaves a list.
        QList<int> listed = lists.value(1);
        // Folds the adjacent duplicates so that an untouched {0, 2, 2} compares equal to the map's
        // keys {0, 2}. A removal that left one 2 behind would still show, as {0, 2} instead of
        // {0}.
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        QCOMPARE(listed, subsOfOne);
        QCOMPARE(maps.value(1).keys(), subsOfOne);
    }
};

QTEST_GUILESS_MAIN(TestNotifyingHelpers)
#include "tst_NotifyingHelpers.moc"
