#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "library/PfProductEntry.h"

// One range of the parts-finder tree (the top level), passed by value as QList<Range>.
struct Range
{
    QString name;
    QList<PfProductEntry> products;

    bool operator==(const Range &other) const = default;
};

Q_DECLARE_METATYPE(Range)
