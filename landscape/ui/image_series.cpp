// The output series written after a demographic run: bitmaps into "bmp",
// ASCII rasters into "ascii", relative to the working directory.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/platform_error.h"
#include "ui/friction_form.h"
#include "ui/result_viewer.h"
#include "ui/typed_number.h"
#include "world/cell.h"
#include "world/import_export_utils.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {

namespace {

// A link to a folder counts as a folder, because stat follows it. A plain file of that name gives
// false, and the mkdir that makeFolder tries next then fails and is reported.
bool isFolder(const char* name) {
    struct stat info;
    return stat(name, &info) == 0 && S_ISDIR(info.st_mode);
}

// g = 0, s, 2s, ... below e, then e.
template <class Each>
void forEachOutputGeneration(int s, int e, Each each) {
    // The step must be at least 1 or the loop never ends, so callers return first on smaller
    // steps. The strict test keeps e for the last call alone: s = 50, e = 100 gives 0, 50, 100,
    // and s = 100, e = 250 gives 0, 100, 200, 250. The wide counter lets g pass the largest int
    // without overflow.
    for (long long g = 0; g < e; g += s) each(static_cast<int>(g));
    each(e);
}

}  // namespace

// The folder is looked for first because mkdir also fails on one that already exists.
bool TFrictionForm::makeFolder(const char* folder, const char* message) {
    if (isFolder(folder)) return true;
    if (mkdir(folder, 0777) == 0) return true;
    application().reportError(message, "ERROR: folder");
    return false;
}

// Below 1, no series is written.
int TFrictionForm::seriesStep() const { return typedInteger(*GenerateBMPEdit1); }

// Without an outputs viewer the series are drawn in colour.
bool TFrictionForm::colourSeries() const {
    return !OutputsViewer || OutputsViewer->ColorChoiceRadioGroup1->itemIndex() != 1;
}

// Kind 0 draws densities, another kind total immigrants. A folder that cannot be made does not
// stop the series here.
void TFrictionForm::levelSeries(int layer, int kind) {
    makeFolder("bmp", "Cannot create bmp directory");
    const int e = World.Settings.getintParameter("EndTime", true);
    int largest = 0;
    for (const cell* c : World.UsableCells) {
        const int q = kind == 0 ? c->getDensity(e, layer) : c->getTotalImmigrants(e, layer);
        if (q > largest) largest = q;
    }
    // The one maximum, taken at EndTime, scales every image of the series, so a colour means the
    // same count in each. It is set before the step is checked and so changes even when no image
    // is written.
    ScaleMaximum = largest;
    const int s = seriesStep();
    if (s < 1) return;
    // A step equal to EndTime is refused too: with s = e = 100 nothing is written.
    if (s >= e) {
        logFile << "Cannot draw the list of BMP, because BMP timeframe exeeds EndTime..." << std::endl;
        return;
    }
    const std::string stem = kind == 0 ? "bmp/density_" : "bmp/migration_";
    forEachOutputGeneration(s, e, [&](int g) {
        // Layers count from 0 in the code and from 1 in the names: layer 1 at generation 50 gives
        // bmp/density_P2_g50.bmp.
        const std::string name = NumLayers == 2 ? stem + "P" + std::to_string(layer + 1) + "_g" + std::to_string(g) + ".bmp"
                                                : stem + "g" + std::to_string(g) + ".bmp";
        try {
            if (colourSeries())
                WriteLevelMapBmp(name, g, kind, layer);
            else
                WriteLevelMapBmpGray(name, g, kind, layer);
        } catch (const PlatformError&) {
            // One image that cannot be saved does not end the series.
            logFile << "Could not load or save the bitmap to file " << name << std::endl;
        }
    });
}

void TFrictionForm::WriteDensityBmpSeries(const int& layer) { levelSeries(layer, 0); }
void TFrictionForm::WriteMigrationBmpSeries(const int& layer) { levelSeries(layer, 1); }

// One image shows the layers together, so there is no layer to pass and no maximum to find.
void TFrictionForm::WriteOccupationBmpSeries() {
    makeFolder("bmp", "Cannot create bmp directory");
    const int e = World.Settings.getintParameter("EndTime", true);
    const int s = seriesStep();
    if (s < 1) return;
    if (s >= e) {
        logFile << "Cannot draw the list of BMP, because BMP timeframe exeeds EndTime..." << std::endl;
        return;
    }
    forEachOutputGeneration(s, e, [&](int g) {
        const std::string name = NumLayers == 2 ? "bmp/occupation_P" + std::to_string(g) + ".bmp"
                                                : "bmp/occupation_g" + std::to_string(g) + ".bmp";
        try {
            if (colourSeries())
                WriteOccupationMapBmp(name, g);
            else
                WriteOccupationMapBmpGray(name, g);
        } catch (const PlatformError&) {
            logFile << "Could not load or save the bitmap to file " << name << std::endl;
        }
    });
}

void TFrictionForm::WriteAsciiRasters(const int& layer) {
    const int s = seriesStep();
    if (s < 1) return;
    const bool density = GenerateDensityAsciiCheckBox->checked();
    const bool migration = GenerateNumMigrantsAsciiCheckBox->checked();
    const bool occupation = GenerateOccupationAsciiCheckBox->checked();
    // Leaving before makeFolder avoids an empty ascii folder when no raster is asked for.
    if (!density && !migration && !occupation) return;
    // Unlike the bitmap series, the rasters are given up when their folder cannot be made.
    if (!makeFolder("ascii", "Cannot create ascii directory")) return;
    ImportExportUtils writer;
    const int e = World.Settings.getintParameter("EndTime", true);
    if (s >= e) {
        logFile << "Cannot draw the list of ascii, because timeframe exceeds EndTime..." << std::endl;
        return;
    }
    forEachOutputGeneration(s, e, [&](int g) {
        if (density) writer.writeDensityASCII(World.WorldMatrix, World.Settings, g, layer);
        if (migration) writer.writeMigrationASCII(World.WorldMatrix, World.Settings, g, layer);
        if (occupation) writer.writeOccupationASCII(World.WorldMatrix, World.Settings, g, layer);
    });
}

}  // namespace tarnwick
