#pragma once

#include <QString>

// One channel set of a channel function, as the fixture's GDTF description defines
// it, with the wheel slot it selects. A plain value.
struct StandAlone_ChannelSet
{
    QString name;        // "dummy" for the filler sets around every function's sets
    QString resolution;  // the byte count after "/" in "DMXFrom"; empty when it has no "/"
    quint8 value8 = 0;   // the DMX start value when the resolution is "1"
    quint16 value16 = 0; // the DMX start value for any other resolution, truncated to 16 bits
    QString slotName;
    QString slotColour;  // "#rrggbb", "grey" when the set selects no slot
    QString slotImage;   // file URL of the slot's image, empty when none

    bool operator==(const StandAlone_ChannelSet &other) const = default;
};
