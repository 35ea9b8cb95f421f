#ifndef TARNWICK_PLATFORM_COLOUR_H
#define TARNWICK_PLATFORM_COLOUR_H

#include <cstdint>

namespace tarnwick {

// A 24-bit colour of the window and its bitmaps.
struct TColor {
    std::uint8_t red = 0, green = 0, blue = 0;

    friend constexpr bool operator==(TColor a, TColor b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
};

// The low byte of each component, as the window's colour macro takes them.
constexpr TColor rgb(int red, int green, int blue) {
    return {static_cast<std::uint8_t>(red & 255), static_cast<std::uint8_t>(green & 255),
            static_cast<std::uint8_t>(blue & 255)};
}

// The named colours of the maps, legends and charts.
namespace colours {
constexpr TColor white = rgb(255, 255, 255);
constexpr TColor black = rgb(0, 0, 0);
constexpr TColor seaBlue = rgb(0, 0, 255);
constexpr TColor green = rgb(0, 128, 0);
constexpr TColor red = rgb(255, 0, 0);
constexpr TColor brown = rgb(139, 87, 66);
constexpr TColor silver = rgb(192, 192, 192);
constexpr TColor grey = rgb(128, 128, 128);
constexpr TColor beige = rgb(230, 209, 153);
constexpr TColor yellow = rgb(255, 255, 0);
constexpr TColor magenta = rgb(255, 0, 255);
constexpr TColor darkRed = rgb(100, 0, 0);
constexpr TColor lime = rgb(0, 255, 0);
constexpr TColor orange = rgb(255, 160, 0);
}  // namespace colours

}  // namespace tarnwick

#endif
