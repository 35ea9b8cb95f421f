#include "ui/friction_viewer.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "platform/colour_scale.h"
#include "platform/text_conversion.h"
#include "ui/friction_form.h"
#include "ui/result_viewer.h"
#include "world/cell.h"
#include "world/log_file.h"
#include "world/settings.h"
#include "world/state_db.h"

namespace tarnwick {

TFormFrictionViewer::TFormFrictionViewer(TApplication& application, TFrictionForm& mainForm,
                                         TFormResultViewer* sourceViewer)
    : TForm(application, "Friction and path bitmap", 497, 493), MainForm(mainForm), SourceViewer(sourceViewer) {
    ImageFrictionAndPaths = &add<TImage>(nullptr, "ImageFrictionAndPaths");
    SaveToBMPButton = &add<TButton>(nullptr, "SaveToBMPButton", "&Save to *.BMP...");
    SaveBMPDialog = &addDialog("SaveBMPDialog", true, "BMP files (*.bmp)|*.bmp|All Files (*.*)|*.*", "bmp",
                               "Save image to bmp");
    SaveToBMPButton->OnClick = [this] { SaveToBMPButtonClick(); };
}

TFormFrictionViewer& openMapViewer(TFrictionForm& mainForm, TFormResultViewer* sourceViewer) {
    TApplication& app = mainForm.application();
    int n = 1;
    while (app.formNamed("MapViewer" + std::to_string(n))) ++n;
    auto viewer = std::make_unique<TFormFrictionViewer>(app, mainForm, sourceViewer);
    return static_cast<TFormFrictionViewer&>(app.adopt(std::move(viewer), "MapViewer" + std::to_string(n)));
}

void TFormFrictionViewer::drawLayerMap(int layer, Quantity quantity) {
    const int z = MainForm.MapZoom, rows = MainForm.GridRows, cols = MainForm.GridCols;
    TBitmap map(cols * z, rows * z);
    try {
        TSettings& settings = MainForm.World.Settings;
        const int t = settings.getintParameter("RealBPTime", true) +
                      MainForm.ShownGeneration * settings.getintParameter("GenerationTime", true);
        const bool seaTest = settings.hasLGMVegetation == 1;
        const float seaLevel = seaTest ? MainForm.World.SeaLevelSeries.getValue(t) : 0.0f;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const cell* here = MainForm.World.WorldMatrix.at(r, c);
                TColor colour = colours::seaBlue;
                if (here && !(seaTest && seaLevel > here->altitude) && here->presentVegetation != 30) {
                    const int k = here->states[layer].K;
                    const float f = here->states[layer].F;
                    switch (quantity) {
                    case Quantity::CapacityColour: colour = levelColour(k, 2000); break;
                    case Quantity::CapacityGrey: colour = levelGrey(k, 2000); break;
                    case Quantity::FrictionColour: {
                        const int w = static_cast<int>(static_cast<double>(f) * 1000 * 500);
                        colour = w == 0 ? colours::white : greenRamp(w / 2000);
                        break;
                    }
                    case Quantity::FrictionGrey: {
                        const int v = static_cast<int>(static_cast<double>(f) * 1000 * 250 / 1000);
                        colour = v == 0 ? colours::beige : rgb(250 - v, 250 - v, 250 - v);
                        break;
                    }
                    }
                }
                map.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, colour);
            }
        }
    } catch (...) {
        logFile << "Could not load or alter bitmap" << std::endl;
    }
    ImageFrictionAndPaths->assign(map);
}

void TFormFrictionViewer::DrawCarrCapMap(int& layer) { drawLayerMap(layer, Quantity::CapacityColour); }
void TFormFrictionViewer::DrawCarrCapMapAlt(int& layer) { drawLayerMap(layer, Quantity::CapacityGrey); }
void TFormFrictionViewer::DrawFrictionMap(int& layer) { drawLayerMap(layer, Quantity::FrictionColour); }
void TFormFrictionViewer::DrawFrictionMapAlt(int& layer) { drawLayerMap(layer, Quantity::FrictionGrey); }

void TFormFrictionViewer::DrawArrivalTimeMap(int& layer) {
    const int z = MainForm.MapZoom, rows = MainForm.GridRows, cols = MainForm.GridCols;
    TBitmap map(cols * z, rows * z);
    try {
        const int e = MainForm.World.Settings.getintParameter("EndTime", true);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const cell* here = MainForm.World.WorldMatrix.at(r, c);
                TColor colour = colours::seaBlue;
                if (here) {
                    const int n = strToInt(SourceViewer ? SourceViewer->MinDensityArrivalTime->text() : "1");
                    const int a = here->getArrivalTime(n, layer);
                    // EndTime 0: everything reached at once, drawn white.
                    const int v = e > 0 ? a * 250 / e : 0;
                    colour = v < 1 ? colours::white : rgb(250 - v, 250 - v, 250 - v);
                }
                map.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, colour);
            }
        }
    } catch (...) {
        logFile << "Could not load or alter bitmap" << std::endl;
    }
    ImageFrictionAndPaths->assign(map);
}

void TFormFrictionViewer::DrawNumCoalEventsMap() {
    const int z = MainForm.CoalescenceZoom, rows = MainForm.GridRows, cols = MainForm.GridCols;
    TBitmap map(cols * z, rows * z);
    try {
        const auto& counts = MainForm.World.Demes.coalescencesAllSims;
        auto countOf = [&](const cell& c) {
            return static_cast<std::size_t>(c.demeIndex) < counts.size() ? counts[c.demeIndex] : 0;
        };
        int largest = 0;
        for (const cell* c : MainForm.World.UsableCells)
            if (countOf(*c) > largest) largest = countOf(*c);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const cell* here = MainForm.World.WorldMatrix.at(r, c);
                const TColor colour = here ? levelColour(countOf(*here), largest) : colours::seaBlue;
                map.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, colour);
            }
    } catch (...) {
        logFile << "Could not load or alter num Coal bitmap" << std::endl;
    }
    ImageFrictionAndPaths->assign(map);
}

void TFormFrictionViewer::DrawMRCADensity2() {
    const int z = MainForm.CoalescenceZoom, rows = MainForm.GridRows, cols = MainForm.GridCols;
    const std::size_t cells = static_cast<std::size_t>(rows > 0 ? rows : 0) * static_cast<std::size_t>(cols > 0 ? cols : 0);
    std::unique_ptr<int[]> counts(new (std::nothrow) int[cells > 0 ? cells : 1]());
    if (!counts) {
        logFile << "TFrictionForm::DrawMRCADensity2() : Memory allocation problem. Exiting program" << std::endl;
        std::exit(1);
    }
    TBitmap map(cols * z, rows * z);
    try {
        TSettings& settings = MainForm.World.Settings;
        const long long k = static_cast<long long>(settings.getintParameter("NumGeneticSimulations", true)) *
                            settings.getintParameter("NumIndeLoci", true);
        const auto& locations = MainForm.World.Demes.mrcaLocations;
        const StateDB* histories = MainForm.World.StateDataBase.get();
        int largest = 0;
        // No more entries than the table holds; entries naming no cell are
        // skipped.
        for (long long i = 0; i < k && static_cast<std::size_t>(i) < locations.size(); ++i) {
            const int d = locations[static_cast<std::size_t>(i)];
            if (!histories || d < 0 || d >= histories->count()) continue;
            const StateOfDemes* history = (*histories)[d];
            if (!history || history->cellRow < 0 || history->cellRow >= rows || history->cellCol < 0 ||
                history->cellCol >= cols)
                continue;
            int& count = counts[static_cast<std::size_t>(history->cellRow) * cols + history->cellCol];
            if (++count > largest) largest = count;
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                TColor colour = colours::seaBlue;
                if (MainForm.World.WorldMatrix.at(r, c)) {
                    const int count = counts[static_cast<std::size_t>(r) * cols + c];
                    colour = count == 0 ? colours::white : rgb(0, scaleLevel(count, largest, 250), 0);
                }
                map.fillRect(c * z, r * z, (c + 1) * z, (r + 1) * z, colour);
            }
    } catch (...) {
        logFile << "Could not load or alter coalescent bitmap" << std::endl;
    }
    ImageFrictionAndPaths->assign(map);
}

void TFormFrictionViewer::SaveToBMPButtonClick() {
    if (SaveBMPDialog->execute()) ImageFrictionAndPaths->picture().saveToFile(SaveBMPDialog->fileName);
}

// The map fills the window; the button stands below it.
LayoutNode TFormFrictionViewer::layout() {
    return columnNode({areaNode(*ImageFrictionAndPaths, 480, 440, true), fieldNode(*SaveToBMPButton)});
}

}  // namespace tarnwick
