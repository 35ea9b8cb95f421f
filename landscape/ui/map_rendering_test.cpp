/*
 * Checks the colours of map images by writing them for a simulated world of four cells and
 * comparing whole files, byte for byte, with bitmaps built from the expected pixels. The fixture
 * runs the simulation, then sets altitudes, sea level, zoom and scale, so that one cell is one
 * pixel. The tests then change one setting at a time and write again, reusing the file names,
 * which means each comparison has to follow its own write.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/colour_scale.h"
#include "platform/script_player.h"
#include "support/tarnwick_window.h"
#include "ui/friction_form.h"
#include "world/cell.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {
namespace {

// The simulated 2 x 2 world (generation 3: 10 8 / 6 1) under a sea level of
// -5 at every time, its south-east cell at altitude -10, the others at 0.
struct SeaTest : ::testing::Test, test_support::TarnwickWindow {
    // Runs once the window exists and before the constructor body, which needs the simulated cells
    // to set their altitudes. Each test asserts it first.
    bool ready = simulateHandWorld();

    SeaTest() {
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) form->World.WorldMatrix.at(r, c)->altitude = r == 1 && c == 1 ? -10.0f : 0.0f;
        // Two equal points far apart give the same level for the years of the run.
        form->World.SeaLevelSeries.add(-100000, -5.0f);
        form->World.SeaLevelSeries.add(100000, -5.0f);
        form->MapZoom = 1;
        // Set by hand because the writers called here do not work out a maximum themselves.
        form->ScaleMaximum = 10;
    }
    std::string map(void (TFrictionForm::*write)(const std::string&, const int&, const int&, const int&)) {
        (form->*write)("m.bmp", 3, 0, 0);
        return dir.read("m.bmp");
    }
    // Pixels are listed row by row from the north-west, so the densities read 10, 8, 6, 1.
    static std::string bytes(const std::vector<TColor>& pixels) {
        const auto b = bmpFileBytes(2, 2, pixels);
        return std::string(b.begin(), b.end());
    }
};

TEST_F(SeaTest, ACellBelowTheSeaIsSeaOnlyInADynamicEnvironment) {
    ASSERT_TRUE(ready);
    form->World.Settings.hasLGMVegetation = 0;
    EXPECT_EQ(map(&TFrictionForm::WriteLevelMapBmp),
              bytes({levelColour(10, 10), levelColour(8, 10), levelColour(6, 10), levelColour(1, 10)}));
    form->World.Settings.hasLGMVegetation = 1;
    EXPECT_EQ(map(&TFrictionForm::WriteLevelMapBmp),
              bytes({levelColour(10, 10), levelColour(8, 10), levelColour(6, 10), colours::seaBlue}));
    EXPECT_EQ(map(&TFrictionForm::WriteLevelMapBmpGray),
              bytes({levelGrey(10, 10), levelGrey(8, 10), levelGrey(6, 10), colours::seaBlue}));
    form->WriteOccupationMapBmp("o.bmp", 3);
    EXPECT_EQ(dir.read("o.bmp"), bytes({colours::black, colours::black, colours::black, colours::seaBlue}));
    // A sea level equal to the altitude is land.
    form->World.SeaLevelSeries.clear();
    // The south-east cell is at -10 as well, and -10 > -10 is false, so it keeps its density
    // colour.
    form->World.SeaLevelSeries.add(-100000, -10.0f);
    form->World.SeaLevelSeries.add(100000, -10.0f);
    EXPECT_EQ(map(&TFrictionForm::WriteLevelMapBmp),
              bytes({levelColour(10, 10), levelColour(8, 10), levelColour(6, 10), levelColour(1, 10)}));
    // The genetic occupation image never tests the sea.
    form->World.SeaLevelSeries.clear();
    form->World.SeaLevelSeries.add(-100000, -5.0f);
    form->World.SeaLevelSeries.add(100000, -5.0f);
    form->CoalescenceZoom = 1;
    form->ShownGeneration = 3;
    form->WriteGeneticOccupationBmp("g.bmp", 0);
    EXPECT_EQ(dir.read("g.bmp"), bytes({colours::black, colours::black, colours::black, colours::black}));
    // The genetic level image does test the sea: its south-east cell is blue.
    form->WriteGeneticLevelBmp("l.bmp", 3, 0, 0);
    EXPECT_EQ(dir.read("l.bmp"), bytes({levelColour(10, 10), levelColour(8, 10), levelColour(6, 10), colours::seaBlue}));
}

TEST_F(SeaTest, MigrationMapsScaleTheImmigrantsAndWrapAboveTheMaximum) {
    ASSERT_TRUE(ready);
    // Immigrants at generation 3: 1 3 / 2 1; against 1 they wrap: v = 1500
    // for 3 gives red (1500 + 6) mod 256.
    form->ScaleMaximum = 1;
    // Kind 1 selects the immigrants. The ramp position is count * 500 / maximum, so against 1 the
    // counts 1, 3, 2, 1 land at 500, 1500, 1000, 500.
    form->WriteLevelMapBmp("m.bmp", 3, 1, 0);
    EXPECT_EQ(dir.read("m.bmp"), bytes({greenRamp(500), greenRamp(1500), greenRamp(1000), greenRamp(500)}));
    EXPECT_EQ(greenRamp(1500), rgb(1506 % 256, 250, 0));
}

}  // namespace
}  // namespace tarnwick
