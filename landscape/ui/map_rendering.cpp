// The maps of the stored demography: one square of one colour per cell.
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <string>

#include "platform/colour_scale.h"
#include "ui/friction_form.h"
#include "ui/result_viewer.h"
#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/settings.h"
#include "world/state_db.h"

namespace tarnwick {

// Land or sea for one picture: the settings are read once per picture, not
// per cell.
struct TFrictionForm::LevelScale {
    // Left at its default, the test makes every cell land, whatever its altitude.
    bool seaTest = false;
    float seaLevel = 0;
    // The comparison is strict: at sea level -5 a cell at -10 is sea, while one at exactly -5 is
    // land.
    bool sea(const cell& c) const { return seaTest && seaLevel > c.altitude; }
    bool sea(float altitude) const { return seaTest && seaLevel > altitude; }
};

namespace {

// Paints a row of cells as runs of one colour: one rectangle a run.
class RowPainter {
public:
    // Cells must be handed over from west to east without gaps, since a run is kept only as a
    // start and a length. At zoom 4, columns 0 to 2 in one colour and column 3 in another give
    // rectangles from x = 0 to 12 and from 12 to 16.
    RowPainter(TBitmap& map, int zoom, int row) : map(map), zoom(zoom), top(row * zoom) {}
    // The last run of a row has no colour change after it to trigger its painting, so the
    // destructor does it. The painter must therefore end before the map is used, which its scope
    // inside the row loop ensures.
    ~RowPainter() { flush(); }
    void cell(int column, TColor colour) {
        // The length is tested first because runColour holds nothing meaningful before the first
        // cell.
        if (length > 0 && colour == runColour) {
            ++length;
            return;
        }
        flush();
        start = column;
        length = 1;
        runColour = colour;
    }

private:
    void flush() {
        if (length > 0) map.fillRect(start * zoom, top, (start + length) * zoom, top + zoom, runColour);
        length = 0;
    }
    TBitmap& map;
    int zoom, top;
    int start = 0, length = 0;
    TColor runColour;
};

}  // namespace

// Flattens the world into two row-by-row arrays, so that drawing and searching need not visit the
// cell objects. The result is kept until valid is cleared or the grid changes size; new histories
// or altitudes on a grid of the same size are not noticed by themselves.
const TFrictionForm::CellIndexGrid& TFrictionForm::cellIndexGrid() {
    if (cellIndex.valid && cellIndex.rows == GridRows && cellIndex.cols == GridCols) return cellIndex;
    cellIndex.rows = GridRows;
    cellIndex.cols = GridCols;
    const std::size_t size = static_cast<std::size_t>(GridRows > 0 ? GridRows : 0) * (GridCols > 0 ? GridCols : 0);
    // -2 marks a place without a cell, -1 a cell without a history, and other values are the deme
    // index into a row of the store.
    cellIndex.index.assign(size, -2);
    cellIndex.altitude.assign(size, 0.0f);
    for (int r = 0; r < GridRows; ++r)
        for (int c = 0; c < GridCols; ++c)
            if (const cell* here = World.WorldMatrix.at(r, c)) {
                const std::size_t at = static_cast<std::size_t>(r) * GridCols + c;
                cellIndex.index[at] = here->history ? here->demeIndex : -1;
                cellIndex.altitude[at] = here->altitude;
            }
    cellIndex.valid = true;
    return cellIndex;
}

// Draws one generation of densities (kind 0) or immigrants against the given maximum. An exception
// is logged and not passed on: the caller gets the map as far as it was painted, and a file writer
// still saves it.
TBitmap TFrictionForm::levelMap(int zoom, int generation, int kind, int layer, bool grey, int maximum,
                                const char* failure) {
    TBitmap map(zoom * GridCols, zoom * GridRows);
    try {
        LevelScale land;
        if (World.Settings.hasLGMVegetation == 1) {
            land.seaTest = true;
            // The generation is turned into a year on the scale of the sea level series: a start
            // of -1000 and 25 years a generation put generation 4 at -900.
            int t = World.Settings.getintParameter("RealBPTime", true) +
                    generation * World.Settings.getintParameter("GenerationTime", true);
            land.seaLevel = World.SeaLevelSeries.getValue(t);
        }
        if (kind == 0) {
            // Densities straight from the store's row of the generation.
            const CellIndexGrid& grid = cellIndexGrid();
            // Without a store an empty row stands in, so the map is still drawn.
            const StateDB::SeriesRow row = World.StateDataBase
                                               ? World.StateDataBase->row(StateDB::Individuals, layer, generation)
                                               : StateDB::SeriesRow{};
            // Runs along with r and c as r * GridCols + c, the order in which cellIndexGrid filled
            // the arrays. It must advance for sea and missing cells as well, which is why it sits
            // in the loop header.
            std::size_t at = 0;
            // Neighbouring cells mostly hold the same count.
            int lastQ = 0;
            // The starting colour has to belong to the starting count of 0, or the first cells
            // with a count of 0 would be painted wrongly.
            TColor lastColour = grey ? levelGrey(0, maximum) : levelColour(0, maximum);
            for (int r = 0; r < GridRows; ++r) {
                // A new painter for each row, so that no run reaches over the edge into the next
                // one.
                RowPainter painter(map, zoom, r);
                for (int c = 0; c < GridCols; ++c, ++at) {
                    const long k = grid.index[at];
                    TColor colour = colours::seaBlue;
                    if (k != -2 && !land.sea(grid.altitude[at])) {
                        // A cell without a history asks the row for index -1; only places without
                        // a cell are kept away from it.
                        const int q = row.get(k);
                        if (q != lastQ) {
                            lastQ = q;
                            lastColour = grey ? levelGrey(q, maximum) : levelColour(q, maximum);
                        }
                        colour = lastColour;
                    }
                    painter.cell(c, colour);
                }
            }
            return map;
        }
        for (int r = 0; r < GridRows; ++r) {
            for (int c = 0; c < GridCols; ++c) {
                const cell* here = World.WorldMatrix.at(r, c);
                TColor colour = colours::seaBlue;
                if (here && !land.sea(*here)) {
                    const int q = kind == 0 ? here->getDensity(generation, layer)
                                            : here->getTotalImmigrants(generation, layer);
                    if (grey)
                        colour = levelGrey(q, maximum);
                    else
                        colour = q == 0 ? colours::white : levelColour(q, maximum);
                }
                map.fillRect(c * zoom, r * zoom, (c + 1) * zoom, (r + 1) * zoom, colour);
            }
        }
    } catch (...) {
        logFile << failure << std::endl;
    }
    return map;
}

// Colours each cell by which layers have a density above 0 there. The palette depends on grey and
// on whether the picture goes to a file. As in levelMap, a failure is logged and the partly
// painted map returned.
TBitmap TFrictionForm::occupationMap(int zoom, int generation, bool file, bool grey, bool seaTest,
                                     const char* failure) {
    TBitmap map(zoom * GridCols, zoom * GridRows);
    try {
        LevelScale land;
        // Both the caller and the setting must ask for the sea test; otherwise the cells of the
        // world all count as land.
        if (seaTest && World.Settings.hasLGMVegetation == 1) {
            land.seaTest = true;
            int t = World.Settings.getintParameter("RealBPTime", true) +
                    generation * World.Settings.getintParameter("GenerationTime", true);
            land.seaLevel = World.SeaLevelSeries.getValue(t);
        }
        const bool two = NumLayers == 2;
        // The first layer alone is brown in colour files but red on the screen.
        const TColor onlyP1 = grey ? colours::silver : file ? colours::brown : colours::red;
        const TColor onlyP2 = grey ? colours::grey : colours::black;
        const TColor both = grey ? colours::black : colours::green;
        // Places without a cell and cells under the sea share this colour.
        const TColor missing = grey && !file ? colours::grey : colours::seaBlue;
        for (int r = 0; r < GridRows; ++r) {
            for (int c = 0; c < GridCols; ++c) {
                const cell* here = World.WorldMatrix.at(r, c);
                TColor colour = missing;
                if (here && !land.sea(*here)) {
                    const bool p1 = here->getDensity(generation, 0) > 0;
                    // With one layer the test stops at two, so layer 1 is not asked for.
                    const bool p2 = two && here->getDensity(generation, 1) > 0;
                    if (!two)
                        colour = p1 ? colours::black : colours::white;
                    else
                        colour = p1 && p2 ? both : p1 ? onlyP1 : p2 ? onlyP2 : colours::white;
                }
                map.fillRect(c * zoom, r * zoom, (c + 1) * zoom, (r + 1) * zoom, colour);
            }
        }
    } catch (...) {
        logFile << failure << std::endl;
    }
    return map;
}

// The arrows are drawn onto the picture held by OutputImage, so the map has to be assigned first
// or it would cover them. Without a viewer the map is dropped.
void TFrictionForm::showOnViewer(const TBitmap& map, bool level) {
    if (!OutputsViewer) return;
    OutputsViewer->OutputImage->assign(map);
    if (level && OutputsViewer->DrawMigrationDirectionCheck->checked()) OutputsViewer->DrawImmigrationArrows();
}

namespace {

const char* const screenFailure = "Could not load or alter bitmap";
const char* const fileFailure = "Could not load or save the bitmap to file";

}  // namespace

// The screen divides by LegendMaximum, not ScaleMaximum, so that the colours agree with the legend
// beside the map. The legend must have been drawn for the same kind and layer beforehand, since
// that is what sets LegendMaximum.
void TFrictionForm::drawScreenLevelMap(int layer, bool grey) {
    const int kind = OutputsViewer ? OutputsViewer->DisplayChoiceRadioGroup1->itemIndex() : 0;
    TBitmap map = levelMap(MapZoom, ShownGeneration, kind, layer, grey, LegendMaximum, screenFailure);
    // OutputImageContextPopup raises the flag for a single redraw. Cell and direction are both in
    // cells: column 5, DirectionX 20 and zoom 2 give a line from x = 10 to x = 50, starting at the
    // cell's top left corner.
    if (DrawDirectionLine == 1 && OutputsViewer) {
        map.pen = TPen{colours::red, 1};
        map.moveTo(OutputsViewer->CellCol * MapZoom, OutputsViewer->CellRow * MapZoom);
        map.lineTo(static_cast<int>((OutputsViewer->CellCol + OutputsViewer->DirectionX) * MapZoom),
                   static_cast<int>((OutputsViewer->CellRow + OutputsViewer->DirectionY) * MapZoom));
    }
    showOnViewer(map, true);
}

void TFrictionForm::DrawLevelMap(const int& layer) { drawScreenLevelMap(layer, false); }
void TFrictionForm::DrawLevelMapGray(const int& layer) { drawScreenLevelMap(layer, true); }

void TFrictionForm::DrawOccupationMap() {
    showOnViewer(occupationMap(MapZoom, ShownGeneration, false, false, true, screenFailure), false);
}

void TFrictionForm::DrawOccupationMapGray() {
    showOnViewer(occupationMap(MapZoom, ShownGeneration, false, true, true, screenFailure), false);
}

// Files are scaled by ScaleMaximum, which levelSeries or a level legend sets beforehand; nothing
// here computes it.
void TFrictionForm::WriteLevelMapBmp(const std::string& fileName, const int& generation, const int& kind,
                                     const int& layer) {
    levelMap(MapZoom, generation, kind, layer, false, ScaleMaximum, fileFailure).saveToFile(fileName);
}

void TFrictionForm::WriteLevelMapBmpGray(const std::string& fileName, const int& generation, const int& kind,
                                         const int& layer) {
    levelMap(MapZoom, generation, kind, layer, true, ScaleMaximum, screenFailure).saveToFile(fileName);
}

void TFrictionForm::WriteOccupationMapBmp(const std::string& fileName, const int& generation) {
    occupationMap(MapZoom, generation, true, false, true, fileFailure).saveToFile(fileName);
}

void TFrictionForm::WriteOccupationMapBmpGray(const std::string& fileName, const int& generation) {
    occupationMap(MapZoom, generation, true, true, true, fileFailure).saveToFile(fileName);
}

// ---- Legends ----------------------------------------------------------------

void TFrictionForm::showLegend(const TBitmap& legend) {
    if (OutputsViewer) OutputsViewer->ColorPalette->assign(legend);
}

namespace {

// The largest density (choice 0) or total immigration (choice 1) of the
// layer at the generation over the cells of the grid; 0 for choice 2.
int largestOfGrid(const CellGrid& grid, int rows, int cols, int choice, int generation, int layer) {
    int largest = 0;
    if (choice != 0 && choice != 1) return 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (const cell* here = grid.at(r, c)) {
                const int q = choice == 0 ? here->getDensity(generation, layer)
                                          : here->getTotalImmigrants(generation, layer);
                if (q > largest) largest = q;
            }
    return largest;
}

// A maximum + 1 for a divisor, never past the largest int.
int divisorOf(int largest) { return largest < INT_MAX ? largest + 1 : largest; }

}  // namespace

// Finds the largest count of a layer over generations 0 to last and remembers it by kind, layer
// and last, because each search goes through the whole history. Remembered values are not checked
// against the store again, so largestValues has to be emptied when the history changes.
int TFrictionForm::largestOverGenerations(int kind, int layer, int last) {
    if (kind != 0 && kind != 1) return 0;
    for (const LargestValue& known : largestValues)
        if (known.kind == kind && known.layer == layer && known.last == last) return known.value;
    int largest = 0;
    if (kind == 0) {
        // Densities straight from the store's rows, one a generation.
        const CellIndexGrid& grid = cellIndexGrid();
        // Places without a cell and cells without a history are sorted out once here and not again
        // for each generation.
        std::vector<long> histories;
        for (long k : grid.index)
            if (k >= 0) histories.push_back(k);
        // Without a store the loop does not start and the largest density is 0.
        for (int g = 0; g <= last && World.StateDataBase; ++g) {
            const StateDB::SeriesRow row = World.StateDataBase->row(StateDB::Individuals, layer, g);
            for (long k : histories) largest = std::max(largest, row.get(k));
        }
    } else {
        for (int g = 0; g <= last; ++g)
            largest = std::max(largest, largestOfGrid(World.WorldMatrix, GridRows, GridCols, 1, g, layer));
    }
    largestValues.push_back({kind, layer, last, largest});
    return largest;
}

// Taking the maximum over the whole shown history keeps the scale fixed while the time slider
// moves, so a colour means the same count at each position.
int TFrictionForm::screenMaximum(int kind, int layer) {
    // The viewer shows the generations up to the last one run; the
    // backward simulation, any generation of the stored history.
    const int last = std::max({LastGeneration, ShownGeneration, CurrentGeneration, 0});
    return divisorOf(OutputsViewer ? largestOverGenerations(kind, layer, last) : 0);
}

void TFrictionForm::DrawLevelLegend(const int& layer) {
    const int kind = OutputsViewer ? OutputsViewer->DisplayChoiceRadioGroup1->itemIndex() : 2;
    // Two maxima are set here: ScaleMaximum from the EndTime generation for files, LegendMaximum
    // over the shown history for the screen. For occupation, choice 2, both become 1.
    ScaleMaximum = divisorOf(OutputsViewer ? largestOfGrid(World.WorldMatrix, GridRows, GridCols, kind,
                                                           World.Settings.getintParameter("EndTime", true), layer)
                                           : 0);
    LegendMaximum = screenMaximum(kind, layer);
    TBitmap legend(50, 500);
    for (int y = 0; y < 500; ++y) {
        // Row y shows the colour of y / 500 of the maximum, except that the first six rows are
        // white.
        legend.pen = TPen{y < 6 ? colours::white : greenRamp(y), 1};
        legend.moveTo(0, y);
        legend.lineTo(50, y);
    }
    for (int i = 0; i < 10; ++i)
        legend.textOut(3, 50 * i, std::to_string(static_cast<long long>(LegendMaximum) * i / 10));
    showLegend(legend);
}

// Works like the colour legend at half the height, but takes ScaleMaximum from CurrentGeneration.
void TFrictionForm::DrawLevelLegendGray(const int& layer) {
    const int kind = OutputsViewer ? OutputsViewer->DisplayChoiceRadioGroup1->itemIndex() : 2;
    ScaleMaximum = divisorOf(
        OutputsViewer ? largestOfGrid(World.WorldMatrix, GridRows, GridCols, kind, CurrentGeneration, layer) : 0);
    LegendMaximum = screenMaximum(kind, layer);
    TBitmap legend(50, 250);
    for (int y = 0; y < 250; ++y) {
        // The grey falls by one level a row, from 244 at row 6 to 1 at row 249; the rows above are
        // beige.
        legend.pen = TPen{y < 6 ? colours::beige : rgb(250 - y, 250 - y, 250 - y), 1};
        legend.moveTo(0, y);
        legend.lineTo(50, y);
    }
    for (int i = 0; i < 10; ++i)
        legend.textOut(3, 25 * i, std::to_string(static_cast<long long>(LegendMaximum) * i / 10));
    showLegend(legend);
}

namespace {

// Both rows belong to the band, so the next one starts at bottom + 1.
struct Band {
    int top, bottom;
    TColor colour;
    const char* label;
};

// The colours must be the ones occupationMap uses for the screen, or the legend would explain
// another picture.
TBitmap occupationLegend(bool grey) {
    TBitmap legend(50, 300);
    std::vector<Band> bands;
    if (NumLayers == 2)
        bands = {{0, 74, colours::white, "Empty"},
                 {75, 149, grey ? colours::silver : colours::red, "P1"},
                 {150, 224, grey ? colours::grey : colours::black, "P2"},
                 {225, 299, grey ? colours::black : colours::green, "Both"}};
    else
        bands = {{0, 149, colours::white, "Empty"}, {150, 299, colours::black, "Colonized"}};
    for (const Band& band : bands) {
        for (int y = band.top; y <= band.bottom; ++y) {
            legend.pen = TPen{band.colour, 1};
            legend.moveTo(0, y);
            legend.lineTo(50, y);
        }
        // Written after the rows of its band, which would otherwise paint over it.
        legend.textOut(3, band.top, band.label);
    }
    return legend;
}

}  // namespace

void TFrictionForm::DrawOccupationLegend() { showLegend(occupationLegend(false)); }
void TFrictionForm::DrawOccupationLegendGray() { showLegend(occupationLegend(true)); }

}  // namespace tarnwick
