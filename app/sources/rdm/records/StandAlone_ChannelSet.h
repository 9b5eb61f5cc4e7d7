#pragma once

#include <QString>

// One channel set of a channel function, as the fixture's GDTF description defines
// it, with the wheel slot it selects. A plain value.
struct StandAlone_ChannelSet
{
    QString name;        // "dummy" for the filler sets around every function's sets
    // The bytes the channel keeps its values in, "1" or "2" (a channel of three or four
    // bytes is driven by its two top ones); empty when "DMXFrom" gives no value. The
    // value is converted from the bytes the file wrote it in.
    QString resolution;
    quint8 value8 = 0;   // the DMX start value when the resolution is "1"
    quint16 value16 = 0; // the DMX start value when it is "2"
    QString slotName;
    QString slotColour;  // "#rrggbb", "grey" when the set selects no slot
    QString slotImage;   // file URL of the slot's image, empty when none

    bool operator==(const StandAlone_ChannelSet &other) const = default;
};
