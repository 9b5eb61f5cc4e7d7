#pragma once

#include <QList>
#include <QStringList>

// The self tests of a device: the last acknowledged test and the test descriptions.
struct SelfTestInfo
{
    quint8 state = 0;
    QStringList descriptions;  // in the fixture's order
    // The fixture's own number of each test in `descriptions` (PERFORM_SELFTEST sends it;
    // 0 there means "off"). Read with the descriptions; empty when none was read.
    QList<quint8> numbers;
    // Whether the test `state` names runs: this program started it and the fixture has
    // not reported since that no test runs.
    bool running = false;

    // The number a pick of the test at `index` in `descriptions` sends; -1 when there is
    // no such test, or its number was not read: a place is no test number (0 would stop a
    // test, 1 start whatever the fixture numbers 1).
    int numberAt(int index) const
    {
        if (index < 0 || index >= descriptions.size() || index >= numbers.size())
            return -1;
        return numbers.at(index);
    }
    // The position in `descriptions` of the test numbered `number`; -1 for none. Without
    // numbers read the number is taken as a position: shown only, never sent.
    int indexOf(int number) const { return numbers.isEmpty() ? number : int(numbers.indexOf(quint8(number))); }

    bool operator==(const SelfTestInfo &other) const = default;
};
