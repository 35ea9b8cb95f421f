// The summaries of a genetic run drawn over the grid: where the trees found
// their coalescences and their common ancestors, and what the demography
// brought to each sample cell.

#include <fstream>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "platform/bitmap.h"
#include "platform/colour_scale.h"
#include "platform/platform_error.h"
#include "world/cell.h"
#include "world/log_file.h"
#include "world/settings.h"
#include "world/state_db.h"
#include "world/world.h"

namespace tarnwick {

namespace {

// Side of a cell's square in the bitmap, in pixels: 10 columns by 4 rows give an image of 30 by
// 12.
constexpr int Square = 3;

// A map of one square per cell: sea blue where the grid has no cell, else
// the level colour of the cell's count.
template <class Count>
void drawCountMap(const World& world, const std::string& fileName, int factor, Count count) {
    const int rows = world.NumRows, cols = world.NumCols;
    // A first pass finds the largest count, which the second needs to scale its colours. count is
    // called repeatedly for the same cell, so it must have no side effects and give the same
    // answer each time.
    int maximum = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (const cell* x = world.WorldMatrix.at(r, c))
                if (count(*x, r, c) > maximum) maximum = count(*x, r, c);
    // Declared outside both try blocks, because saving is a step of its own that is still
    // attempted after a failure in drawing has been logged.
    TBitmap bitmap;
    try {
        bitmap.setSize(cols * Square, rows * Square);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const cell* x = world.WorldMatrix.at(r, c);
                const TColor colour = x ? levelColour(count(*x, r, c), maximum, factor) : colours::seaBlue;
                // Column 2, row 1 runs from 6 to 9 across and from 3 to 6 down; the next square
                // starts where this one ends.
                bitmap.fillRect(Square * c, Square * r, Square * c + Square, Square * r + Square, colour);
            }
    } catch (const std::exception&) {
        logFile << "Could not load or alter coalescent bitmap" << std::endl;
    }
    try {
        bitmap.saveToFile(fileName);
    } catch (const PlatformError& e) {
        logFile << "Could not load or alter coalescent bitmap: " << e.what() << std::endl;
    }
}

std::string outputName(const World& world, const std::string& suffix) {
    // The three parts are joined as they are: a separator between folder and stem has to be part
    // of one of them.
    return std::string(world.GeneticsOutputFolder.c_str()) + world.GeneticsOutputStem.c_str() + suffix;
}

int countAt(const Table<int>& counts, const cell& x) {
    // A cell without a valid place in the table counts as 0. The sign is tested before the cast,
    // which would turn a negative index into a huge one.
    return x.demeIndex >= 0 && static_cast<std::size_t>(x.demeIndex) < counts.size() ? counts[x.demeIndex] : 0;
}

}  // namespace

std::string World::totNumCoalMapName() const { return outputName(*this, "_TotNumCoal.bmp"); }

std::string World::mrcaDensityMapName() const { return outputName(*this, "_TotMRCADensity.bmp"); }

std::string World::numCoalMapName(int simulation, int chromosome) const {
    // Simulation and chromosome come in counted from 0 and are named from 1: 0 and 0 give
    // _NumCoal_sim1_chrom1.bmp.
    return outputName(*this, "_NumCoal_sim" + std::to_string(simulation + 1) + "_chrom" +
                                 std::to_string(chromosome + 1) + ".bmp");
}

std::string World::immigrantsFileName(int row, int col, int layer) const {
    const cell* x = WorldMatrix.at(row, col);
    return x ? outputName(*this, "_Immigrants_" + std::to_string(x->demeIndex) + (layer == 0 ? "_P1.nm" : "_P2.nm"))
             : std::string();
}

void World::DrawTotNumCoal() {
    const Table<int>& counts = Demes.coalescencesAllSims;
    drawCountMap(*this, totNumCoalMapName(), 500, [&](const cell& x, int, int) { return countAt(counts, x); });
}

// The arguments only choose the file name. The counts are those coalescencesThisSim holds at the
// moment, so the call must come before they are replaced by another simulation's.
void World::DrawNumCoalPerSimulation(const int& simulation, const int& chromosome) {
    const Table<int>& counts = Demes.coalescencesThisSim;
    drawCountMap(*this, numCoalMapName(simulation, chromosome), 500,
                 [&](const cell& x, int, int) { return countAt(counts, x); });
}

void World::DrawMRCADensity2() {
    const long rows = NumRows > 0 ? NumRows : 0, cols = NumCols > 0 ? NumCols : 0;
    // The trailing parentheses set the counts to zero, and an empty grid still gets one element.
    // With nothrow a failed allocation gives null, which is reported below instead of throwing.
    std::unique_ptr<int[]> table(new (std::nothrow) int[rows * cols > 0 ? rows * cols : 1]());
    if (!table) coalescentOutOfMemory("TFrictionForm::DrawMRCADensity2() : Memory allocation problem. Exiting program");
    // One ancestor per simulation and chromosome made; an entry of a tree
    // that was not finished (or recombined) stays -1 and counts nowhere.
    long entries = static_cast<long>(Settings.getintParameter("NumGeneticSimulations", true)) *
                   Settings.getintParameter("NumIndeLoci", true);
    const Table<int>& mrca = Demes.mrcaLocations;
    // The settings may promise more entries than the table has: 10 simulations of 3 loci against a
    // table of 20 read only 20.
    if (entries > static_cast<long>(mrca.size())) entries = static_cast<long>(mrca.size());
    for (long k = 0; k < entries; ++k) {
        const int d = mrca[k];
        if (d < 0 || !StateDataBase || d >= StateDataBase->count()) continue;
        const StateOfDemes* history = (*StateDataBase)[d];
        // The row and column index the flat table below, so an ancestor whose cell lies outside
        // the grid is passed over.
        if (history == nullptr || history->cellRow < 0 || history->cellRow >= rows || history->cellCol < 0 ||
            history->cellCol >= cols)
            continue;
        // Row by row: in a grid of 10 columns, row 2 and column 3 count at 23. The drawing below
        // reads the table by the same formula.
        ++table[history->cellRow * cols + history->cellCol];
    }
    drawCountMap(*this, mrcaDensityMapName(), 250,
                 [&](const cell&, int r, int c) { return table[r * cols + c]; });
}

void World::WriteImmigrants(const int& row, const int& col, const int& layer) {
    const cell* x = WorldMatrix.at(row, col);
    // Without a cell there is no file name either, since immigrantsFileName gives an empty one;
    // nothing is written.
    if (x == nullptr) return;
    std::ofstream out(immigrantsFileName(row, col, layer));
    if (!out) return;
    out << "Generation Immigrants\n";
    const int end = Settings.getintParameter("EndTime", true);
    // One line per generation from 1 to EndTime, both included, with the arrivals from the four
    // sides added up; an EndTime of 0 leaves only the heading.
    for (int g = 1; g <= end; ++g)
        out << g << " "
            << x->getImmigrantsFromNorth(g, layer) + x->getImmigrantsFromSouth(g, layer) +
                   x->getImmigrantsFromEast(g, layer) + x->getImmigrantsFromWest(g, layer)
            << "\n";
}

}  // namespace tarnwick
