#pragma once

#include <chrono>
#include <cmath>

// Shortens (or stretches) a design wait by a factor, for tests and benchmarks that
// keep the design's ratios. A wait that was not zero never becomes zero.
template <class Rep, class Period>
std::chrono::duration<Rep, Period> scaledDuration(std::chrono::duration<Rep, Period> wait, double factor)
{
    using D = std::chrono::duration<Rep, Period>;
    if (wait.count() <= 0)
        return wait;
    const auto ticks = static_cast<Rep>(std::llround(double(wait.count()) * factor));
    return D(ticks > 0 ? ticks : Rep(1));
}
