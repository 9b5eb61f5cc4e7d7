#pragma once

#include <QVariant>

#include <memory>

// Answers whether the desktop asks applications for a light theme, in the shape
// of the stored "AppsUseLightTheme" value: non-zero light, zero dark, an invalid
// variant when the system says nothing. Used on the GUI thread only.
class ThemeProbe
{
public:
    virtual ~ThemeProbe() = default;
    virtual QVariant appsUseLightTheme() const = 0;

    // The probe in use: the one installed, else the system palette's.
    static const ThemeProbe &current();
    // Replaces the probe (tests); a null pointer returns to the system palette's.
    static void install(std::unique_ptr<ThemeProbe> probe);
};
