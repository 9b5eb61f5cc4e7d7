#pragma once

#include <QMetaType>
#include <QString>

#include "utility/Enums.h"

// One component (a spare-parts document package) of a product in the parts-finder tree.
struct PfComponentEntry
{
    QString key;
    QString component;
    QString author;
    QString comment;
    qint32 fileSource = Enums::NONE;
    QString payloadType;
    QString filePath;  // entry path + "/" + key, relative to its library folder
    QString deviceModelIDs = {};  // the entry's device model ID text

    bool operator==(const PfComponentEntry &other) const = default;
};

Q_DECLARE_METATYPE(PfComponentEntry)
