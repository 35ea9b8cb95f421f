#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coalescent/node.h"
#include "coalescent/tree.h"
#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/script_player.h"
#include "support/tarnwick_window.h"
#include "ui/friction_form.h"
#include "ui/friction_viewer.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {
namespace {

// The gene tree of a simulation over the simulated 2 x 2 world (cells 0 NW,
// 1 NE, 2 SW, 3 SE): a root in the north-west cell above a recombination
// product without a deme list (whose tip is in the north-east cell) and a
// tip in the south-west cell.
struct GeneTreeDrawing : ::testing::Test, test_support::TarnwickWindow {
    bool ready = simulateHandWorld();
    TTree tree;

    GeneTreeDrawing() {
        form->World.GeneticsOutputFolder = "samples/GeneticsOutput/";
        form->World.GeneticsOutputStem = "settings_a";
        form->CoalescenceZoom = 4;
        form->World.Demes.coalescencesThisSim.make(4, 0);
        form->World.Demes.coalescencesThisSim[0] = 2;
        form->World.Demes.coalescencesThisSim[3] = 1;
        TNode* root = node(0);
        TNode* product = new TNode;
        tree.appendNode(product);
        root->left = product;
        product->left = node(1);
        root->right = node(2);
        tree.locusRoots.push_back(root);
    }

    TNode* node(int deme) {
        auto* made = new TNode;
        made->create_LocationVector();
        made->Store_Node_Migration(deme, 0, 0);
        tree.appendNode(made);
        return made;
    }
};

TEST_F(GeneTreeDrawing, CountsUnderTheBranchesOfPlacedNodes) {
    ASSERT_TRUE(ready);
    dir.write("samples/GeneticsOutput/keep", "");
    form->DrawCoalescentTree(1, tree, 0);
    // Counts 2, 0 / 0, 1: w = 500 x count div 2.
    std::vector<TColor> pixels(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int cell = (y / 4) * 2 + x / 4;
            pixels[y * 8 + x] = cell == 0 ? rgb(250, 250, 0) : cell == 3 ? rgb(0, 250, 0) : colours::white;
        }
    // One branch, from the root's centre (2, 2) down to the tip's (2, 6),
    // its end left out; none to or from the recombination product.
    for (int y = 2; y < 6; ++y) pixels[y * 8 + 2] = colours::red;
    const auto expected = bmpFileBytes(8, 8, pixels);
    EXPECT_EQ(dir.read("samples/GeneticsOutput/settings_a_CoalTree_1.bmp"), std::string(expected.begin(), expected.end()));
    EXPECT_EQ(out.str(), "");
}

TEST_F(GeneTreeDrawing, AFileThatCannotBeCreatedIsNamedInABox) {
    ASSERT_TRUE(ready);
    form->DrawCoalescentTree(2, tree, 0);
    EXPECT_EQ(out.str(), "MESSAGEBOX [Friction] Cannot open the file samples/GeneticsOutput/settings_a_CoalTree_2.bmp -> OK\n");
}

TEST_F(GeneTreeDrawing, CommonAncestorMapReadsOnlyTheEntriesItHoldsNamingCells) {
    ASSERT_TRUE(ready);
    // Six entries wanted, four held: cells 0 and 3, and two naming none.
    form->World.Settings.mapParameter["NumGeneticSimulations"] = "3";
    form->World.Settings.mapParameter["NumIndeLoci"] = "2";
    form->World.Demes.mrcaLocations.make(4, -1);
    form->World.Demes.mrcaLocations[0] = 0;
    form->World.Demes.mrcaLocations[2] = 99;
    form->World.Demes.mrcaLocations[3] = 3;
    form->CoalescenceZoom = 1;
    TFormFrictionViewer& viewer = openMapViewer(*form, nullptr);
    viewer.DrawMRCADensity2();
    const auto expected = bmpFileBytes(2, 2, {rgb(0, 250, 0), colours::white, colours::white, rgb(0, 250, 0)});
    EXPECT_EQ(viewer.ImageFrictionAndPaths->picture().bmpImage(), expected);
    EXPECT_EQ(log().find("Could not"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
