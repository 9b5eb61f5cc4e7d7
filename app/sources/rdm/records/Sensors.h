#pragma once

#include <QMetaType>
#include <QStringList>

#include "utility/CellFlags.h"

// The sensor texts of one fixture. The seven lists run in parallel: entry i of each
// belongs to sensor i. Also the sensor cell of the fixture record, `flags` its flag byte.
struct Sensors
{
    quint8 sensorCount = 0;  // 0 = not read yet
    qint64 devUID = 0;
    QStringList minValues;
    QStringList maxValues;
    QStringList types;
    QStringList normalStates;  // "green", "orange" or "red"
    QStringList percentages;
    QStringList names;
    QStringList values;
    CellFlags flags;

    bool operator==(const Sensors &other) const = default;
};

Q_DECLARE_METATYPE(Sensors)
