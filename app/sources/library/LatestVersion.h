#pragma once

#include <QMetaType>
#include <QString>

#include "utility/CellFlags.h"

// The newest firmware the library holds for one device model ID, with the position of
// its package in the firmware tree. An empty version means no newer firmware is known.
struct LatestVersion
{
    QString version;
    quint16 deviceModelID = 0;
    qint32 seriesIndex = 0;
    qint32 fixtureIndex = 0;
    qint32 versionIndex = 0;
    CellFlags flags;

    bool operator==(const LatestVersion &other) const = default;
};

Q_DECLARE_METATYPE(LatestVersion)
