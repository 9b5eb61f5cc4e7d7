#pragma once

#include <QString>

// The one order of version texts: runs of ASCII digits compare by their value (any
// length, leading zeros ignored), everything else by UTF-16 code unit. It does not
// depend on the locale, so "10.0" is newer than "9.0" also in the C locale, where a
// collator's numeric mode does nothing.
class VersionOrder
{
public:
    // < 0 when a comes before b, 0 when they are equal in this order, > 0 after.
    static int compare(const QString &a, const QString &b);
    // True when candidate is strictly newer than stored.
    static bool isNewer(const QString &candidate, const QString &stored) { return compare(candidate, stored) > 0; }
};
