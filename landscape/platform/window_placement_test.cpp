#include "platform/window_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

int covered(const LayoutRect& at, const std::vector<OpenControl>& open, bool keptOnly = false) {
    int n = 0;
    for (const OpenControl& c : open)
        if ((!keptOnly || c.keepInSight) && c.rect.x < at.x + at.w && at.x < c.rect.x + c.rect.w &&
            c.rect.y < at.y + at.h && at.y < c.rect.y + c.rect.h)
            ++n;
    return n;
}

bool inside(const LayoutRect& a, const LayoutRect& work) {
    return a.x >= work.x && a.y >= work.y && a.x + a.w <= work.x + work.w && a.y + a.h <= work.y + work.h;
}

const LayoutRect work{0, 0, 1280, 1024};

TEST(PlaceNewWindow, BesideItsOpenerAtFullSizeWhereNothingIsInTheWay) {
    const LayoutRect opener{0, 0, 800, 600};
    const LayoutRect at = placeNewWindow(opener, 400, 300, 200, 150, work, {});
    EXPECT_EQ(at.x, 804);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(at.w, 400);
    EXPECT_EQ(at.h, 300);
}

// Controls in every corner of a tall opener and along its middle: a free
// place of the full size exists between them, over the opener's empty part.
TEST(PlaceNewWindow, OverNoControlAtFullSizeBeforeBesideAndSmaller) {
    const LayoutRect opener{0, 0, 1200, 900};
    const std::vector<OpenControl> corners = {{{10, 30, 100, 24}}, {{900, 30, 60, 24}}, {{10, 870, 60, 24}},
                                              {{500, 870, 100, 24}}, {{900, 870, 60, 24}}};
    const LayoutRect at = placeNewWindow(opener, 500, 500, 250, 200, work, corners);
    EXPECT_EQ(at.w, 500);
    EXPECT_EQ(at.h, 500);
    EXPECT_EQ(covered(at, corners), 0);
    EXPECT_TRUE(inside(at, work));
}

// A screen full of controls but for a band: the window shrinks into the
// band rather than cover any; with no free band of its least size, it takes
// its least size where it covers the fewest, and never one to keep in
// sight while another place exists.
TEST(PlaceNewWindow, ShrinksRatherThanCoverAndKeepsTheWorkflowInSight) {
    std::vector<OpenControl> rows;
    for (int y = 0; y < 1024; y += 40)
        if (y < 600 || y >= 900)
            for (int x = 0; x < 1280; x += 160) rows.push_back({{x + 10, y + 8, 140, 24}});
    const LayoutRect opener{0, 0, 1280, 1024};
    const LayoutRect band = placeNewWindow(opener, 700, 700, 400, 250, work, rows);
    EXPECT_EQ(covered(band, rows), 0);
    EXPECT_GE(band.w, 400);
    EXPECT_GE(band.h, 250);
    // The band between the control below y 592 and the one from y 928,
    // the window as wide as it asked: the band is the screen's width.
    EXPECT_EQ(band.y, 592);
    EXPECT_EQ(band.h, 928 - 592);
    EXPECT_EQ(band.w, 700);

    // Controls everywhere: the least size, over as few as it can, never
    // over the one to keep in sight.
    std::vector<OpenControl> full;
    for (int y = 0; y < 1024; y += 40)
        for (int x = 0; x < 1280; x += 160) full.push_back({{x + 10, y + 8, 140, 24}, x == 640 && y == 480});
    const LayoutRect least = placeNewWindow(opener, 700, 700, 300, 200, work, full);
    EXPECT_EQ(least.w, 300);
    EXPECT_EQ(least.h, 200);
    EXPECT_TRUE(inside(least, work));
    EXPECT_EQ(covered(least, full, true), 0);
    // No place of that size covers fewer (positions 4 px apart).
    int fewest = -1;
    for (int y = 0; y + 200 <= 1024; y += 4)
        for (int x = 0; x + 300 <= 1280; x += 4) {
            const LayoutRect p{x, y, 300, 200};
            if (covered(p, full, true) > 0) continue;
            const int n = covered(p, full);
            if (fewest < 0 || n < fewest) fewest = n;
        }
    EXPECT_LE(covered(least, full), fewest);

    // With the one to keep in sight everywhere, it is covered as little as
    // the rest allows.
    std::vector<OpenControl> kept = full;
    for (OpenControl& c : kept) c.keepInSight = true;
    const LayoutRect anyway = placeNewWindow(opener, 700, 700, 300, 200, work, kept);
    EXPECT_TRUE(inside(anyway, work));
    EXPECT_EQ(anyway.w, 300);
}

}  // namespace
}  // namespace tarnwick
