/*
 * Turns the settings into a world ready to simulate, checking the vegetation map's header and file
 * size before anything is allocated from them. Each later step uses what earlier ones left in the
 * cells, tables and store, and the first failure ends the build. The success flag is lowered at
 * the start and raised at the very end, so an early return or an exception leaves the world marked
 * as not built.
 */
#include <fstream>
#include <string>

#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/number_reader.h"
#include "world/tokeniser.h"
#include "world/world.h"

namespace tarnwick {

bool World::BuildWorld() {
    lastBuildSucceeded = false;
    FreshBuild = true;
    const double started = processorMilliseconds();
    Settings.numberOfSources = 0;
    // The old cells go before the new map is examined, so a build refused over its map leaves no
    // grid behind.
    DesAllocateCells();

    {
        const std::string name = Settings.getParameter("PresVegetationFile", true).c_str();
        const long long bytes = regularFileSize(name);
        std::ifstream first(name, std::ios::binary);
        // A header that does not read leaves the grid's size unknown: the
        // map is refused as one that cannot be read.
        UnreadField unread;
        if (bytes < 0 || !first || !Settings.gridHeader.readGridHeader(first, true, &unread)) {
            // The reason stays empty when the file is not a regular one or does not open, as no
            // header field was read; the general text is used then.
            const std::string text = unread.reason.empty()
                                         ? "Cannot read the input vegetation map '" + name + "' of PresVegetationFile"
                                         : lineOf(unread.line, "vegetation map '" + name + "'") + ": " + unread.reason;
            Observer->messageBox(text.c_str(), "ERROR: reading input maps");
            return false;
        }
        // Nothing is allocated for a grid the file cannot describe.
        const std::string refusal = Settings.gridHeader.refusal(bytes);
        if (!refusal.empty()) {
            const std::string text = "The vegetation map '" + name + "' " + refusal;
            logFile << "ERROR: " << text << std::endl;
            Observer->messageBox(text.c_str(), "ERROR: reading input maps");
            return false;
        }
    }
    // The cast comes before the multiplication, so the product is formed in long long. A
    // GenerationTime of 25 and an EndTime of 4000 give -100000, stored as text for AllocateCells
    // to read as RealBPTime.
    const long long start = -static_cast<long long>(Settings.getintParameter("GenerationTime", true)) *
                            Settings.getintParameter("EndTime", true);
    Settings.mapParameter["RealBPTime"] = std::to_string(start).c_str();
    NumRows = Settings.gridHeader.nrows;
    NumCols = Settings.gridHeader.ncols;
    CreateConversionTables();
    StateDataBase.reset(new StateDB(this, NumRows, NumCols));
    // The order matters: maps fill the cells that the nodata removal tests, the lists choose the
    // tables to load, and coasts are found through the neighbour links. refuseTablesWithoutValues
    // stands without a negation because true is its refusal.
    if (!AllocateCells() || !ReadInputMaps() || !LoadDynamicConversionTables() || !LoadConversionTables() ||
        !RemoveNoDataCells() || refuseTablesWithoutValues() || !CreateCellHistories() || !LinkNeighbours() ||
        !AssignIsCoastToCells())
        return false;
    // Needs the coast marks set just above, as it closes the cells that are not coastal.
    if (Settings.parameterExists("CoastAdaptationDuration") && !BeginCoastAdaptation()) return false;
    for (int layer = 0; layer < NumLayers; ++layer)
        if (!computeInitialFNonStochastic(layer) || !SetInitialK(layer) || !SetKandFValuesForCoast(layer) ||
            !SetKandFValuesForRiver(layer))
            return false;
    if (Settings.hasLGMVegetation) {
        // A series that cannot be used is named in a box; the log says why.
        const auto refuseSeries = [&](const char* key, const char* what) {
            const std::string name = Settings.getParameter(key, false).c_str();
            const std::string text =
                name.empty() ? std::string("A dynamic environment (LGMVegetationFile) needs a ") + what + " file: " +
                                   key + " is not given"
                             : std::string("The ") + what + " file '" + name + "' of " + key +
                                   " cannot be used (see the log " + LogFileName + ")";
            Observer->messageBox(text.c_str(), "ERROR: reading climate series");
            // The result is false in each case, so the callers below can return it directly.
            return false;
        };
        for (int layer = 0; layer < NumLayers; ++layer)
            if (!AllocateAndLoadAllVostokData(layer)) return refuseSeries("VostokFile", "Vostok");
        if (!LoadSeaLevelData()) return refuseSeries("SeaLevelFile", "sea-level");
    }
    // The difference is in milliseconds: 2500 is logged as 2.5 sec.
    logFile << "Duration of BuildWorld function: " << (processorMilliseconds() - started) * 0.001 << " sec.\n";
    // Kept apart from the settings, which may be read again before a run and then differ from what
    // was built.
    builtLayers = NumLayers;
    builtEndTime = Settings.getintParameter("EndTime", true);
    lastBuildSucceeded = true;
    return true;
}

bool World::ReadInputMaps() {
    TSettings& s = Settings;
    ImportExportUtils& io = IOUtils;
    // An optional map that is not named is skipped without failing; one that is named must read.
    // The present vegetation is the one map read unconditionally.
    if (s.parameterExists("AltitudeTopoFile") && !io.readAltitudeTopo(WorldMatrix, s)) return false;
    if (s.parameterExists("RoughnessTopoFile") && !io.readRoughnessTopo(WorldMatrix, s)) return false;
    if (!io.readPresentVegetation(WorldMatrix, s)) return false;
    if (s.parameterExists("LGMVegetationFile") && !io.readLGMVegetation(WorldMatrix, s)) return false;
    if (s.parameterExists("HydroFile") && !io.readHydro(WorldMatrix, s)) return false;
    if (s.parameterExists("mMapFile") && !io.readMMap(WorldMatrix, s)) return false;
    return true;
}

bool World::SetInitialK(const int& layer) {
    const bool lgm = Settings.hasLGMVegetation != 0;
    // An ID without a table entry would give a K of -1; BuildWorld calls refuseTablesWithoutValues
    // beforehand to stop on such tables.
    for (cell* c : UsableCells) c->states[layer].K = vegetationK(layer, lgm ? c->lgmVegetation : c->presentVegetation);
    return true;
}

}  // namespace tarnwick
