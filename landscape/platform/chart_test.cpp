#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/chart.h"
#include "platform/form.h"
#include "platform/text_conversion.h"

namespace tarnwick {
namespace {

std::string texts(const std::vector<double>& ticks) {
    std::string out;
    for (double t : ticks) {
        // Appended piece by piece: the optimiser misreads a text prepended
        // to a temporary as an overlapping copy.
        if (!out.empty()) out += ' ';
        out += floatText(t);
    }
    return out;
}

TEST(AxisTicks, WholeMultiplesOfOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double low, high;
        int most;
        bool whole;
        const char* ticks;
    } cases[] = {
        {0, 40, 6, true, "0 10 20 30 40"},
        {0, 40, 5, true, "0 10 20 30 40"},
        {0, 40, 4, true, "0 20 40"},
        {9, 25, 8, true, "10 12 14 16 18 20 22 24"},
        {9, 25, 4, true, "10 15 20 25"},
        {20, 721, 8, true, "100 200 300 400 500 600 700"},
        {0, 6000, 7, true, "0 1000 2000 3000 4000 5000 6000"},
        {0, 6000, 6, true, "0 2000 4000 6000"},
        // An axis of fractions gets fractional steps that print short.
        {0, 1, 6, false, "0 0.2 0.4 0.6 0.8 1"},
        {0.05, 0.37, 4, false, "0.1 0.2 0.3"},
        {-2600, 0, 3, true, "-2000 -1000 0"},
        // Whole numbers never get a step below 1.
        {0, 2, 8, true, "0 1 2"},
        {0, 2, 8, false, "0 0.5 1 1.5 2"},
        {3, 3, 5, true, "3"},
        {0.25, 0.75, 1, false, "0.5"},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = axisTicks(c.low, c.high, c.most, c.whole);
        EXPECT_EQ(texts(ticks), c.ticks) << c.low << " .. " << c.high << ", at most " << c.most;
        EXPECT_LE(static_cast<int>(ticks.size()), c.most);
        for (double t : ticks) {
            EXPECT_GE(t, c.low);
            EXPECT_LE(t, c.high);
        }
    }
    EXPECT_TRUE(axisTicks(1, 0, 5, true).empty());
}

struct Chart : ::testing::Test {
    struct Nobody : UserInteraction {
        bool executeDialog(TFileDialog&, std::string&) override { return false; }
        MessageAnswer messageBox(const std::string&, const std::string&, MessageButtons) override {
            return MessageAnswer::OK;
        }
        void showException(const std::string&) override {}
    } user;
    TApplication app{user};
    TForm& form = app.adopt(std::make_unique<TForm>(app, "Form", 100, 100), "Form");
};

TEST_F(Chart, TheSvgTicksBothAxesAtTheFramesTicks) {
    auto& chart = form.add<TChart>(nullptr, "Chart", "Density", "Generations", "People", false);
    std::vector<double> values;
    for (int g = 0; g <= 40; ++g) values.push_back(9 + (g * 7) % 17);
    chart.addSeries("density", colours::red).addArray(values.data(), static_cast<int>(values.size()));
    const ChartFrame f = chart.frame(640, 400);
    // 550 px along the bottom: at most 7 ticks; 310 px up: at most 8.
    EXPECT_EQ(texts(f.xTicks), "0 10 20 30 40");
    EXPECT_EQ(texts(f.yTicks), "10 12 14 16 18 20 22 24");
    const std::string svg = chart.svg(640, 400);
    for (double x : f.xTicks) {
        EXPECT_NE(svg.find("\" text-anchor=\"middle\" font-size=\"10\">" + floatText(x) + "</text>"), std::string::npos)
            << x;
    }
    // The tick of 10 on the left axis stands 1/16 of the way up from 9.
    char at[64];
    std::snprintf(at, sizeof at, "y1=\"%.2f\"", f.py(10));
    EXPECT_NE(svg.find(at), std::string::npos);
    EXPECT_NEAR(f.py(10), 350 - 310.0 / 16, 1e-9);
    EXPECT_NE(svg.find(">24</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">25</text>"), std::string::npos);  // the range's end, no step of 2
}

}  // namespace
}  // namespace tarnwick
