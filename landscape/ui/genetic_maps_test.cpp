#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/script_player.h"
#include "support/tarnwick_window.h"
#include "ui/friction_form.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {
namespace {

// The 2 x 2 world worked by hand, simulated: every cell is occupied at
// generation 3 (10 8 / 6 1), only the north-west cell at generation 0. Its
// cells are numbered row by row: 0 NW, 1 NE, 2 SW, 3 SE.
struct GeneticMaps : ::testing::Test, test_support::TarnwickWindow {
    bool ready = simulateHandWorld();

    GeneticMaps() { form->CoalescenceZoom = 2; }

    void activate(const std::vector<DemeEntry>& entries) {
        form->World.Demes.activeDemes.make(entries.size(), DemeEntry{});
        for (std::size_t i = 0; i < entries.size(); ++i) form->World.Demes.activeDemes[i] = entries[i];
        form->World.Demes.numActiveDemes = static_cast<int>(entries.size());
    }
    // A picture of 2 x 2 cells of 2 x 2 pixels, row by row.
    static std::vector<TColor> cells(const std::vector<TColor>& four) {
        std::vector<TColor> pixels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) pixels.push_back(four[(y / 2) * 2 + x / 2]);
        return pixels;
    }
};

TEST_F(GeneticMaps, CoalescenceMapShowsTheBackgroundAndTheActiveDemes) {
    ASSERT_TRUE(ready);
    // Before a genetic run there is no map to draw on.
    form->DrawCoalescenceMapOccupation();
    form->DrawActiveDemes();
    EXPECT_EQ(form->CoalescenceImage->picture().width(), 0);

    form->CoalescenceBitmap = std::make_unique<TBitmap>();
    form->ShownGeneration = 3;
    activate({{1, 0}, {2, 0}});
    form->DrawCoalescenceMapOccupation();
    form->DrawActiveDemes();
    using namespace colours;
    EXPECT_EQ(form->CoalescenceImage->picture().bmpImage(), bmpFileBytes(4, 4, cells({black, magenta, magenta, black})));

    // The density background at generation 0 against the screen legend's
    // maximum 12: v = 12 x 500 div 12 = 500, red (500 + 6) mod 256.
    form->LegendMaximum = 12;
    form->ShownGeneration = 0;
    form->DemeColour = yellow;
    activate({{3, 0}});
    form->DrawCoalescenceMapDensity();
    form->DrawActiveDemes();
    EXPECT_EQ(form->CoalescenceImage->picture().bmpImage(),
              bmpFileBytes(4, 4, cells({rgb(250, 250, 0), white, white, yellow})));
}

TEST_F(GeneticMaps, GeneticSeriesWritesEveryStepFromEndTimeDown) {
    ASSERT_TRUE(ready);
    form->EditEveryGeneration->setText("2");
    form->RadioGroupColorGenetics->setItemIndex(1);
    activate({{0, 0}});
    for (int g = 3; g >= 0; --g) {
        form->ShownGeneration = g;
        form->WriteGeneticBmpSeries(g);
    }
    using namespace colours;
    const auto g3 = bmpFileBytes(4, 4, cells({magenta, black, black, black}));
    EXPECT_EQ(dir.read("bmp/genetic_g3.bmp"), std::string(g3.begin(), g3.end()));
    // Generation 1: the north-east and south-west cells are occupied.
    const auto g1 = bmpFileBytes(4, 4, cells({magenta, black, black, white}));
    EXPECT_EQ(dir.read("bmp/genetic_g1.bmp"), std::string(g1.begin(), g1.end()));
    EXPECT_FALSE(dir.exists("bmp/genetic_g2.bmp"));
    EXPECT_FALSE(dir.exists("bmp/genetic_g0.bmp"));
    EXPECT_NE(log().find("TIME: 3 Pop 0\nTIME: 1 Pop 0\n"), std::string::npos);
}

TEST_F(GeneticMaps, AZoomChangeAfterTheWalkDrawsTheGenerationTheWalkReached) {
    ASSERT_TRUE(ready);
    // The walk ended at generation 0; the outputs viewer's generation 3 came
    // back after it.
    form->CoalescenceBitmap = std::make_unique<TBitmap>();
    form->LegendMaximum = 12;
    form->setShownGeneration(0);
    form->ShownGeneration = 3;
    activate({});
    form->ComboBoxZoomFactorCoalescence->setItemIndex(1);
    form->OnClickZoomFactorCoalescence();
    using namespace colours;
    // Zoom 2; at generation 0 only the north-west cell holds people (12 of
    // 12: v = 500, red (500 + 6) mod 256).
    EXPECT_EQ(form->CoalescenceImage->picture().bmpImage(),
              bmpFileBytes(4, 4, cells({rgb(250, 250, 0), white, white, white})));
    EXPECT_EQ(form->ShownGeneration, 3);
}

}  // namespace
}  // namespace tarnwick
