#pragma once

#include <QMetaType>
#include <QStringList>

#include "utility/CellFlags.h"

// How far the reading of a fixture's sensors got, so that the sensor view can tell
// "still reading" from "none" and from "reading ended".
enum class SensorReadState : quint8 {
    Reading,      // the count or some definitions are still to come
    Read,         // every sensor the fixture counts was asked once
    NoSensors,    // the fixture counts no sensors
    Unreachable,  // no link leads to the fixture any more: reading ended
    Stopped,      // the fixture stopped answering, or polling paused: reading ended
    NodeSilent,   // the Art-Net node of the fixture is known not to answer: reading ended
};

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
    SensorReadState readState = SensorReadState::Reading;

    bool operator==(const Sensors &other) const = default;
};

Q_DECLARE_METATYPE(Sensors)
