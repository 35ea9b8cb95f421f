#ifndef TARNWICK_WORLD_TEST_SUPPORT_H
#define TARNWICK_WORLD_TEST_SUPPORT_H

// Helpers for the engine's unit tests: a scratch working directory with the
// log inside it, an observer that records what the engine asks of the
// window, and the build's steps up to linked neighbours. Not part of the
// library.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "world/log_file.h"
#include "world/world.h"

namespace tarnwick::testing {

// A fresh scratch directory that is the working directory while it lives,
// with the log re-pointed (truncated) into it.
class WorkingDirectory : public ScratchDir {
public:
    WorkingDirectory() : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(path());
        reopenLogFile(file(LogFileName));
    }
    ~WorkingDirectory() {
        logFile.close();
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
    }

    // Copies tests/data/landscape/<name> into the directory.
    void fixture(const std::string& name) const { copyFixture("landscape/" + name); }

    // The log so far.
    std::string log() const {
        logFile.flush();
        return read(LogFileName);
    }
    std::vector<std::string> logLines() const { return splitLines(log()); }

private:
    std::filesystem::path previous;
};

// Records every call as one line of text.
class RecordingObserver : public WorldObserver {
public:
    bool viewer = true;
    int maximum = 100;
    std::vector<std::string> calls;

    void messageBox(const my_string& text, const my_string& caption) override {
        calls.push_back("messageBox [" + std::string(caption.c_str()) + "] " + text.c_str());
    }
    bool outputsViewerExists() override { return viewer; }
    void setNbActiveCells(const my_string& s) override { calls.push_back(std::string("NbActiveCells ") + s.c_str()); }
    void setActivNbrRow(const my_string& s) override { calls.push_back(std::string("ActivNbrRow ") + s.c_str()); }
    void setActivNbrCol(const my_string& s) override { calls.push_back(std::string("ActivNbrCol ") + s.c_str()); }
    void setDisplTime(const my_string& s) override { calls.push_back(std::string("DisplTime ") + s.c_str()); }
    int progressMaximum() override { return maximum; }
    void progressStepBy(int step) override { calls.push_back("StepBy " + std::to_string(step)); }
    void setProgressPosition(int p) override { calls.push_back("Position " + std::to_string(p)); }
    void setSimulDurationCaption(const my_string& s) override {
        calls.push_back(std::string("SimulDurationLabel ") + s.c_str());
    }
    void enableGenerateDensityBitmapButton() override { calls.push_back("GenerateDensityBitmapButton enabled"); }
    void processMessages() override { calls.push_back("processMessages"); }
    void addVostokPoint(double x, double y, const my_string& label, Colour c) override {
        calls.push_back("VostokPoint " + std::to_string(x) + " " + std::to_string(y) + " [" + label.c_str() + "] " +
                        std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue));
    }
};

// An ASCII-grid map of the given rows (values separated by blanks) at
// (0, 0) with cell size 1.
inline std::string asciiGrid(const std::vector<std::string>& rows, int nodata = -9999) {
    std::istringstream first(rows.empty() ? "" : rows[0]);
    int cols = 0;
    for (std::string v; first >> v;) ++cols;
    std::string text = "ncols " + std::to_string(cols) + "\nnrows " + std::to_string(rows.size()) +
                       "\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value " + std::to_string(nodata) + "\n";
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

// A settings file for a world of one present-vegetation map.
inline std::string worldSettings(const std::string& presentMap, int endTime, const std::string& more = "") {
    return "DoublePopulationMode = 0\nGammaShapeParamAllCells = 2\nGammaScaleParamAllCells = 4\n"
           "PresVegetationFile = " + presentMap + "\nEndTime = " + std::to_string(endTime) +
           "\nGenerationTime = 25\nRealBPTime = 0\n" + more;
}

// The steps a build runs up to the nodata removal, in its order: settings,
// the first map's header, the tables, a fresh store, the grid, the readers
// of the maps the settings name and the removal. False at the first step
// that gives false.
inline bool buildUpToNoDataRemoval(World& world, const std::string& settingsFile) {
    world.Settings.readInputFile(settingsFile.c_str(), 1);
    std::ifstream first(world.Settings.getParameter("PresVegetationFile", true).c_str(), std::ios::binary);
    if (!first || !world.Settings.gridHeader.readGridHeader(first, true)) return false;
    world.NumRows = world.Settings.gridHeader.nrows;
    world.NumCols = world.Settings.gridHeader.ncols;
    world.CreateConversionTables();
    world.StateDataBase.reset(new StateDB(&world, world.NumRows, world.NumCols));
    if (!world.AllocateCells()) return false;
    TSettings& s = world.Settings;
    ImportExportUtils& io = world.IOUtils;
    if (s.parameterExists("AltitudeTopoFile") && !io.readAltitudeTopo(world.WorldMatrix, s)) return false;
    if (s.parameterExists("RoughnessTopoFile") && !io.readRoughnessTopo(world.WorldMatrix, s)) return false;
    if (!io.readPresentVegetation(world.WorldMatrix, s)) return false;
    if (s.parameterExists("LGMVegetationFile") && !io.readLGMVegetation(world.WorldMatrix, s)) return false;
    if (s.parameterExists("HydroFile") && !io.readHydro(world.WorldMatrix, s)) return false;
    if (s.parameterExists("mMapFile") && !io.readMMap(world.WorldMatrix, s)) return false;
    return world.RemoveNoDataCells();
}

// ... then the histories and the neighbour links.
inline bool buildUpToNeighbours(World& world, const std::string& settingsFile) {
    return buildUpToNoDataRemoval(world, settingsFile) && world.CreateCellHistories() && world.LinkNeighbours();
}

// Writes "map.asc" of the given rows and "settings.txt" naming it.
inline void writeWorld(const ScratchDir& dir, const std::vector<std::string>& rows, int endTime,
                       const std::string& more = "") {
    dir.write("map.asc", asciiGrid(rows));
    dir.write("settings.txt", worldSettings("map.asc", endTime, more));
}

// Writes the map and its settings and builds a world of them up to the
// neighbour links.
inline bool buildFromMap(const ScratchDir& dir, World& world, const std::vector<std::string>& rows, int endTime,
                         const std::string& more = "") {
    writeWorld(dir, rows, endTime, more);
    return buildUpToNeighbours(world, "settings.txt");
}

// Makes the n-th following allocation by nothrow new fail (0: none); the
// replacement of those operators lives in the test program.
void failNothrowAllocation(long n);

}  // namespace tarnwick::testing

#endif
