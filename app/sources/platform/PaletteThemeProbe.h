#pragma once

#include "platform/ThemeProbe.h"

// The desktop's light or dark choice as the lightness of the system palette's
// window colour: 1 when it is light (lightness 128 or more), 0 when it is dark,
// nothing when there is no GUI application to ask.
class PaletteThemeProbe : public ThemeProbe
{
public:
    QVariant appsUseLightTheme() const override;
};
