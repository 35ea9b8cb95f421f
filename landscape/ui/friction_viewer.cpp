/*
 * Draws maps of the world's grid in a window of their own, with a value scale beside each. A draw
 * method reads the main form's World, paints one square per grid position, gathers the range of
 * the values shown and then replaces both images. Map and scale get their colours from the same
 * function, so the two must be changed together. Nothing is redrawn by itself: a window keeps the
 * picture of its last draw call, and that is what the save button writes. An exception while
 * painting is logged, and the part painted so far is still shown.
 */
#include "ui/friction_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "platform/chart.h"
#include "platform/colour_scale.h"
#include "platform/fixed_font.h"
#include "platform/text_conversion.h"
#include "ui/friction_form.h"
#include "ui/result_viewer.h"
#include "ui/typed_number.h"
#include "world/cell.h"
#include "world/log_file.h"
#include "world/settings.h"
#include "world/state_db.h"

namespace tarnwick {

// The source viewer may be null, when the map is opened from the main form; the arrival map then
// has no edit to read its least density from. Both forms are kept by reference or pointer and not
// owned, so they must outlive their use here.
TFormFrictionViewer::TFormFrictionViewer(TApplication& application, TFrictionForm& mainForm,
                                         TFormResultViewer* sourceViewer)
    : TForm(application, "Friction and path bitmap", 497, 493), MainForm(mainForm), SourceViewer(sourceViewer) {
    // The cast gives the two branches of the conditional a common type, as the two form classes
    // are related only through TForm.
    openedBy = sourceViewer ? static_cast<const TForm*>(sourceViewer) : &mainForm;
    ImageFrictionAndPaths = &add<TImage>(nullptr, "ImageFrictionAndPaths");
    ColorPalette = &add<TImage>(nullptr, "ColorPalette");
    SaveToBMPButton = &add<TButton>(nullptr, "SaveToBMPButton", "&Save to *.BMP...");
    SaveBMPDialog = &addDialog("SaveBMPDialog", true, "BMP files (*.bmp)|*.bmp|All Files (*.*)|*.*", "bmp",
                               "Save image to bmp");
    SaveToBMPButton->OnClick = [this] { SaveToBMPButtonClick(); };
}

// Makes a window under the first free name: with MapViewer1 and MapViewer2 taken, the new one is
// MapViewer3. The application takes ownership, so the caller gets a plain reference and must not
// delete the window.
TFormFrictionViewer& openMapViewer(TFrictionForm& mainForm, TFormResultViewer* sourceViewer) {
    TApplication& app = mainForm.application();
    int n = 1;
    while (app.formNamed("MapViewer" + std::to_string(n))) ++n;
    auto viewer = std::make_unique<TFormFrictionViewer>(app, mainForm, sourceViewer);
    return static_cast<TFormFrictionViewer&>(app.adopt(std::move(viewer), "MapViewer" + std::to_string(n)));
}

// The first value sets both ends, so no artificial starting limits are needed: 7 gives 7 to 7, and
// a following 3 gives 3 to 7. The flag has to be set last, because both lines above read it.
void TFormFrictionViewer::ShownValues::add(double value) {
    low = any ? std::min(low, value) : value;
    high = any ? std::max(high, value) : value;
    any = true;
}

namespace {

// The colour of a cell never reached, on the arrival map and its scale.
constexpr TColor neverReached = colours::orange;

// A value as the scale writes it: a whole one as an integer, another in
// the single precision the maps hold it in ("0.9", not "0.8999999761581421").
std::string valueText(double value, bool whole) {
    return whole ? floatText(value) : floatText(static_cast<float>(value));
}

// The value scale of a map: the colours of the values from 0 at the top of
// its framed ramp to the scale's maximum at the bottom, ticks at 1-2-5
// steps on its right, and the range of the values the map shows: a red bar
// on its left, and its ends written below; `never`, a swatch of the colour
// of the cells never reached, named below them. As wide as its texts.
TBitmap valueScale(double maximum, bool whole, const std::function<TColor(double)>& colourOf,
                   const TFormFrictionViewer::ShownValues& shown, bool never = false) {
    constexpr int top = 4, rows = 250, left = 5, rampWidth = 14;
    const int right = left + rampWidth;
    const std::vector<double> ticks = axisTicks(0, maximum, 6, whole);
    std::vector<std::string> below;
    if (shown.any) {
        below = {"min " + valueText(shown.low, whole), "max " + valueText(shown.high, whole)};
    } else {
        below = {"no value"};
    }
    const std::string neverText = "never reached";
    const int swatch = fixed_font::CellHeight, neverLeft = swatch + 3;
    // The least width of a scale; layout() reserves room for twice this number. Longer tick labels
    // or texts below the ramp widen the bitmap from here.
    int width = 64;
    for (double t : ticks)
        width = std::max(width, right + 6 + static_cast<int>(valueText(t, whole).size()) * fixed_font::CellWidth);
    for (const std::string& text : below)
        width = std::max(width, static_cast<int>(text.size()) * fixed_font::CellWidth);
    if (never) width = std::max(width, neverLeft + static_cast<int>(neverText.size()) * fixed_font::CellWidth);
    const int textTop = top + rows + 6;
    const int lines = static_cast<int>(below.size()) + (never ? 1 : 0);
    // With two lines of text both heights come to 284: 4 + 250 + 30, and 260 + 20 + 4. The extra
    // line for cells never reached raises the second to 294, so the text is not cut off.
    TBitmap scale(width, std::max(top + rows + 30, textTop + 10 * lines + 4));
    // Dividing by rows - 1 makes the first row exactly 0 and the last exactly the maximum. Whole
    // quantities are rounded, so the ramp shows steps: with a maximum of 2, row 62 is still 0 and
    // row 63 is 1.
    auto value = [&](int row) {
        const double q = maximum * row / (rows - 1);
        return whole ? std::floor(q + 0.5) : q;
    };
    // The inverse of value(), as a position in the bitmap: 1000 on a scale of 2000 is 124.5,
    // rounded to 125, plus 4 for the top, so 129. Values beyond the scale are held at its ends,
    // and a maximum of 0 puts everything at the top instead of dividing by zero.
    auto rowOf = [&](double q) {
        const double at = maximum > 0 ? q / maximum * (rows - 1) : 0;
        return top + static_cast<int>(std::lround(std::max(0.0, std::min(at, rows - 1.0))));
    };
    // The black box is one pixel larger on each side than the ramp painted over it, and what
    // remains is the frame. The order matters: painted second, it would cover the ramp.
    scale.fillRect(left - 1, top - 1, right + 1, top + rows + 1, colours::black);
    for (int row = 0; row < rows; ++row) scale.fillRect(left, top + row, right, top + row + 1, colourOf(value(row)));
    for (double t : ticks) {
        const int y = rowOf(t);
        scale.fillRect(right + 1, y, right + 4, y + 1, colours::black);
        // The label is raised 3 pixels to sit level with its tick, then held between the bitmap's
        // top and the ramp's end, so that the last label does not run into the texts below.
        scale.textOut(right + 6, std::max(0, std::min(y - 3, top + rows - fixed_font::CellHeight)), valueText(t, whole));
    }
    if (shown.any) {
        const int from = rowOf(shown.low), to = rowOf(shown.high);
        // At least two pixels high, so that a map with a single value still shows a bar.
        scale.fillRect(0, from, 3, std::max(to + 1, from + 2), colours::red);
    }
    int y = textTop;
    for (const std::string& text : below) {
        scale.textOut(0, y, text);
        y += 10;
    }
    // The loop has left y at the next free line. A black square is laid first and a smaller one
    // over it, which leaves a border of one pixel round the swatch.
    if (never) {
        scale.fillRect(0, y - 1, swatch, y - 1 + swatch, colours::black);
        scale.fillRect(1, y, swatch - 1, y + swatch - 2, neverReached);
        scale.textOut(neverLeft, y, neverText);
    }
    return scale;
}

}  // namespace

// Paints one of four quantities in a single pass, so the rule for land and sea is the same in
// each. The layer indexes a cell's states without a check and must be one that exists.
void TFormFrictionViewer::drawLayerMap(int layer, Quantity quantity) {
    const int z = MainForm.MapZoom, rows = MainForm.GridRows, cols = MainForm.GridCols;
    const bool capacity = quantity == Quantity::CapacityColour || quantity == Quantity::CapacityGrey;
    // A friction's colour and grey: v = F x 250, the grey one v = 250 at 1.
    auto frictionColour = [](double f) {
        // Cut to a whole number, w is 0 only for frictions below 0.000002, so white is in effect
        // kept for no friction at all. A friction of 0.5 gives 250000, which is 125 on the ramp.
        const int w = static_cast<int>(f * 1000 * 500);
        return w == 0 ? colours::white : greenRamp(w / 2000);
    };
    auto frictionGrey = [](double f) {
        // Coarser than the colour version: frictions below 0.004 are cut to 0 and drawn beige,
        // while 0.5 gives v = 125 and a middle grey.
        const int v = static_cast<int>(f * 1000 * 250 / 1000);
        return v == 0 ? colours::beige : rgb(250 - v, 250 - v, 250 - v);
    };
    TBitmap map(cols * z, rows * z);
    ShownValues shown;
    try {
        TSettings& settings = MainForm.World.Settings;
        // The time of the shown generation in years: the start plus the generations gone by times
        // their length. It is used only to look up the sea level.
        const int t = settings.getintParameter("RealBPTime", true) +
                      MainForm.ShownGeneration * settings.getintParameter("GenerationTime", true);
        const bool seaTest = settings.hasLGMVegetation == 1;
        const float seaLevel = seaTest ? MainForm.World.SeaLevelSeries.getValue(t) : 0.0f;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const cell* here = MainForm.World.WorldMatrix.at(r, c);
                TColor colour = colours::seaBlue;
                // The test for null must come first, as the others read the cell. Positions that
                // fail keep the sea colour and stay out of the range, so the scale's minimum and
                // maximum speak only of cells drawn with a value.
                if (here && !(seaTest && seaLevel > here->altitude) && here->presentVegetation != 30) {
                    const int k = here->states[layer].K;
                    const float f = here->states[layer].F;
                    shown.add(capacity ? k : static_cast<double>(f));
                    switch (quantity) {
                    case Quantity::CapacityColour: colour = levelColour(k, 2000); break;
                    case Quantity::CapacityGrey: colour = levelGrey(k, 2000); break;
                    case Quantity::FrictionColour: colour = frictionColour(f); break;
                    case Quantity::FrictionGrey: colour = frictionGrey(f); break;
                    }
                }
                map.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, colour);
            }
        }
    } catch (...) {
        // Settings are read inside the try as well. If one of those reads throws, no cell has been
        // visited yet and the scale says "no value".
        logFile << "Could not load or alter bitmap" << std::endl;
    }
    ImageFrictionAndPaths->assign(map);
    // Capacities on their fixed scale of 2000; frictions up to 1, or up to
    // 2 (the colour scale's end) when a larger one is shown.
    const double frictionTop = quantity == Quantity::FrictionColour && shown.high > 1 ? 2 : 1;
    switch (quantity) {
    case Quantity::CapacityColour:
        // The cast loses nothing here: valueScale hands over whole numbers when its second
        // argument is true.
        ColorPalette->assign(valueScale(2000, true, [](double q) { return levelColour(static_cast<int>(q), 2000); }, shown));
        break;
    case Quantity::CapacityGrey:
        ColorPalette->assign(valueScale(2000, true, [](double q) { return levelGrey(static_cast<int>(q), 2000); }, shown));
        break;
    case Quantity::FrictionColour: ColorPalette->assign(valueScale(frictionTop, false, frictionColour, shown)); break;
    case Quantity::FrictionGrey: ColorPalette->assign(valueScale(frictionTop, false, frictionGrey, shown)); break;
    }
}

// These four only fix the quantity. They take the layer by reference but do not change it.
void TFormFrictionViewer::DrawCarrCapMap(int& layer) { drawLayerMap(layer, Quantity::CapacityColour); }
void TFormFrictionViewer::DrawCarrCapMapAlt(int& layer) { drawLayerMap(layer, Quantity::CapacityGrey); }
void TFormFrictionViewer::DrawFrictionMap(int& layer) { drawLayerMap(layer, Quantity::FrictionColour); }
void TFormFrictionViewer::DrawFrictionMapAlt(int& layer) { drawLayerMap(layer, Quantity::FrictionGrey); }

void TFormFrictionViewer::DrawArrivalTimeMap(int& layer) {
    const int z = MainForm.MapZoom, rows = MainForm.GridRows, cols = MainForm.GridCols;
    TBitmap map(cols * z, rows * z);
    ShownValues shown;
    // Declared before the try because colourOf holds it by reference and sees the value read
    // later. If that read fails it stays 0, and the scale has a maximum of 0.
    int e = 0;
    // The least density of the outputs viewer's edit, 1 without it.
    int least = 1;
    // Typed text that is refused ends the call before any image is assigned, so the previous map
    // and its scale stay on the screen.
    if (SourceViewer && !readTypedInteger(application(), *SourceViewer->MinDensityArrivalTime, least)) return;
    // EndTime 0: everything reached at once, drawn white. A cell never
    // reached (-1) has a colour of its own, not the white of the start.
    auto colourOf = [&](double a) {
        if (a < 0) return neverReached;
        // Later arrivals are darker: with an EndTime of 400, an arrival at 100 gives v = 62 and a
        // grey of 188, and one at 400 gives black. An arrival at 1 is cut to 0 and is white like
        // the start.
        const int v = e > 0 ? static_cast<int>(a) * 250 / e : 0;
        return v < 1 ? colours::white : rgb(250 - v, 250 - v, 250 - v);
    };
    try {
        e = MainForm.World.Settings.getintParameter("EndTime", true);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const cell* here = MainForm.World.WorldMatrix.at(r, c);
                TColor colour = colours::seaBlue;
                if (here) {
                    const int a = here->getArrivalTime(least, layer);
                    // Never reached (-1) is no arrival.
                    if (a >= 0) shown.add(a);
                    colour = colourOf(a);
                }
                map.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, colour);
            }
        }
    } catch (...) {
        logFile << "Could not load or alter bitmap" << std::endl;
    }
    ImageFrictionAndPaths->assign(map);
    // The swatch for cells never reached is drawn whether or not the map has such a cell. The ramp
    // runs from 0 upwards, so that colour cannot appear in it.
    ColorPalette->assign(valueScale(e, true, colourOf, shown, true));
}

void TFormFrictionViewer::DrawNumCoalEventsMap() {
    const int z = MainForm.CoalescenceZoom, rows = MainForm.GridRows, cols = MainForm.GridCols;
    TBitmap map(cols * z, rows * z);
    ShownValues shown;
    int largest = 0;
    try {
        const auto& counts = MainForm.World.Demes.coalescencesAllSims;
        // The cast turns a negative index into a very large one, so a single comparison covers
        // both ends. A cell outside the table counts as 0, as does each cell while the table is
        // empty.
        auto countOf = [&](const cell& c) {
            return static_cast<std::size_t>(c.demeIndex) < counts.size() ? counts[c.demeIndex] : 0;
        };
        // A pass of its own, because the colour of the first cell painted already depends on the
        // largest count.
        for (const cell* c : MainForm.World.UsableCells)
            if (countOf(*c) > largest) largest = countOf(*c);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const cell* here = MainForm.World.WorldMatrix.at(r, c);
                if (here) shown.add(countOf(*here));
                const TColor colour = here ? levelColour(countOf(*here), largest) : colours::seaBlue;
                map.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, colour);
            }
    } catch (...) {
        logFile << "Could not load or alter num Coal bitmap" << std::endl;
    }
    ImageFrictionAndPaths->assign(map);
    ColorPalette->assign(
        valueScale(largest, true, [&](double q) { return levelColour(static_cast<int>(q), largest); }, shown));
}

// Counts how many entries of mrcaLocations fall on each cell, then paints the counts. An entry is
// an index into the stored histories, and the history found there gives the row and column.
void TFormFrictionViewer::DrawMRCADensity2() {
    const int z = MainForm.CoalescenceZoom, rows = MainForm.GridRows, cols = MainForm.GridCols;
    const std::size_t cells = static_cast<std::size_t>(rows > 0 ? rows : 0) * static_cast<std::size_t>(cols > 0 ? cols : 0);
    // The empty parentheses set the counts to zero, which the increments below rely on. The
    // nothrow form returns null on failure instead of throwing, so the test after it is reached;
    // an empty grid still gets one element.
    std::unique_ptr<int[]> counts(new (std::nothrow) int[cells > 0 ? cells : 1]());
    if (!counts) {
        logFile << "TFrictionForm::DrawMRCADensity2() : Memory allocation problem. Exiting program" << std::endl;
        // Ends the whole program, not just this window.
        std::exit(1);
    }
    TBitmap map(cols * z, rows * z);
    ShownValues shown;
    int largest = 0;
    // Holds largest by reference, so it gives final colours only once the counting loop is done.
    auto colourOf = [&](double count) {
        return count == 0 ? colours::white : rgb(0, scaleLevel(static_cast<int>(count), largest, 250), 0);
    };
    try {
        TSettings& settings = MainForm.World.Settings;
        // The first factor is widened before the product is taken: 100000 simulations of 50000
        // loci make 5000000000, more than a 32-bit int holds.
        const long long k = static_cast<long long>(settings.getintParameter("NumGeneticSimulations", true)) *
                            settings.getintParameter("NumIndeLoci", true);
        const auto& locations = MainForm.World.Demes.mrcaLocations;
        const StateDB* histories = MainForm.World.StateDataBase.get();
        // No more entries than the table holds; entries naming no cell are
        // skipped.
        for (long long i = 0; i < k && static_cast<std::size_t>(i) < locations.size(); ++i) {
            const int d = locations[static_cast<std::size_t>(i)];
            if (!histories || d < 0 || d >= histories->count()) continue;
            const StateOfDemes* history = (*histories)[d];
            // The column needs its own check, not just the final index: with 10 columns, row 3 and
            // column 12 would give 42, which is a valid place but belongs to row 4.
            if (!history || history->cellRow < 0 || history->cellRow >= rows || history->cellCol < 0 ||
                history->cellCol >= cols)
                continue;
            int& count = counts[static_cast<std::size_t>(history->cellRow) * cols + history->cellCol];
            // Counts only grow, so the running maximum is the final one and no second search is
            // needed.
            if (++count > largest) largest = count;
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                TColor colour = colours::seaBlue;
                if (MainForm.World.WorldMatrix.at(r, c)) {
                    const int count = counts[static_cast<std::size_t>(r) * cols + c];
                    shown.add(count);
                    colour = colourOf(count);
                }
                map.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, colour);
            }
    } catch (...) {
        logFile << "Could not load or alter coalescent bitmap" << std::endl;
    }
    ImageFrictionAndPaths->assign(map);
    ColorPalette->assign(valueScale(largest, true, colourOf, shown));
}

void TFormFrictionViewer::SaveToBMPButtonClick() {
    // A cancelled dialog writes nothing. Only the map is saved, without its value scale.
    if (SaveBMPDialog->execute()) ImageFrictionAndPaths->picture().saveToFile(SaveBMPDialog->fileName);
}

// The map fills the window, zoomed to show it whole; its value scale
// stands beside it, the button below it.
LayoutNode TFormFrictionViewer::layout() {
    LayoutNode map = areaNode(*ImageFrictionAndPaths, 516, 516, true);
    map.fit = LayoutNode::Fit::Zoom;
    map.minWidth = map.minHeight = 164;
    // The width is that of the narrowest value scale, 64, at the zoom of 2 set below, plus 8 to
    // spare.
    LayoutNode scale = areaNode(*ColorPalette, 2 * 64 + 8, 100);
    scale.fit = LayoutNode::Fit::Scale;
    scale.zoom = 2;
    scale.stretch = true;
    return rowNode({columnNode({map, rowNode({fieldNode(*SaveToBMPButton)})}), scale});
}

}  // namespace tarnwick
