#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "rdm/records/StandAlone_ChannelFunction.h"

// One DMX channel of a fixture's current DMX mode as its GDTF description defines
// it, with its current value. A plain value: copies are deep.
struct StandAlone_Channel
{
    QString channelNumber;        // decimal text, 1-based (0-based for copies per geometry reference)
    QString channelName;          // display name
    QString currentFunctionName;  // written by the scene editor only
    QString dmxChannelName;       // first part of "InitialFunction"; "ModeMaster" links name it
    QString initialFunctionName;  // last part of "InitialFunction"
    QString geometry;
    qint32 minimumValue = 0;
    qint32 maximumValue = 0;      // 255 or below, else 65535; 0 without sets
    qint32 modeFunctionIndex = 0; // written by the scene editor only
    qint32 initialFunctionIndex = 0;
    qint32 modeMasterChannelIndex = 0;
    QString value = QStringLiteral("0");
    QStringList dependentChannels;  // indexes, as text, of channels this one is mode master of
    QStringList functionNames;
    QList<StandAlone_ChannelFunction> functions;

    bool operator==(const StandAlone_Channel &other) const = default;
};
