#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "library/SeriesFixture.h"

// One series of a library tree (the top level), passed by value as QList<Series>.
struct Series
{
    int isSelected = 0;
    int isFavorite = 0;
    QString name;
    QList<SeriesFixture> fixtures;

    bool operator==(const Series &other) const = default;

    // The number of versions over every fixture of every series.
    static int versionCount(const QList<Series> &list);
};

Q_DECLARE_METATYPE(Series)
