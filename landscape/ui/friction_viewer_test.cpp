#include "ui/friction_viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/colour_scale.h"
#include "support/tarnwick_window.h"
#include "ui/friction_form.h"
#include "ui/result_viewer.h"

namespace tarnwick {
namespace {

// The 2 x 2 world worked by hand, simulated: capacities 40 20 / 30 40,
// frictions 0.5 0.25 / 0.4 0.5, first reached at 0 1 / 1 3 of 3
// generations.
struct MapScales : ::testing::Test, test_support::TarnwickWindow {
    bool ready = simulateHandWorld();

    // The scale's ramp: 250 rows from 4 px down, 0 at the top and the
    // scale's maximum at the bottom; a value's row, as the scale marks it.
    static constexpr int top = 4, rows = 250;
    static int rowOf(double q, double maximum) { return top + static_cast<int>(std::lround(q / maximum * (rows - 1))); }

    // The rows of the red bar left of the ramp.
    static std::pair<int, int> barRows(const TBitmap& scale) {
        int first = -1, last = -1;
        for (int y = 0; y < scale.height(); ++y)
            if (scale.pixel(1, y) == colours::red) {
                if (first < 0) first = y;
                last = y;
            }
        return {first, last};
    }
    // Every row of the ramp in the colour of its value.
    static void expectRamp(const TBitmap& scale, double maximum, bool whole, const std::function<TColor(double)>& colour) {
        for (int row = 0; row < rows; ++row) {
            double q = maximum * row / (rows - 1);
            if (whole) q = std::floor(q + 0.5);
            ASSERT_EQ(scale.pixel(10, top + row), colour(q)) << "row " << row;
        }
    }
};

TEST_F(MapScales, EachMapShowsItsScaleAndTheRangeOfItsValues) {
    ASSERT_TRUE(ready);
    int layer = 0;
    struct Case {
        const char* name;
        std::function<void(TFormFrictionViewer&)> draw;
        double maximum;
        bool whole;
        std::function<TColor(double)> colour;
        double low, high;
        // As wide as its texts: the arrival scale names the colour of the
        // cells never reached after its swatch.
        int width = 64;
    };
    const Case cases[] = {
        {"capacity", [&](TFormFrictionViewer& v) { v.DrawCarrCapMap(layer); }, 2000, true,
         [](double q) { return levelColour(static_cast<int>(q), 2000); }, 20, 40},
        {"capacity, grey", [&](TFormFrictionViewer& v) { v.DrawCarrCapMapAlt(layer); }, 2000, true,
         [](double q) { return levelGrey(static_cast<int>(q), 2000); }, 20, 40},
        // Frictions up to 1: v = F x 250 in both scales.
        {"friction", [&](TFormFrictionViewer& v) { v.DrawFrictionMap(layer); }, 1, false,
         [](double f) {
             const int w = static_cast<int>(f * 1000 * 500);
             return w == 0 ? colours::white : greenRamp(w / 2000);
         },
         0.25, 0.5},
        {"friction, grey", [&](TFormFrictionViewer& v) { v.DrawFrictionMapAlt(layer); }, 1, false,
         [](double f) {
             const int v = static_cast<int>(f * 250);
             return v == 0 ? colours::beige : rgb(250 - v, 250 - v, 250 - v);
         },
         0.25, 0.5},
        // Arrivals from 0 to EndTime 3.
        {"arrival", [&](TFormFrictionViewer& v) { v.DrawArrivalTimeMap(layer); }, 3, true,
         [](double a) {
             const int v = static_cast<int>(a) * 250 / 3;
             return v < 1 ? colours::white : rgb(250 - v, 250 - v, 250 - v);
         },
         0, 3, 8 + 3 + 13 * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFormFrictionViewer& viewer = openMapViewer(*form, nullptr);
        c.draw(viewer);
        const TBitmap& scale = viewer.ColorPalette->picture();
        ASSERT_EQ(scale.width(), c.width);
        expectRamp(scale, c.maximum, c.whole, c.colour);
        // The bar spans the values the map shows, at least 2 rows.
        const auto [first, last] = barRows(scale);
        EXPECT_EQ(first, rowOf(c.low, c.maximum));
        EXPECT_EQ(last, std::max(rowOf(c.high, c.maximum), first + 1));
        // A tick at the scale's maximum, at the ramp's last row.
        EXPECT_EQ(scale.pixel(21, rowOf(c.maximum, c.maximum)), colours::black);
    }
}

TEST_F(MapScales, CoalescencesAndCommonAncestorsAreScaledToTheirLargestCount) {
    ASSERT_TRUE(ready);
    form->World.Demes.coalescencesAllSims.make(4, 0);
    const int counts[] = {4, 0, 1, 2};
    for (int i = 0; i < 4; ++i) form->World.Demes.coalescencesAllSims[i] = counts[i];
    form->World.Settings.mapParameter["NumGeneticSimulations"] = "3";
    form->World.Settings.mapParameter["NumIndeLoci"] = "1";
    form->World.Demes.mrcaLocations.make(3, 0);
    form->World.Demes.mrcaLocations[2] = 3;
    TFormFrictionViewer& events = openMapViewer(*form, nullptr);
    events.DrawNumCoalEventsMap();
    const TBitmap& eventScale = events.ColorPalette->picture();
    expectRamp(eventScale, 4, true, [](double q) { return levelColour(static_cast<int>(q), 4); });
    EXPECT_EQ(barRows(eventScale), std::make_pair(rowOf(0, 4), rowOf(4, 4)));
    // Two ancestors in the north-west cell, one in the south-east.
    TFormFrictionViewer& ancestors = openMapViewer(*form, nullptr);
    ancestors.DrawMRCADensity2();
    const TBitmap& ancestorScale = ancestors.ColorPalette->picture();
    expectRamp(ancestorScale, 2, true, [](double q) {
        return q == 0 ? colours::white : rgb(0, scaleLevel(static_cast<int>(q), 2, 250), 0);
    });
    EXPECT_EQ(barRows(ancestorScale), std::make_pair(rowOf(0, 2), rowOf(2, 2)));
}

}  // namespace
}  // namespace tarnwick
