#pragma once

#include <QString>

// The colour of a GDTF wheel slot: its CIE xyY "Color" attribute (Y on a 0 to 100
// scale) turned into an sRGB colour text, "#" and six lower-case hexadecimal digits.
// Pure functions.
class GdtfColour
{
public:
    static QString fromXyY(float x, float y, float luminance);
    // The attribute text "x,y,Y"; any other number of parts gives the colour of
    // 0, 0, 0, which is black.
    static QString fromAttribute(const QString &colour);
};
