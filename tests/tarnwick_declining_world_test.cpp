// The outputs viewer on a world whose population declines: 40 x 30 cells
// whose capacity falls from 100 to 20 after generation 30, EndTime 60. The
// map of generation 30, as the window draws it, read back through the
// legend beside it, in colour and in grey: every cell's colour stands in
// the legend at the density the run's raster of that generation holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tarnwick_display.h"

namespace {

using namespace test_support;

// The number written at (x, y) in the legend's font; -1 when none stands
// there.
long long numberAt(const Picture& legend, int x, int y) {
    const std::string text = textAt(legend, x, y);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(text);
}

// A legend as the viewer draws it: a ramp of `rows` lines, the top one for
// 0, its labels, a tenth of its range each, `rows / 10` lines apart.
struct Legend {
    Picture picture;
    int rows;
    std::vector<long long> labels;

    Legend(const Picture& p, int rows) : picture(p), rows(rows) {
        for (int i = 0; i < 10; ++i) labels.push_back(numberAt(p, 3, rows / 10 * i));
    }
    // The value of a line: between the labels around it (past the last
    // one, on their step).
    double valueOf(int line) const {
        const int step = rows / 10;
        const int i = std::min(line / step, 8);
        return labels[i] + static_cast<double>(line - i * step) / step * (labels[i + 1] - labels[i]);
    }
    // The lines of the ramp whose colour is nearest to the colour (beside
    // the labels).
    std::pair<int, int> linesOf(std::uint32_t colour) const {
        auto distance = [](std::uint32_t a, std::uint32_t b) {
            long d = 0;
            for (int shift : {0, 8, 16}) {
                const long c = static_cast<long>((a >> shift) & 255) - static_cast<long>((b >> shift) & 255);
                d += c * c;
            }
            return d;
        };
        long best = -1;
        int first = 0, last = 0;
        for (int y = 0; y < rows; ++y) {
            const long d = distance(picture.at(picture.width - 2, y), colour);
            if (best < 0 || d < best) {
                best = d;
                first = last = y;
            } else if (d == best) {
                last = y;
            }
        }
        return {first, last};
    }
};

TEST(DecliningWorld, TheMapOfEveryGenerationReadsRightThroughItsLegend) {
    ScratchDir dir;
    std::string map = "ncols 40\nnrows 30\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
    for (int r = 0; r < 30; ++r) {
        for (int c = 0; c < 40; ++c) map += c ? " 1" : "1";
        map += "\n";
    }
    dir.write("world.asc", map);
    dir.write("k_list.txt", "2\n0 k_high.txt\n30 k_low.txt\n");
    dir.write("k_high.txt", "1 100 grassland\n");
    dir.write("k_low.txt", "1 20 grassland\n");
    dir.write("f_list.txt", "1\n0 f.txt\n");
    dir.write("f.txt", "1 0.5 grassland\n");
    dir.write("sources.txt", "1\nW 50 15.5 0.5 0 0 0 0 0 0\n");
    dir.write("places.col", "1\nA 0 15.5 0.5 0\n");
    dir.write("declining.txt",
              "DoublePopulationMode = 0\nGammaShapeParamAllCells = 2\nGammaScaleParamAllCells = 4\n"
              "Veg2KFile = k_list.txt\nVeg2FFile = f_list.txt\nFrictionChoice = 0\nChosenDemographicModel = 1\n"
              "GrowthRate = 0.5\nMigrationRate = 0.2\nGenerationTime = 25\nRealBPTime = 0\nMaxNumGenerations = 1000\n"
              "PresVegetationFile = world.asc\nPopDensityFile = sources.txt\nEndTime = 60\nSampleFile = s.sam\n"
              "GeneticFile = g.par\nNumGeneticSimulations = 1\nArrivalCellFile = places.col\n");
    dir.write("script.txt", "dialog BrowseProjectDialog declining.txt\n"
                            "click FrictionForm.OpenSettingsBitBtn\n"
                            "click FrictionForm.LoadData\n"
                            "set FrictionForm.GenerateBMPEdit1 30\n"
                            "check FrictionForm.GenerateBMPCheckBox1 1\n"
                            "check FrictionForm.GenerateDensityAsciiCheckBox 1\n"
                            "click FrictionForm.RunSimul\n"
                            "track OutputsViewer.SelectTime 50\n"
                            "image OutputsViewer.OutputImage colour.bmp\n"
                            "image OutputsViewer.ColorPalette colour-legend.bmp\n"
                            "screenshot OutputsViewer colour-shot.bmp\n"
                            "dump d.txt\n"
                            "select OutputsViewer.ColorChoiceRadioGroup1 1\n"
                            "image OutputsViewer.OutputImage grey.bmp\n"
                            "image OutputsViewer.ColorPalette grey-legend.bmp\n"
                            "screenshot OutputsViewer grey-shot.bmp\n");
    const ProgramResult shown = onDisplay(dir, {TARNWICK_BIN, "--script", "script.txt", "--window"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    auto d = dumpValues(dir.read("d.txt"));
    ASSERT_EQ(d["FrictionForm.ShownGeneration"], "30");
    EXPECT_EQ(d["OutputsViewer.DisplTime.Caption"], "30");
    const auto densities = rasterCells(dir.read("ascii/density_g30.asc"));
    const auto atEnd = rasterCells(dir.read("ascii/density_g60.asc"));
    int largest30 = 0, largestAtEnd = 0;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) {
            largest30 = std::max(largest30, densities[r][c]);
            largestAtEnd = std::max(largestAtEnd, atEnd[r][c]);
        }
    // The population declines: generation 30 holds more than EndTime.
    ASSERT_GT(largest30, 2 * largestAtEnd);

    struct Mode {
        const char *map, *legend, *shot;
        int rows;
    };
    for (const Mode& mode : {Mode{"colour.bmp", "colour-legend.bmp", "colour-shot.bmp", 500},
                             Mode{"grey.bmp", "grey-legend.bmp", "grey-shot.bmp", 250}}) {
        SCOPED_TRACE(mode.map);
        const Picture picture = readBmp(dir.read(mode.map));
        const Legend legend(readBmp(dir.read(mode.legend)), mode.rows);
        // The map and the legend are what the window shows.
        const Picture shot = readBmp(dir.read(mode.shot));
        EXPECT_TRUE(contains(shot, picture));
        ASSERT_EQ(picture.width, 40 * 4);
        for (long long label : legend.labels) ASSERT_GE(label, 0);
        // The legend reaches the largest density shown.
        EXPECT_GE(legend.valueOf(mode.rows - 1), largest30);
        int occupied = 0, wrong = 0;
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 40; ++c) {
                const int q = densities[r][c];
                if (q > 0) ++occupied;
                const auto [first, last] = legend.linesOf(picture.at(4 * c + 1, 4 * r + 1));
                const double low = legend.valueOf(first), high = legend.valueOf(last + 1);
                if (q < low - 1.5 || q > high + 1.5) {
                    ++wrong;
                    ADD_FAILURE() << "the cell at row " << r << ", column " << c << " holds " << q
                                  << " and reads " << low << " to " << high << " through the legend";
                }
            }
        EXPECT_GT(occupied, 50);
        EXPECT_EQ(wrong, 0) << "of " << occupied << " occupied cells";
    }
    // The saved series keep the maximum of EndTime: a density of
    // generation 30 above it wraps, as the files always had it.
    const Picture file = readBmp(dir.read("bmp/density_g30.bmp"));
    ASSERT_EQ(file.width, 160);
    int r30 = 0, c30 = 0;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            if (densities[r][c] == largest30) r30 = r, c30 = c;
    const Rgb wrapped = levelColour(largest30, largestAtEnd);
    EXPECT_EQ(file.at(4 * c30, 4 * r30), static_cast<std::uint32_t>(wrapped.b | wrapped.g << 8 | wrapped.r << 16));
}

}  // namespace
