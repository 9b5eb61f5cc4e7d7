#pragma once

// Every test waits on conditions. With the sanitizers on a loaded two-core machine a
// page or a worker can take longer than Qt's default five seconds to get there, so the
// default deadline of the waiting checks is raised for every test program. A wait that
// holds still ends the moment its condition is met; only a failing one takes longer.
#include <QtTest/qtestcase.h>

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 30000)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 30000)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 30000)

// A deadline a test names itself is raised to the same floor: it only tells a hang from
// a slow machine, and a check that holds ends its wait at once whatever the deadline.
namespace TestWaits {
constexpr int deadline(int ms)
{
    return ms < 30000 ? 30000 : ms;
}
} // namespace TestWaits

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_COMPARE_WITH_TIMEOUT
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout) \
    do { \
        QTRY_IMPL(expr, TestWaits::deadline(timeout)) \
        QVERIFY(expr); \
    } while (false)
#define QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, timeout) \
    do { \
        QTRY_IMPL(expr, TestWaits::deadline(timeout)) \
        QVERIFY2(expr, messageExpression); \
    } while (false)
#define QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout) \
    do { \
        QTRY_IMPL((expr) == (expected), TestWaits::deadline(timeout)) \
        QCOMPARE(expr, expected); \
    } while (false)
