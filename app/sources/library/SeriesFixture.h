#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "library/FixtureVersion.h"

// One fixture of a series in a library tree; versions newest-listed first.
struct SeriesFixture
{
    int isSelected = 0;
    int isFavorite = 0;
    QString name;
    QString manufacturer;
    bool bootMode = false;
    QList<FixtureVersion> versions;

    bool operator==(const SeriesFixture &other) const = default;
};

Q_DECLARE_METATYPE(SeriesFixture)
