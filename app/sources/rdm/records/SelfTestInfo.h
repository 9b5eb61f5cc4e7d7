#pragma once

#include <QList>
#include <QStringList>

// The self tests of a device: the last acknowledged test and the test descriptions.
struct SelfTestInfo
{
    quint8 state = 0;
    QStringList descriptions;  // in the fixture's order
    // The fixture's own number of each test in `descriptions` (PERFORM_SELFTEST sends it;
    // 0 there means "off"). Empty: the tests are numbered by their position from 0.
    QList<quint8> numbers;
    // Whether the test `state` names runs: this program started it and the fixture has
    // not reported since that no test runs.
    bool running = false;

    // The number a pick of the test at `index` in `descriptions` sends; -1 when there is
    // no such test.
    int numberAt(int index) const
    {
        if (index < 0)
            return -1;
        if (numbers.isEmpty())
            return index;
        return index < numbers.size() ? numbers.at(index) : -1;
    }
    // The position in `descriptions` of the test numbered `number`; -1 for none.
    int indexOf(int number) const { return numbers.isEmpty() ? number : int(numbers.indexOf(quint8(number))); }

    bool operator==(const SelfTestInfo &other) const = default;
};
