/*
 * Checks two static functions: one turns a cursor position and a window rectangle into a hit code,
 * the other turns such a code into Qt edge flags. QtTest runs each test once per row of the
 * `_data` slot sharing its name. Both tables use the same codes, so renumbering one means changing
 * the other.
 */
#include <QtTest>

#include "main/NativeEventFilter.h"

class TestNativeEventFilter : public QObject
{
    Q_OBJECT
private slots:
    void hitTest_data()
    {
        // Window rectangle left 100, top 50, right 900, bottom 650 (right and bottom
        // just past the last pixel, as the window system gives them).
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<int>("expected");
        QTest::newRow("7 left, 7 top") << QPoint(107, 57) << 13;
        // The border is less than 8 pixels deep: 107 - 100 = 7 still hits it, 108 - 100 = 8 is
        // client area.
        QTest::newRow("8 left, 100 top") << QPoint(108, 150) << 1;
        QTest::newRow("on the right edge") << QPoint(900, 300) << 11;
        QTest::newRow("7 inside right") << QPoint(893, 300) << 11;
        QTest::newRow("8 inside right") << QPoint(892, 300) << 1;
        QTest::newRow("left edge") << QPoint(100, 300) << 10;
        QTest::newRow("top edge") << QPoint(500, 50) << 12;
        QTest::newRow("7 below top") << QPoint(500, 57) << 12;
        QTest::newRow("bottom edge") << QPoint(500, 650) << 15;
        QTest::newRow("top-right") << QPoint(899, 51) << 14;
        QTest::newRow("bottom-left") << QPoint(101, 649) << 16;
        QTest::newRow("bottom-right") << QPoint(900, 650) << 17;
        QTest::newRow("centre") << QPoint(500, 300) << 1;
        // The distance here is -1, so an upper limit alone would wrongly report the left border.
        QTest::newRow("left of the window") << QPoint(99, 300) << 1;
    }
    void hitTest()
    {
        QFETCH(QPoint, cursor);
        QFETCH(int, expected);
        // QRect::right() is 899 here, not 900; passing it on unadjusted would make x = 892 hit the
        // border (899 - 892 = 7).
        QCOMPARE(NativeEventFilter::hitTest(cursor, 100, 50, 900, 650), expected);
        // The same window as a Qt rectangle.
        QCOMPARE(NativeEventFilter::hitTest(cursor, QRect(100, 50, 800, 600)), expected);
    }

    void edges_data()
    {
        QTest::addColumn<int>("hit");
        QTest::addColumn<int>("edges");
        QTest::newRow("client") << 1 << 0;
        QTest::newRow("left") << 10 << int(Qt::LeftEdge);
        QTest::newRow("right") << 11 << int(Qt::RightEdge);
        QTest::newRow("top") << 12 << int(Qt::TopEdge);
        // A corner is the OR of its two edges, cast to match the int column.
        QTest::newRow("top-left") << 13 << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("top-right") << 14 << int(Qt::TopEdge | Qt::RightEdge);
        QTest::newRow("bottom") << 15 << int(Qt::BottomEdge);
        QTest::newRow("bottom-left") << 16 << int(Qt::BottomEdge | Qt::LeftEdge);
        QTest::newRow("bottom-right") << 17 << int(Qt::BottomEdge | Qt::RightEdge);
    }
    void edges()
    {
        QFETCH(int, hit);
        QFETCH(int, edges);
        QCOMPARE(int(NativeEventFilter::edgesFor(hit)), edges);
    }
};

QTEST_GUILESS_MAIN(TestNativeEventFilter)
#include "tst_NativeEventFilter.moc"
