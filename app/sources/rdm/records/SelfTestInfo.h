#pragma once

#include <QStringList>

// The self tests of a device: the last acknowledged test and the test descriptions.
struct SelfTestInfo
{
    quint8 state = 0;
    QStringList descriptions;  // tests 0 to 9

    bool operator==(const SelfTestInfo &other) const = default;
};
