#pragma once

#include <QStringList>

// The dimmer curve of a device, from the standard curve parameters (with their list of
// descriptions) or from the maker's own curve parameter (built-in names, no list).
struct DimmerCurveInfo
{
    quint8 hasCurveList = 0;  // 1: from CURVE with descriptions; 0: from the maker's parameter
    quint8 current = 0;
    quint8 count = 0;
    QStringList descriptions;  // curves 1..count

    // The names offered when the device has no curve list of its own.
    static QStringList builtInCurveNames();

    bool operator==(const DimmerCurveInfo &other) const = default;
};
