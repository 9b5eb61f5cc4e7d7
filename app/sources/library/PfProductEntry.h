#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "library/PfComponentEntry.h"

// One product of a range in the parts-finder tree; components newest-named first.
struct PfProductEntry
{
    QString name;
    QString deviceModelIDs;  // from the product's package of the lowest key
    QList<PfComponentEntry> components;
    QString deviceModelIDsKey = {};  // the key of the package deviceModelIDs came from

    bool operator==(const PfProductEntry &other) const = default;
};

Q_DECLARE_METATYPE(PfProductEntry)
