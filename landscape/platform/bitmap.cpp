/*
 * Keeps a raster directly as the bytes of a 24-bit BMP file, so drawing edits the file image in
 * place and saving writes those bytes out unchanged. setSize allocates the image and sets w, h and
 * stride, on which offset() and so the drawing methods rely. Lines and text end in setPixel or
 * fillRect, which do the clipping and store colours in blue, green, red order. lineTo starts where
 * moveTo or an earlier lineTo left the pen. bmpFileBytes builds the same layout from a list of
 * colours without a bitmap object.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/fixed_font.h"
#include "platform/platform_error.h"

namespace tarnwick {

namespace {

// The low byte goes first, the order BMP fields need whatever the host's own order: 78 becomes 4e
// 00 00 00.
void put32(std::uint8_t* at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

// The 54 bytes of a 24-bit BMP of that size: file header, then the 40-byte
// information header (bottom-up rows, no compression, resolution 0).
void bmpHeader(std::uint8_t* at, int width, int height) {
    // For 3 x 2 pixels the stride is 12, so there are 24 data bytes and the file size field reads
    // 54 + 24 = 78.
    const std::uint32_t data = static_cast<std::uint32_t>(TBitmap::rowStride(width)) * height;
    std::fill(at, at + TBitmap::HeaderSize, 0);
    at[0] = 'B';
    at[1] = 'M';
    put32(at + 2, TBitmap::HeaderSize + data);
    put32(at + 10, TBitmap::HeaderSize);
    put32(at + 14, 40);
    put32(at + 18, static_cast<std::uint32_t>(width));
    // In a BMP a positive height means bottom-up rows, the order offset() computes.
    put32(at + 22, static_cast<std::uint32_t>(height));
    put16(at + 26, 1);
    put16(at + 28, 24);
    put32(at + 34, data);
}

}  // namespace

TBitmap::TBitmap(int width, int height) { setSize(width, height); }

void TBitmap::writeHeader() { bmpHeader(image.data(), w, h); }

void TBitmap::setSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A bitmap under construction already has w and h of 0, so without the test for an empty image
    // a 0 x 0 bitmap would never get its header.
    if (!image.empty() && width == w && height == h) return;
    const int newStride = rowStride(width);
    std::vector<std::uint8_t> fresh(HeaderSize + static_cast<std::size_t>(newStride) * height, 255);
    const int keepW = std::min(w, width), keepH = std::min(h, height);
    for (int y = 0; y < keepH; ++y) {
        // offset() still works with the old h and stride here, while the target uses the new ones;
        // the members may change only after this loop.
        const std::uint8_t* from = image.data() + offset(0, y);
        std::uint8_t* to = fresh.data() + HeaderSize + static_cast<std::size_t>(height - 1 - y) * newStride;
        std::copy(from, from + 3 * keepW, to);
    }
    // The padding bytes of each row are 0.
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = fresh.data() + HeaderSize + static_cast<std::size_t>(y) * newStride;
        std::fill(row + 3 * width, row + newStride, 0);
    }
    image.swap(fresh);
    w = width;
    h = height;
    stride = newStride;
    writeHeader();
}

TColor TBitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return colours::white;
    const std::uint8_t* p = image.data() + offset(x, y);
    return {p[2], p[1], p[0]};
}

void TBitmap::setPixel(int x, int y, TColor colour) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::uint8_t* p = image.data() + offset(x, y);
    p[0] = colour.blue;
    p[1] = colour.green;
    p[2] = colour.red;
}

void TBitmap::fillRect(int x1, int y1, int x2, int y2, TColor colour) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, w);
    y2 = std::min(y2, h);
    if (x2 <= x1 || y2 <= y1) return;
    const std::uint8_t pattern[3] = {colour.blue, colour.green, colour.red};
    std::uint8_t* first = image.data() + offset(x1, y1);
    for (int x = 0; x < x2 - x1; ++x) std::copy(pattern, pattern + 3, first + 3 * x);
    const std::size_t bytes = 3 * static_cast<std::size_t>(x2 - x1);
    // The other rows are copies of the first; starting at y1 + 1 keeps source and target apart.
    for (int y = y1 + 1; y < y2; ++y) std::copy(first, first + bytes, image.data() + offset(x1, y));
}

void TBitmap::moveTo(int x, int y) {
    penX = x;
    penY = y;
}

void TBitmap::paintPenPoint(int x, int y) {
    if (pen.width <= 1) {
        setPixel(x, y, pen.colour);
        return;
    }
    // An even width puts the extra pixel right and below: width 4 gives before = 1 and covers x -
    // 1 to x + 2.
    const int before = (pen.width - 1) / 2;
    fillRect(x - before, y - before, x - before + pen.width, y - before + pen.width, pen.colour);
}

void TBitmap::lineTo(int x, int y) {
    // Bresenham from the pen position, stopping before the end point.
    int cx = penX, cy = penY;
    const int dx = std::abs(x - cx), dy = -std::abs(y - cy);
    const int sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
    // dy is held negative, so one loop serves every direction. From (0, 0) to (4, 2) error starts
    // at 2 and the points painted are (0, 0), (1, 1), (2, 1) and (3, 2).
    int error = dx + dy;
    while (cx != x || cy != y) {
        paintPenPoint(cx, cy);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            cx += sx;
        }
        if (twice <= dx) {
            error += dx;
            cy += sy;
        }
    }
    penX = x;
    penY = y;
}

void TBitmap::textOut(int x, int y, const std::string& text) {
    using namespace fixed_font;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const int left = x + static_cast<int>(k) * CellWidth;
        for (int gy = 0; gy < CellHeight; ++gy)
            for (int gx = 0; gx < CellWidth; ++gx)
                setPixel(left + gx, y + gy, pixelSet(text[k], gx, gy) ? colours::black : colours::white);
    }
}

void TBitmap::saveToFile(const std::string& fileName) const {
    std::FILE* out = std::fopen(fileName.c_str(), "wb");
    if (!out) throw PlatformError("Cannot create file '" + fileName + "'");
    const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
    // fclose comes first in the condition, so the file is closed even after a short write; it also
    // reports buffered bytes that could not be written.
    if (std::fclose(out) != 0 || !written) throw PlatformError("Cannot write file '" + fileName + "'");
}

// Needs sizes that are not negative and at least width * height colours, row by row from the top.
std::vector<std::uint8_t> bmpFileBytes(int width, int height, const std::vector<TColor>& topDownPixels) {
    const int stride = TBitmap::rowStride(width);
    std::vector<std::uint8_t> bytes(TBitmap::HeaderSize + static_cast<std::size_t>(stride) * height, 0);
    bmpHeader(bytes.data(), width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const TColor c = topDownPixels[static_cast<std::size_t>(y) * width + x];
            std::uint8_t* p = bytes.data() + TBitmap::HeaderSize + static_cast<std::size_t>(height - 1 - y) * stride + 3 * x;
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
    return bytes;
}

}  // namespace tarnwick
