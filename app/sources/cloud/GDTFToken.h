#pragma once

#include <QMetaType>
#include <QString>

#include "utility/Enums.h"

// One entry of the GDTF index "GDTFEntries.json": key (the archive's file name) and the
// entry text path|fileSource.
struct GDTFToken
{
    QString path;
    QString key;
    qint32 fileSource = Enums::NONE;

    // The token of an entry text: path is the first field, the file source the second
    // (a text that is no number reads as LOCAL); missing fields keep their defaults.
    static GDTFToken fromEntry(const QString &key, const QString &entry);
    bool operator==(const GDTFToken &other) const = default;
};

Q_DECLARE_METATYPE(GDTFToken)
