#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "rdm/records/StandAlone_Channel.h"

// The GDTF area of a fixture record: the description linked to the fixture's model
// and the channels of its current DMX mode as the description reader filled them.
// Written only by the GDTF library, the reader and the stand-alone shows.
struct GdtfLinkInfo
{
    QString gdtfFolder;        // the converted folder; empty when no description is linked
    QString modeGeometry;      // "Geometry" of the current DMX mode
    quint8 gdtfAvailable = 0;  // 1 when the reader produced at least one channel
    QStringList channelNames;  // one per channel, in channel order
    QList<StandAlone_Channel> channels;
    // Key: 0-based index of a 16-bit channel's coarse half; value: its 1-based number.
    QHash<qint32, qint32> fineChannels;
    // Keys: indexes of channels with a "ModeMaster" link / of channels named as one.
    QHash<qint32, qint32> modeDependentChannels;
    QHash<qint32, qint32> modeMasterChannels;

    bool operator==(const GdtfLinkInfo &other) const = default;
};
