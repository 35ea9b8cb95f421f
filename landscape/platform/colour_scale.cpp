/*
 * Scales a quantity against a maximum to an integer level, then turns that level into the green,
 * red or grey components of a map colour.
 */
#include "platform/colour_scale.h"

#include <cstdint>

namespace tarnwick {

int scaleLevel(int q, int maximum, int factor) {
    const auto product = static_cast<std::int32_t>(static_cast<std::int64_t>(q) * factor);
    const std::int32_t divisor = maximum == 0 ? 1 : maximum;
    // The one quotient that does not fit 32 bits wraps like the others.
    if (divisor == -1) return static_cast<std::int32_t>(-static_cast<std::int64_t>(product));
    return product / divisor;
}

// Adding 6 lets the low byte start red at 1: level 251 gives 257, which wraps to 1.
TColor greenRamp(int v) { return v <= 250 ? rgb(0, v, 0) : rgb(v + 6, 250, 0); }

TColor levelColour(int q, int maximum, int factor) {
    if (q == 0) return colours::white;
    return greenRamp(scaleLevel(q, maximum, factor));
}

TColor levelGrey(int q, int maximum) {
    const int v = scaleLevel(q, maximum, 250);
    if (v == 0) return colours::beige;
    const int g = 250 - v;
    return rgb(g, g, g);
}

}  // namespace tarnwick
