/*
 * Holds the one theme probe of the process, with the palette's as fallback.
 */
#include "platform/ThemeProbe.h"

#include "platform/PaletteThemeProbe.h"

namespace ThemeProbeDetail {
std::unique_ptr<ThemeProbe> &installed()
{
    static std::unique_ptr<ThemeProbe> probe;
    return probe;
}
}

const ThemeProbe &ThemeProbe::current()
{
    static const PaletteThemeProbe systemProbe;
    const auto &probe = ThemeProbeDetail::installed();
    return probe ? *probe : static_cast<const ThemeProbe &>(systemProbe);
}

void ThemeProbe::install(std::unique_ptr<ThemeProbe> probe)
{
    // Destroys the probe installed before, so references to it from current() must not be kept.
    ThemeProbeDetail::installed() = std::move(probe);
}
