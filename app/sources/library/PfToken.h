#pragma once

#include <QMetaType>
#include <QString>

#include "utility/Enums.h"

// One entry of the parts-finder index: the key and the five "|"-joined fields of its
// entry text. A plain value that travels in signals.
struct PfToken
{
    QString key;
    QString path;  // "/" + range + "/" + product + "/" + component
    QString authorAndComment;
    QString deviceModelIDs;
    QString range;
    QString product;
    QString component;
    QString payloadType;
    quint32 fileSource = Enums::NONE;

    // path|authorAndComment|deviceModelIDs|payloadType|fileSource
    QString toEntry() const;
    // The default token when key or entry is empty; names come from the path.
    static PfToken fromEntry(const QString &key, const QString &entry);
    // Whether no text field holds "|" or a line break.
    bool fieldsFitEntry() const;

    bool operator==(const PfToken &other) const = default;
};

Q_DECLARE_METATYPE(PfToken)
