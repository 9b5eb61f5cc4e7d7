#pragma once

#include <QMetaType>
#include <QString>

#include "utility/Enums.h"

// One version of a fixture in a library tree (the lowest level).
struct FixtureVersion
{
    int isSelected = 0;
    int isFavorite = 0;
    QString versionName;
    QString filePath;        // the entry's path + "/" + key
    QString key;
    QString author;          // firmware entries: the comment field's text before the first ":"
    QString comment;         // and after it
    QString deviceModelIDs;  // the entry's device model ID text
    Enums::FileSource fileSource = Enums::NONE;
    bool hasBankFile = false;
    bool viaDMX = false;
    bool viaNetwork = false;
    bool hasK7FWFile = false;

    bool operator==(const FixtureVersion &other) const = default;
};

Q_DECLARE_METATYPE(FixtureVersion)
