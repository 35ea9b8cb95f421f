// The picture of a simulation's gene tree over the landscape: the cells
// coloured by their coalescences in that simulation, red lines from each
// node's cell to its children's.
#include <cstdio>
#include <string>

#include "coalescent/node.h"
#include "coalescent/tree.h"
#include "platform/colour_scale.h"
#include "ui/friction_form.h"
#include "world/cell.h"
#include "world/log_file.h"
#include "world/settings.h"
#include "world/state_db.h"

namespace tarnwick {

// Draws a simulation's gene tree over the grid and saves it as a BMP. DrawCoalescentTree has
// DrawCoalescenceCountMap paint the cells first and then DrawTreeBranches walk down from the first
// locus root, so the red lines lie on top. nodePoint turns a node's first recorded deme into the
// centre pixel of its cell, and returns false with x and y untouched when the store has no such
// deme. CoalescenceZoom is the cell size in pixels throughout, which keeps lines and cells
// aligned.
bool TFrictionForm::nodePoint(const TNode& node, int& x, int& y) const {
    // A node without its deme list (a recombination product) has no place.
    if (!node.hasLocationLists() || node.numRecords() == 0) return false;
    const int k = node.recordDeme(0);
    const StateDB* store = World.StateDataBase.get();
    if (!store || k < 0 || k >= store->count() || !(*store)[k]) return false;
    const StateOfDemes& history = *(*store)[k];
    const int z = CoalescenceZoom;
    x = history.cellCol * z + z / 2;
    y = history.cellRow * z + z / 2;
    return true;
}

void TFrictionForm::DrawTreeBranches(const TNode* node, TBitmap& bitmap) {
    if (!node) return;
    int x = 0, y = 0;
    const bool placed = nodePoint(*node, x, y);
    for (const TNode* child : {node->left, node->right}) {
        if (!child) continue;
        int cx = 0, cy = 0;
        if (placed && nodePoint(*child, cx, cy)) {
            bitmap.moveTo(x, y);
            bitmap.lineTo(cx, cy);
        }
        // The walk goes on even when no line was drawn, so branches further down, below a node
        // without a place, still appear.
        DrawTreeBranches(child, bitmap);
    }
}

void TFrictionForm::DrawCoalescenceCountMap(TBitmap& bitmap, const TTree& tree) {
    const int z = CoalescenceZoom;
    try {
        const auto& counts = World.Demes.coalescencesThisSim;
        auto countOf = [&](const cell& c) {
            // The cast turns a negative index into a huge one, so it counts as 0 instead of being
            // read outside the array.
            return static_cast<std::size_t>(c.demeIndex) < counts.size() ? counts[c.demeIndex] : 0;
        };
        int largest = 0;
        for (int r = 0; r < GridRows; ++r)
            for (int c = 0; c < GridCols; ++c)
                if (const cell* here = World.WorldMatrix.at(r, c))
                    if (countOf(*here) > largest) largest = countOf(*here);
        for (int r = 0; r < GridRows; ++r)
            for (int c = 0; c < GridCols; ++c) {
                const cell* here = World.WorldMatrix.at(r, c);
                TColor colour = colours::seaBlue;
                if (here) {
                    const int v = 500 * countOf(*here);
                    // The ramp level is 500 times the count over the largest count: with counts 2
                    // and 1 and a largest of 2, the levels are 500 and 250.
                    colour = v == 0 ? colours::white : greenRamp(v / (largest == 0 ? 1 : largest));
                }
                bitmap.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, colour);
            }
    } catch (...) {
        // The branches are still drawn after a failure here, over whatever cells were painted.
        logFile << "Could not load or alter coalescent bitmap" << std::endl;
    }
    bitmap.pen = TPen{colours::red, 1};
    DrawTreeBranches(tree.locusRoots.empty() ? nullptr : tree.locusRoots[0], bitmap);
}

void TFrictionForm::DrawCoalescentTree(int simulation, const TTree& tree, int) {
    TBitmap bitmap(GridCols * CoalescenceZoom, GridRows * CoalescenceZoom);
    std::string name;
    try {
        DrawCoalescenceCountMap(bitmap, tree);
        name = std::string(World.GeneticsOutputFolder.c_str()) + World.GeneticsOutputStem.c_str() + "_CoalTree_" +
               std::to_string(simulation) + ".bmp";
    } catch (...) {
        logFile << "Could not load or alter bitmap" << std::endl;
    }
    // The picture is the simulation's: a simulation that fails takes it back.
    if (GeneticRunFiles && !name.empty()) GeneticRunFiles->made(name);
    // Opening the file first means a path that cannot be created is reported by name, before any
    // saving is tried.
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) {
        application().reportError("Cannot open the file " + name);
        return;
    }
    std::fclose(file);
    bitmap.saveToFile(name);
}

}  // namespace tarnwick
