#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "PfComponentEntry.h"

// One product of a range in the parts-finder tree; components newest-named first.
struct PfProductEntry
{
    QString name;
    QString deviceModelIDs;  // from the first package that made the product
    QList<PfComponentEntry> components;

    // Products are the same product when name and IDs agree (components aside).
    bool sameProduct(const PfProductEntry &other) const
    {
        return name == other.name && deviceModelIDs == other.deviceModelIDs;
    }
    bool operator==(const PfProductEntry &other) const = default;
};

Q_DECLARE_METATYPE(PfProductEntry)
