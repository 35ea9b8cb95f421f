#ifndef TARNWICK_PLATFORM_BITMAP_H
#define TARNWICK_PLATFORM_BITMAP_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/colour.h"

namespace tarnwick {

// The pen of a bitmap's lines: a width of w paints the w x w square around
// each point of the line (for w = 3 the 3 x 3 square centred on it).
struct TPen {
    TColor colour = colours::black;
    int width = 1;
};

// A raster of 24-bit pixels with the drawing operations of the maps: filled
// rectangles, lines, text of the fixed font. A new bitmap, and the room a
// larger size adds, is white. Coordinates outside the raster are clipped.
//
// The pixels are held as the image of a 24-bit BMP file (54-byte header,
// rows bottom-up in blue, green, red order, each padded to 4 bytes, a
// resolution of 0): saving a bitmap is one write.
class TBitmap {
public:
    static constexpr int HeaderSize = 54;

    explicit TBitmap(int width = 0, int height = 0);

    int width() const { return w; }
    int height() const { return h; }
    // Keeps the pixels both sizes share; a negative size counts as 0.
    void setSize(int width, int height);

    TColor pixel(int x, int y) const;
    void setPixel(int x, int y, TColor colour);

    // The rectangle from (x1, y1) to (x2, y2), the right and bottom edges
    // excluded; nothing when x2 <= x1 or y2 <= y1.
    void fillRect(int x1, int y1, int x2, int y2, TColor colour);

    TPen pen;
    void moveTo(int x, int y);
    // A line from the pen position to (x, y) in the pen; the end point is
    // not painted (a line of no length paints nothing). The pen position
    // becomes (x, y).
    void lineTo(int x, int y);

    // The text in the fixed font, black on white, its first cell's top-left
    // corner at (x, y); one cell of the font per character.
    void textOut(int x, int y, const std::string& text);

    // The whole BMP file image of the bitmap.
    const std::vector<std::uint8_t>& bmpImage() const { return image; }
    // Writes bmpImage() to the file; a file that cannot be written raises
    // PlatformError naming it.
    void saveToFile(const std::string& fileName) const;

    // Row stride of the BMP image: 3 bytes a pixel, padded to 4.
    static int rowStride(int width) { return (3 * width + 3) / 4 * 4; }

private:
    std::size_t offset(int x, int y) const {
        return HeaderSize + static_cast<std::size_t>(h - 1 - y) * stride + 3 * static_cast<std::size_t>(x);
    }
    void writeHeader();
    void paintPenPoint(int x, int y);

    int w = 0, h = 0, stride = 0;
    int penX = 0, penY = 0;
    std::vector<std::uint8_t> image;
};

// The BMP file image of a bitmap built pixel by pixel, independent of the
// bitmap's own layout: the reference the tests and the window's screenshots
// use.
std::vector<std::uint8_t> bmpFileBytes(int width, int height, const std::vector<TColor>& topDownPixels);

}  // namespace tarnwick

#endif
