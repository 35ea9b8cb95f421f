/*
 * Checks the bitmap's file image, its drawing methods and the two colour scales against expected
 * values written out in the tests. The BmpImage tests compare raw bytes, while the Bitmap tests
 * draw and then compare text pictures that picture() makes. The ColourScale test runs tables of
 * edge values through levelColour and levelGrey.
 */
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/colour_scale.h"
#include "platform/platform_error.h"
#include "support/scratch_dir.h"

namespace tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The rows of a bitmap as text: '.' white, 'k' black, 'r' red, 'b' blue,
// '?' any other colour.
std::vector<std::string> picture(const TBitmap& b) {
    std::vector<std::string> rows;
    // Reading through pixel() puts the top row first, although the image stores it last.
    for (int y = 0; y < b.height(); ++y) {
        std::string row;
        for (int x = 0; x < b.width(); ++x) {
            const TColor c = b.pixel(x, y);
            row += c == colours::white ? '.' : c == colours::black ? 'k' : c == colours::red ? 'r'
                                           : c == colours::seaBlue ? 'b' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(BmpImage, ThreeByTwoBytesWrittenByHand) {
    TBitmap b(3, 2);
    b.setPixel(0, 0, colours::red);
    b.setPixel(2, 1, colours::seaBlue);
    const Bytes expected = {
        'B', 'M', 0x4e, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0,          // file header: 78 bytes, data at 54
        0x28, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0x18, 0,         // 40-byte header, 3 x 2, 1 plane, 24 bits
        0, 0, 0, 0, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,            // no compression, 24 data bytes, resolution 0
        0, 0, 0, 0, 0, 0, 0, 0,                                       // no palette
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0,      // bottom row: white, white, blue; padding
        0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0,      // top row: red, white, white; padding
    };
    EXPECT_EQ(b.bmpImage(), expected);
    // The second builder must give the same bytes from a top-down list, in which the blue pixel
    // comes last although its row is stored first.
    EXPECT_EQ(bmpFileBytes(3, 2, {colours::red, colours::white, colours::white, colours::white, colours::white,
                                  colours::seaBlue}),
              expected);
}

TEST(BmpImage, OnePixelAndEvenWidthsPadTheirRows) {
    TBitmap one(1, 1);
    one.setPixel(0, 0, rgb(1, 2, 3));
    const Bytes& a = one.bmpImage();
    // 54 header bytes and one row of 3 colour bytes padded to 4 make 58.
    ASSERT_EQ(a.size(), 58u);
    EXPECT_EQ(Bytes(a.begin() + 2, a.begin() + 6), (Bytes{58, 0, 0, 0}));
    EXPECT_EQ(Bytes(a.begin() + 34, a.begin() + 38), (Bytes{4, 0, 0, 0}));
    // The colour (1, 2, 3) is stored blue first, and one padding byte completes the row.
    EXPECT_EQ(Bytes(a.begin() + 54, a.end()), (Bytes{3, 2, 1, 0}));

    TBitmap two(2, 1);
    two.setPixel(1, 0, rgb(10, 20, 30));
    const Bytes& b = two.bmpImage();
    // Two pixels take 6 bytes, so 2 bytes of padding follow; the first pixel still has the white
    // of a new bitmap.
    EXPECT_EQ(Bytes(b.begin() + 54, b.end()), (Bytes{255, 255, 255, 30, 20, 10, 0, 0}));
}

TEST(BmpImage, SavedFileHoldsTheImageAndAnUnwritableNameRaises) {
    test_support::ScratchDir dir;
    // A width of 5 takes 15 bytes a row, so the saved file also contains a padding byte in each
    // row.
    TBitmap b(5, 3);
    b.fillRect(0, 0, 5, 3, colours::green);
    b.saveToFile(dir.file("a.bmp"));
    const std::string saved = dir.read("a.bmp");
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), b.bmpImage());
    try {
        // Nothing here creates the directory "missing", so opening the file is expected to fail
        // before anything is written.
        b.saveToFile(dir.file("missing/a.bmp"));
        FAIL() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file '" + dir.file("missing/a.bmp") + "'");
    }
}

TEST(Bitmap, NewAndEnlargedBitmapsAreWhiteAndKeepTheirPixels) {
    TBitmap b(2, 2);
    b.setPixel(1, 1, colours::red);
    b.setSize(3, 3);
    EXPECT_EQ(picture(b), (std::vector<std::string>{"...", ".r.", "..."}));
    // Shrinking to one row drops row 1, where the red pixel lay, and keeps the white row 0.
    b.setSize(2, 1);
    EXPECT_EQ(picture(b), (std::vector<std::string>{".."}));
}

TEST(Bitmap, FilledRectanglesExcludeTheirRightAndBottomEdges) {
    TBitmap b(4, 3);
    b.fillRect(1, 1, 3, 2, colours::black);
    b.fillRect(3, 0, 3, 3, colours::red);  // no width: nothing
    // What is left of this rectangle is x 0 to 1 and y 2 to 3, the single pixel (0, 2).
    b.fillRect(-2, 2, 1, 9, colours::seaBlue);  // clipped
    EXPECT_EQ(picture(b), (std::vector<std::string>{"....", ".kk.", "b..."}));
}

TEST(Bitmap, LinesLeaveTheirEndPoint) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::string> rows;
    };
    // The cases are a horizontal line, a diagonal, a line drawn right to left, one of no length
    // and a shallow slope. The slope pins the ties in lineTo: at (0, 0) twice the error equals dx,
    // and the line must step in y as well as in x.
    const Case cases[] = {
        {0, 0, 4, 0, {"kkkk.", ".....", "....."}},
        {0, 0, 3, 3, {"k....", ".k...", "..k..", "....."}},
        {4, 2, 0, 2, {".....", ".....", ".kkkk"}},
        {2, 1, 2, 1, {".....", ".....", "....."}},
        {0, 0, 4, 2, {"k....", ".kk..", "...k."}},
    };
    for (const Case& c : cases) {
        // The height comes from the expected picture: four rows for the diagonal, three for the
        // others.
        TBitmap b(5, static_cast<int>(c.rows.size()));
        b.moveTo(c.x1, c.y1);
        b.lineTo(c.x2, c.y2);
        EXPECT_EQ(picture(b), c.rows) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
    // A row of a legend: from x 0 to x 50 fills the 50 columns 0 .. 49.
    TBitmap legend(50, 1);
    legend.pen.colour = colours::red;
    legend.moveTo(0, 0);
    legend.lineTo(50, 0);
    EXPECT_EQ(picture(legend), (std::vector<std::string>{std::string(50, 'r')}));
}

TEST(Bitmap, PenOfWidthThreePaintsTheSquareAroundEachPoint) {
    TBitmap b(6, 5);
    b.pen = {colours::black, 3};
    b.moveTo(1, 1);
    b.lineTo(3, 1);
    // The points painted are (1, 1) and (2, 1). Their squares together cover x 0 to 3 and y 0 to
    // 2, so column 3 is black although the end point itself is left out.
    EXPECT_EQ(picture(b), (std::vector<std::string>{"kkkk..", "kkkk..", "kkkk..", "......", "......"}));
}

TEST(Bitmap, TextIsTheFixedFontBlackOnWhite) {
    TBitmap b(14, 10);
    // On a red ground the white that textOut writes can be told from pixels it leaves alone: the
    // two cells cover 12 x 8 pixels, and a border one pixel wide must stay red.
    b.fillRect(0, 0, 14, 10, colours::red);
    b.textOut(1, 1, "7i");
    // Both cells (6 x 8 each, from (1, 1)) turn white; the glyphs are black.
    const std::vector<std::string> expected = {
        "rrrrrrrrrrrrrr",
        "rkkkkk...k...r",
        "r....k.......r",
        "r...k...kk...r",
        "r..k.....k...r",
        "r.k......k...r",
        "r.k......k...r",
        "r.k.....kkk..r",
        "r............r",
        "rrrrrrrrrrrrrr",
    };
    EXPECT_EQ(picture(b), expected);
}

TEST(ColourScale, LevelColourAndGreyOnTheirEdges) {
    struct Case {
        // The grey cases share this struct but leave factor at 0, since levelGrey does not take
        // it.
        int q, maximum, factor;
        TColor colour;
    };
    // 500 of 1000 and 1000 of 2000 have the same ratio and expect the same colour. The table also
    // covers a maximum of 0, values above the maximum (502 and 506 of 500) and a negative value.
    const Case colourCases[] = {
        {0, 1000, 500, colours::white},     {1, 1000, 500, rgb(0, 0, 0)},     {1000, 1000, 500, rgb(250, 250, 0)},
        {500, 1000, 500, rgb(0, 250, 0)},   {502, 500, 500, rgb(252, 250, 0)}, {506, 500, 500, rgb(0, 250, 0)},
        {1000, 2000, 500, rgb(0, 250, 0)},  {7, 0, 500, rgb(178, 250, 0)},      {3, 4, 250, rgb(0, 187, 0)},
        {4, 4, 250, rgb(0, 250, 0)},        {-500, 1, 500, rgb(0, 0x70, 0)},
    };
    for (const Case& c : colourCases)
        EXPECT_EQ(levelColour(c.q, c.maximum, c.factor), c.colour) << c.q << " of " << c.maximum;
    // With a maximum of 2000 the expected colour changes from beige to a light grey between 7 and
    // 8 and reaches black at 2000; 2008, past the maximum, expects white.
    const Case greyCases[] = {
        {0, 2000, 0, colours::beige},       {7, 2000, 0, colours::beige},     {8, 2000, 0, rgb(249, 249, 249)},
        {2000, 2000, 0, rgb(0, 0, 0)},      {1000, 2000, 0, rgb(125, 125, 125)}, {2008, 2000, 0, rgb(255, 255, 255)},
    };
    for (const Case& c : greyCases) EXPECT_EQ(levelGrey(c.q, c.maximum), c.colour) << c.q << " of " << c.maximum;
}

}  // namespace
}  // namespace tarnwick
