/*
 * Walks two version texts side by side with one index each, comparing digit runs by length and
 * then by digit, so no number is converted and none can overflow.
 */
#include "utility/VersionOrder.h"

namespace VersionOrderDetail {
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}
} // namespace VersionOrderDetail

int VersionOrder::compare(const QString &a, const QString &b)
{
    using VersionOrderDetail::isAsciiDigit;
    qsizetype i = 0;
    qsizetype j = 0;
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    while (i < na && j < nb) {
        if (isAsciiDigit(a.at(i)) && isAsciiDigit(b.at(j))) {
            // Skip leading zeros, then the longer run is the larger number; runs of
            // equal length compare digit by digit.
            while (i < na && a.at(i) == u'0')
                ++i;
            while (j < nb && b.at(j) == u'0')
                ++j;
            qsizetype ea = i;
            qsizetype eb = j;
            while (ea < na && isAsciiDigit(a.at(ea)))
                ++ea;
            while (eb < nb && isAsciiDigit(b.at(eb)))
                ++eb;
            const qsizetype la = ea - i;
            const qsizetype lb = eb - j;
            // With the zeros gone, "2.10" against "2.9" has runs of 2 and 1 digits, so the first
            // is larger. A run of zeros has length 0 and sorts below any other number.
            if (la != lb)
                return la < lb ? -1 : 1;
            for (; i < ea; ++i, ++j) {
                if (a.at(i) != b.at(j))
                    return a.at(i).unicode() < b.at(j).unicode() ? -1 : 1;
            }
            // Both indices now stand behind their runs, which may differ in length in the texts:
            // "1.0" and "1.00" both end here and compare equal.
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i).unicode() < b.at(j).unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up, so the one with something left comes after: "1.0" is newer than "1".
    if (i < na)
        return 1;
    if (j < nb)
        return -1;
    return 0;
}
