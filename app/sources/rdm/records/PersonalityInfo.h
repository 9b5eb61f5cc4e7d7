#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The DMX personalities of a device: the current one (1-based), how many there are,
// their descriptions and footprints, and the text the MODE column shows.
struct PersonalityInfo
{
    quint8 current = 0;
    quint8 count = 0;
    QStringList descriptions;   // personality n at index n-1
    quint16 footprint = 0;      // footprint of the current personality
    QList<quint16> footprints;  // footprint of each personality, in reply order
    QString modeText;

    // "<current>: <description> <footprint>ch", or empty when `current` is 0 or names
    // no description.
    QString composeModeText() const;
    // The mode text of every personality in order, each as composeModeText makes it
    // (a personality without a footprint entry counts 0 channels).
    QStringList allModeTexts() const;

    bool operator==(const PersonalityInfo &other) const = default;
};
