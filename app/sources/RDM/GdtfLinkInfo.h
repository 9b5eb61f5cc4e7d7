#pragma once

#include <QString>
#include <QVariantList>

// The GDTF description linked to a fixture's model. The three lists belong to the GDTF
// reader of the configuration page; this record only carries them.
struct GdtfLinkInfo
{
    QString gdtfFolder;
    QString gdtfText;
    quint8 gdtfLoaded = 0;
    QVariantList gdtfModes;
    QVariantList gdtfChannels;
    QVariantList gdtfWheels;

    bool operator==(const GdtfLinkInfo &other) const = default;
};
