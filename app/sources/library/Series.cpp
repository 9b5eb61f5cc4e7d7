/*
 * Adds up the sizes of the version lists two levels down; an empty tree gives 0.
 */
#include "library/Series.h"

int Series::versionCount(const QList<Series> &list)
{
    int count = 0;
    for (const Series &series : list) {
        for (const SeriesFixture &fixture : series.fixtures)
            count += int(fixture.versions.size());
    }
    return count;
}
