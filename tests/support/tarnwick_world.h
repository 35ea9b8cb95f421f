#ifndef TEST_SUPPORT_TARNWICK_WORLD_H
#define TEST_SUPPORT_TARNWICK_WORLD_H

// For the tests of Tarnwick's library: a scratch working directory with the
// log inside it, an observer that records what the engine asks of the
// window, maps and settings of small worlds, and the build's steps up to the
// neighbour links.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/exception_message.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"
#include "world/cell.h"
#include "world/exception.h"
#include "world/generation_settings.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/world.h"

namespace test_support {

// A fresh scratch directory that is the working directory while it lives,
// with Tarnwick's log re-pointed (truncated) into it; the log is closed at
// the end.
class WorldDirectory : public ScratchDir {
public:
    WorldDirectory() {
        enter();
        tarnwick::reopenLogFile(file(tarnwick::LogFileName));
    }
    ~WorldDirectory() { tarnwick::logFile.close(); }

    // Copies tests/data/landscape/<name> into the directory.
    void fixture(const std::string& name) const { copyFixture("landscape/" + name); }
    // Copies the files of the folder tests/data/landscape/<name> into the
    // directory itself.
    void fixtureFiles(const std::string& name) const { copyFixture("landscape/" + name, "."); }
    // Appends lines to a file of the directory (later settings lines win).
    void append(const std::string& name, const std::string& lines) const { write(name, read(name) + lines); }

    // The log so far.
    std::string log() const {
        tarnwick::logFile.flush();
        return read(tarnwick::LogFileName);
    }
    std::vector<std::string> logLines() const { return splitLines(log()); }
};

// The message of the tarnwick::TException that the call raises, or
// "<no error>".
template <typename F>
std::string thrownTarnwickMessage(F&& call) {
    return messageOfThrown<tarnwick::TException>(std::forward<F>(call));
}

// Records every call as one line of text ("StepBy 10", "DisplTime 3", ...);
// the test sets whether the Outputs viewer exists and the progress maximum,
// and the window's answers to the genetic simulation: as the window starts,
// refresh rate "10", boxes unchecked, density shown, OK to every question.
// The coalescence page's values are kept, not recorded: the backward walk
// sets them every generation.
class RecordingObserver : public tarnwick::WorldObserver {
public:
    using Text = tarnwick::my_string;

    bool viewer = true;
    int maximum = 100;
    std::string refreshRate = "10";
    bool geneticBitmap = false;
    bool coalescentTree = false;
    int display = 0;
    bool answerOk = true;
    bool tempCoal = false;
    bool coalDist = false;
    std::vector<std::string> calls;

    tarnwick::CoalescenceStatus status;
    int statusUpdates = 0;
    tarnwick::Colour demeColour{0, 0, 0};
    int coalescenceRefreshRate = 0;
    int shownGeneration = 0;

    void messageBox(const Text& text, const Text& caption) override {
        record("messageBox [" + std::string(caption.c_str()) + "]", text.c_str());
    }
    bool outputsViewerExists() override { return viewer; }
    void setNbActiveCells(const Text& s) override { record("NbActiveCells", s.c_str()); }
    void setActivNbrRow(const Text& s) override { record("ActivNbrRow", s.c_str()); }
    void setActivNbrCol(const Text& s) override { record("ActivNbrCol", s.c_str()); }
    void setDisplTime(const Text& s) override { record("DisplTime", s.c_str()); }
    int progressMaximum() override { return maximum; }
    void progressStepBy(int step) override { record("StepBy", std::to_string(step)); }
    void setProgressPosition(int p) override { record("Position", std::to_string(p)); }
    void setSimulDurationCaption(const Text& s) override { record("SimulDurationLabel", s.c_str()); }
    void enableGenerateDensityBitmapButton() override { calls.push_back("GenerateDensityBitmapButton enabled"); }
    void processMessages() override { calls.push_back("processMessages"); }
    void addVostokPoint(double x, double y, const Text& label, tarnwick::Colour c) override {
        std::ostringstream point;
        point << x << " " << y << " [" << label << "] " << int(c.red) << "," << int(c.green) << "," << int(c.blue);
        record("VostokPoint", point.str());
    }

    bool askOkCancel(const Text& text, const Text& caption) override {
        record("question [" + std::string(caption.c_str()) + "]", text.c_str());
        return answerOk;
    }
    void setCoalescenceStatus(const tarnwick::CoalescenceStatus& s) override {
        status = s;
        ++statusUpdates;
    }
    void setDemeColour(tarnwick::Colour c) override { demeColour = c; }
    void setCoalescenceRefreshRate(int rate) override { coalescenceRefreshRate = rate; }
    void setShownGeneration(int generation) override { shownGeneration = generation; }
    Text refreshRateText() override { return refreshRate.c_str(); }
    bool geneticBitmapChecked() override { return geneticBitmap; }
    bool coalescentTreeChecked() override { return coalescentTree; }
    int displayChoice() override { return display; }
    void drawCoalescenceMapDensity() override { calls.push_back("DrawCoalescenceMapDensity"); }
    void drawCoalescenceMapOccupation() override { calls.push_back("DrawCoalescenceMapOccupation"); }
    void drawActiveDemes() override { calls.push_back("DrawActiveDemes"); }
    void writeGeneticBmpSeries(int generation) override { record("WriteGeneticBmpSeries", std::to_string(generation)); }
    void drawCoalescentTree(int simulation, const tarnwick::TTree&, int kind) override {
        record("DrawCoalescentTree", std::to_string(simulation) + " " + std::to_string(kind));
    }
    void showCoalescencePage() override { calls.push_back("ShowCoalescencePage"); }
    void disableRunSimul() override { calls.push_back("RunSimul disabled"); }
    void showGeneticSimulationLabel() override { calls.push_back("LabelNumberOfGenetSimul visible"); }
    void setGeneticSimulationNumber(const Text& s) override { record("LabelNumberOfGenetSimul", s.c_str()); }
    bool tempCoalChecked() override { return tempCoal; }
    bool coalDistChecked() override { return coalDist; }
    // Kept, not recorded: the window's writers tell them.
    void setSimulationFiles(tarnwick::SimulationFiles* files) override { simulationFiles = files; }
    tarnwick::SimulationFiles* simulationFiles = nullptr;

private:
    void record(const std::string& what, const std::string& value) { calls.push_back(what + " " + value); }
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
           "PresVegetationFile = " +
           presentMap + "\nEndTime = " + std::to_string(endTime) + "\nGenerationTime = 25\nRealBPTime = 0\n" + more;
}

// The steps a build runs up to the nodata removal, in its order: settings,
// the first map's header, the tables, a fresh store, the grid, the readers
// of the maps the settings name and the removal. False at the first step
// that gives false.
inline bool buildUpToNoDataRemoval(tarnwick::World& world, const std::string& settingsFile) {
    world.Settings.readInputFile(settingsFile.c_str(), 1);
    std::ifstream first(world.Settings.getParameter("PresVegetationFile", true).c_str(), std::ios::binary);
    if (!first || !world.Settings.gridHeader.readGridHeader(first, true)) return false;
    world.NumRows = world.Settings.gridHeader.nrows;
    world.NumCols = world.Settings.gridHeader.ncols;
    world.CreateConversionTables();
    world.StateDataBase.reset(new tarnwick::StateDB(&world, world.NumRows, world.NumCols));
    if (!world.AllocateCells()) return false;
    return world.ReadInputMaps() && world.RemoveNoDataCells();
}

// ... then the histories and the neighbour links.
inline bool buildUpToNeighbours(tarnwick::World& world, const std::string& settingsFile) {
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
inline bool buildFromMap(const ScratchDir& dir, tarnwick::World& world, const std::vector<std::string>& rows,
                         int endTime, const std::string& more = "") {
    writeWorld(dir, rows, endTime, more);
    return buildUpToNeighbours(world, "settings.txt");
}

// A rows x cols world of vegetation 1, built up to its links, every cell of
// capacity 100 and friction 0.5 in each layer with m-map rates of 0.25 each
// way (ID 0), for calling the updates of single cells at generation 1. The
// settings hold GrowthRate 0.5, MigrationRate 0.5 and the same for the
// second layer, and admixture factors 0; `settings` may give others (and
// DoublePopulationMode 1). Generation and layer count return to 0 and 1 at
// the end.
struct UpdateWorld {
    WorldDirectory dir;
    tarnwick::World world;

    UpdateWorld(int rows, int cols, const std::string& settings) {
        std::string row;
        for (int c = 0; c < cols; ++c) row += "1 ";
        built = buildFromMap(dir, world, std::vector<std::string>(rows, row), 1,
                             "GrowthRate = 0.5\nGrowthRate_P2 = 0.5\nMigrationRate = 0.5\nMigrationRate_P2 = 0.5\n"
                             "MigrRate_P1_to_P2 = 0\nMigrRate_P2_to_P1 = 0\n" +
                                 settings);
        for (tarnwick::cell* c : world.UsableCells)
            for (int l = 0; l < c->numLayers(); ++l) {
                c->states[l].K = 100;
                c->states[l].F = 0.5f;
                world.Veg2m[l][0] = {0.25f, 0.25f, 0.25f, 0.25f};
            }
        tarnwick::CurrentGeneration = 1;
        tarnwick::CellUpdateSettings.forget();
    }
    ~UpdateWorld() {
        tarnwick::CurrentGeneration = 0;
        tarnwick::NumLayers = 1;
    }
    tarnwick::cell& at(int r, int c) { return *world.WorldMatrix(r, c); }
    tarnwick::State& state(int r, int c, int layer) { return at(r, c).states[layer]; }
    // The settings' value of a key, from now on.
    void set(const std::string& key, const std::string& value) {
        world.Settings.mapParameter[key.c_str()] = value.c_str();
        tarnwick::CellUpdateSettings.forget();
    }

    bool built = false;
};

// Reads the settings file for a build, as the window does, and builds.
inline bool buildWorld(tarnwick::World& world, const std::string& settingsFile = "settings.txt") {
    world.Settings.readInputFile(settingsFile.c_str(), 1);
    return world.BuildWorld();
}

// A demographic run on the world.
inline bool simulateWorld(tarnwick::World& world) {
    float seconds = -1;
    return world.SimulateWorld(seconds);
}

// The value rows of the raster that the writer of `kind` ("density",
// "migration", "occupation") writes for a generation and layer.
inline std::vector<std::string> rasterRows(const ScratchDir& dir, tarnwick::World& world, const std::string& kind,
                                           int generation, int layer = 0) {
    std::filesystem::create_directories(dir / "ascii");
    tarnwick::ImportExportUtils& io = world.IOUtils;
    if (kind == "density") io.writeDensityASCII(world.WorldMatrix, world.Settings, generation, layer);
    if (kind == "migration") io.writeMigrationASCII(world.WorldMatrix, world.Settings, generation, layer);
    if (kind == "occupation") io.writeOccupationASCII(world.WorldMatrix, world.Settings, generation, layer);
    std::string name = "ascii/" + kind;
    if (tarnwick::NumLayers > 1) name += "_P" + std::to_string(layer + 1);
    std::vector<std::string> lines = splitLines(dir.read(name + "_g" + std::to_string(generation) + ".asc"));
    return lines.size() > 6 ? std::vector<std::string>(lines.begin() + 6, lines.end()) : std::vector<std::string>();
}

// Whether the text holds the line, whole.
inline bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

}  // namespace test_support

#endif
