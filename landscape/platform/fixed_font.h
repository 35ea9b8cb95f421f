#ifndef TARNWICK_PLATFORM_FIXED_FONT_H
#define TARNWICK_PLATFORM_FIXED_FONT_H

namespace tarnwick {

// The bitmaps' one font: every printable ASCII character a 5 x 7 glyph in a
// cell of CellWidth x CellHeight pixels (one free column right, one free
// row below). Other characters draw as '?'.
namespace fixed_font {
constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
constexpr int CellWidth = 6;
constexpr int CellHeight = 8;

// Whether the glyph of c sets the pixel (x, y), 0 <= x < 5, 0 <= y < 7.
bool pixelSet(char c, int x, int y);
}  // namespace fixed_font

}  // namespace tarnwick

#endif
