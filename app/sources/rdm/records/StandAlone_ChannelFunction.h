#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "rdm/records/StandAlone_ChannelSet.h"

// One channel function of a DMX channel with its sets and the value lists the scene
// editor shows. The six lists from setNames to setImages run parallel to `sets`,
// which begins and ends with two "dummy" filler sets (the first real set is at
// index 2). A plain value.
struct StandAlone_ChannelFunction
{
    QString name;
    QString defaultValue;  // "Default" on the channel's bytes, "0" without one
    QString modeMaster;    // "ModeMaster", empty when absent
    qint32 modeFrom = 0;  // "ModeFrom" and "ModeTo" on the mode master's bytes
    qint32 modeTo = 0;
    qint32 rangeStart = 0;           // smallest 8-bit or 16-bit set value, -1 without one
    qint32 provisionalRangeEnd = 0;
    qint32 rangeEnd = 0;             // the function's last DMX value
    quint8 gapFlag = 0;              // 1 when a named set closed a run of unnamed sets
    QStringList setNames;
    QStringList setCentreValues;
    QStringList setValues;
    QStringList pairedValues;  // "0", "0", set value and centre value per real set, "0", "0"
    QStringList setColours;
    QStringList setImages;
    qint32 precedingNoFeatureStart = -1;  // DMX start of a no-feature function right before
    qint32 trailingNoFeatureStart = -1;   // last function only: DMX start of one after it
    QList<StandAlone_ChannelSet> sets;

    bool operator==(const StandAlone_ChannelFunction &other) const = default;
};
