// The maps of the genetic simulation: the coalescence map of the genetic
// page and the genetic image series, each with the active demes marked.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/colour_scale.h"
#include "ui/friction_form.h"
#include "ui/result_viewer.h"
#include "ui/typed_number.h"
#include "world/cell.h"
#include "world/log_file.h"
#include "world/settings.h"
#include "world/state_db.h"

namespace tarnwick {

// Paints the grid by occupation or by level and marks the active demes on top, for BMP files and
// for the screen. The Write methods build a fresh map, mark it and save it; WriteGeneticBmpSeries
// picks one of them for each step as the generations run down from EndTime. The Draw methods share
// CoalescenceBitmap, where a background has to come before DrawActiveDemes, because marks stay
// until the next background replaces them. With two layers the marking sets the member DemeColour
// entry by entry; otherwise it uses the colour already there.
void TFrictionForm::markActiveDemes(TBitmap& map, bool screen) {
    const TDemeCollection& demes = World.Demes;
    // The loop stops at numActiveDemes but never runs past the array's end, and a negative number
    // gives no entries.
    const int count = static_cast<int>(std::min<std::size_t>(demes.activeDemes.size(),
                                                             static_cast<std::size_t>(std::max(demes.numActiveDemes, 0))));
    const StateDB* store = World.StateDataBase.get();
    const int z = CoalescenceZoom;
    for (int i = 0; i < count; ++i) {
        const DemeEntry& entry = demes.activeDemes[i];
        if (NumLayers == 2) {
            if (entry.layer == 1) {
                DemeColour = colours::magenta;
            } else {
                bool shared = false;
                for (int j = 0; j < count && !shared; ++j)
                    shared = j != i && demes.activeDemes[j].cell == entry.cell;
                // On screen, a layer 0 deme whose cell another active entry also names is yellow
                // and a lone one red; in the files the two colours are swapped.
                DemeColour = shared == screen ? colours::yellow : colours::red;
            }
        }
        // An entry naming a cell the store does not hold gets no mark. Where several entries name
        // one cell, the last one's colour stays.
        if (!store || entry.cell < 0 || entry.cell >= store->count()) continue;
        const StateOfDemes* history = (*store)[entry.cell];
        if (!history || !history->owner) continue;
        const int r = history->owner->row, c = history->owner->col;
        map.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, DemeColour);
    }
}

namespace {

const char* const coalescentFailure = "Could not load or alter coalescent bitmap";
const char* const fileFailure = "Could not load or save the bitmap to file";

}  // namespace

void TFrictionForm::WriteGeneticOccupationBmp(const std::string& fileName, const int& generation) {
    // Generation 0 stands for ShownGeneration here: a call with 0 while ShownGeneration is 3 draws
    // generation 3.
    TBitmap map = occupationMap(CoalescenceZoom, generation == 0 ? ShownGeneration : generation, true, false, false,
                                coalescentFailure);
    markActiveDemes(map, false);
    map.saveToFile(fileName);
}

void TFrictionForm::WriteGeneticOccupationBmpGray(const std::string& fileName, const int& generation) {
    TBitmap map = occupationMap(CoalescenceZoom, generation == 0 ? ShownGeneration : generation, true, true, false,
                                coalescentFailure);
    markActiveDemes(map, false);
    map.saveToFile(fileName);
}

void TFrictionForm::WriteGeneticLevelBmp(const std::string& fileName, const int& generation, const int& kind,
                                         const int& layer) {
    // Unlike in the occupation writers, the generation is passed on as given, so 0 means
    // generation 0.
    TBitmap map = levelMap(CoalescenceZoom, generation, kind, layer, false, ScaleMaximum, fileFailure);
    markActiveDemes(map, false);
    map.saveToFile(fileName);
}

void TFrictionForm::WriteGeneticLevelBmpGray(const std::string& fileName, const int& generation, const int& kind,
                                             const int& layer) {
    TBitmap map = levelMap(CoalescenceZoom, generation, kind, layer, true, ScaleMaximum, fileFailure);
    markActiveDemes(map, false);
    map.saveToFile(fileName);
}

void TFrictionForm::WriteGeneticBmpSeries(const int& generation) {
    makeFolder("bmp", "Cannot create bmp directory");
    const int e = World.Settings.getintParameter("EndTime", true);
    // Reaching EndTime restarts the series, whatever an earlier run left in
    // NextGeneticBitmapGeneration.
    if (generation == e) NextGeneticBitmapGeneration = e;
    // Just the awaited generation writes an image. With EndTime 3 and a step of 2 that is 3, then
    // 1; the next value is -1, which ends the series until EndTime comes round again.
    if (generation != NextGeneticBitmapGeneration || NextGeneticBitmapGeneration < 0) return;
    const int s = typedInteger(*EditEveryGeneration);
    logFile << "TIME: " << generation << " Pop " << ShownLayer << std::endl;
    const bool occupation = RadioGroupBackgroundGenetics->itemIndex() == 0;
    const bool grey = RadioGroupColorGenetics->itemIndex() == 0;
    std::string name = "bmp/genetic_g" + std::to_string(NextGeneticBitmapGeneration);
    name += occupation ? ".bmp" : ShownLayer == 0 ? "_P1.bmp" : "_P2.bmp";
    // The series is the tree's: a simulation that fails takes it back.
    if (GeneticRunFiles) GeneticRunFiles->overwriting(name);
    // A zero makes the occupation writers draw ShownGeneration, so the caller must have set that
    // to this generation for the picture to match its file name.
    const int zero = 0, density = 0;
    if (occupation && grey)
        WriteGeneticOccupationBmpGray(name, zero);
    else if (occupation)
        WriteGeneticOccupationBmp(name, zero);
    else if (grey)
        WriteGeneticLevelBmpGray(name, generation, density, ShownLayer);
    else
        WriteGeneticLevelBmp(name, generation, density, ShownLayer);
    // A step below 1 writes no image after this one (and a large negative
    // one would take the generation out of an int).
    NextGeneticBitmapGeneration = s < 1 ? -1 : NextGeneticBitmapGeneration - s;
}

void TFrictionForm::DrawCoalescenceMapOccupation() {
    if (!CoalescenceBitmap) return;
    *CoalescenceBitmap = occupationMap(CoalescenceZoom, ShownGeneration, true, false, false, coalescentFailure);
    CoalescenceImage->assign(*CoalescenceBitmap);
}

void TFrictionForm::DrawCoalescenceMapDensity() {
    if (!CoalescenceBitmap) return;
    TBitmap map(CoalescenceZoom * GridCols, CoalescenceZoom * GridRows);
    try {
        const int z = CoalescenceZoom;
        for (int r = 0; r < GridRows; ++r)
            for (int c = 0; c < GridCols; ++c) {
                const cell* here = World.WorldMatrix.at(r, c);
                // Colours are scaled to LegendMaximum, while the level files use ScaleMaximum, so
                // the same density can look different on screen and in a file.
                const TColor colour =
                    here ? levelColour(here->getDensity(ShownGeneration, ShownLayer), LegendMaximum) : colours::seaBlue;
                map.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, colour);
            }
    } catch (...) {
        // After a failure the map is still shown, with the cells painted so far.
        logFile << coalescentFailure << std::endl;
    }
    *CoalescenceBitmap = map;
    CoalescenceImage->assign(*CoalescenceBitmap);
}

void TFrictionForm::DrawActiveDemes() {
    if (!CoalescenceBitmap) return;
    // This draws straight onto the kept bitmap, so calling it again with other demes adds their
    // marks to the old ones unless a background is drawn in between.
    markActiveDemes(*CoalescenceBitmap, true);
    CoalescenceImage->assign(*CoalescenceBitmap);
}

}  // namespace tarnwick
