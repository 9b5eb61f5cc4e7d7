#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "library/PfComponentEntry.h"

// One product of a range in the parts-finder tree; components newest-named first.
struct PfProductEntry
{
    QString name;
    QString deviceModelIDs;  // from the first package that made the product
    QList<PfComponentEntry> components;

    bool operator==(const PfProductEntry &other) const = default;
};

Q_DECLARE_METATYPE(PfProductEntry)
