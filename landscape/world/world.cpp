/*
 * Creates, trims and destroys the grid of cells and the vegetation tables kept per layer.
 * WorldMatrix holds the cells, while UsableCells and lddMarked keep plain pointers to them, so
 * DesAllocateCells and RemoveNoDataCells empty both lists before deleting cells. A build allocates
 * first, then removes cells without data, and only then makes histories and neighbour links, which
 * must refer to surviving cells. A successful allocation also points the program-wide globals at
 * this World.
 */
#include "world/world.h"

#include <new>

#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/random_numbers.h"

namespace tarnwick {

namespace {

constexpr std::array<float, 4> NoMigrationEntry{-1.0f, -1.0f, -1.0f, -1.0f};

}  // namespace

// Members are made in declaration order, so StateDB receives this before IOUtils and Settings
// exist: its constructor must not use them through the pointer.
World::World(WorldObserver* observer)
    : Observer(observer ? observer : &noWindow),
      StateDataBase(new StateDB(this)),
      IOUtils(observer ? observer : &noWindow) {
    init();
}

World::~World() {
    PreviousNumLayers = NumLayers;
    StateDataBase.reset();
    DesAllocateCells();
    FreeConversionTables();
    // Another World may have taken over the globals through its own AllocateCells; they are
    // cleared only while they still refer to this one.
    if (TheWorld == this) {
        TheWorld = nullptr;
        WorldMatrixPtr = nullptr;
        StateDBPtr = nullptr;
        GlobalSettings = nullptr;
    }
}

void World::init() {
    CurrentCell = nullptr;
    NumCells = NumUsableCells = NumRemovedCells = 0;
    FreshBuild = true;
    NumRows = Settings.gridHeader.nrows;
    NumCols = Settings.gridHeader.ncols;
    // The seed is a constant, so constructing another World restarts the generator from the same
    // seed.
    initialize_ran3(1);
    DesAllocateCells();
}

bool World::AllocateCells() {
    bool made = false;
    try {
        made = WorldMatrix.allocate(NumRows, NumCols) && WorldMatrix.makeCells();
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made) {
        logFile << "      ERROR: {World::AllocateCells()} [unable to allocate {World::WorldMatrix}]" << std::endl;
        // Both kinds of failure, a false result and bad_alloc, end here, so a grid made only in
        // part is dropped.
        WorldMatrix.release();
        NumCells = 0;
        return false;
    }
    // Counts the full rectangle and is not lowered by the nodata removal: 3 rows by 4 columns stay
    // 12.
    NumCells = NumRows * NumCols;
    // The global takes the store's current address, so StateDataBase must be in its final place
    // before this call.
    StateDBPtr = StateDataBase.get();
    WorldMatrixPtr = &WorldMatrix;
    TheWorld = this;
    CurrentGeneration = 0;
    NumRowsGlobal = NumRows;
    NumColsGlobal = NumCols;
    GlobalSettings = &Settings;
    CurrentTime = Settings.getintParameter("RealBPTime", true);
    return true;
}

void World::ResetLDDSearchMarks() {
    // Visits just the noted cells, so the cost follows the length of the walk and not the size of
    // the grid.
    for (cell* c : lddMarked) c->lddSearchMark = false;
    lddMarked.clear();
}

bool World::DesAllocateCells() {
    UsableCells.clear();
    lddMarked.clear();
    if (!WorldMatrix.release()) return false;
    InitialFMatrix.clear();
    return true;
}

bool World::RemoveNoDataCells() {
    UsableCells.clear();
    lddMarked.clear();
    NumRemovedCells = 0;
    const MapNoDataValues& noData = IOUtils.noData;
    const bool altitudeMap = Settings.parameterExists("AltitudeTopoFile");
    const bool roughnessMap = Settings.parameterExists("RoughnessTopoFile");
    const bool lgm = Settings.hasLGMVegetation != 0;
    // The casts keep the equality tests below float against float; a double 0.1, for instance,
    // does not equal 0.1f.
    const float altitudeNoData = static_cast<float>(altitudeMap ? noData.altitude : NoDataValue);
    const float roughnessNoData = static_cast<float>(roughnessMap ? noData.roughness : NoDataValue);
    for (int r = 0; r < WorldMatrix.rows(); ++r)
        for (int c = 0; c < WorldMatrix.cols(); ++c) {
            cell*& here = WorldMatrix(r, c);
            if (!here) continue;
            int vegetation = lgm ? here->lgmVegetation : here->presentVegetation;
            int vegetationNoData = lgm ? noData.lgmVegetation : noData.presentVegetation;
            float altitude = altitudeMap ? here->altitude : 1.0f;
            float roughness = roughnessMap ? here->roughness : 0.1f;
            if (vegetation == vegetationNoData || altitude == altitudeNoData || roughness == roughnessNoData) {
                WorldMatrix.remove(r, c);
                ++NumRemovedCells;
            } else {
                UsableCells.push_back(here);
            }
        }
    WorldMatrix.giveBackRemoved();
    // Matches the length of UsableCells when every place held a cell on entry, because null places
    // are skipped without being counted: 10 x 10 with 30 removed gives 70.
    NumUsableCells = NumRows * NumCols - NumRemovedCells;
    if (Observer->outputsViewerExists()) {
        Observer->setNbActiveCells(decimalText(NumUsableCells));
        Observer->setActivNbrRow(decimalText(NumRows));
        Observer->setActivNbrCol(decimalText(NumCols));
    }
    return true;
}

bool World::CreateCellHistories() {
    const int generations = Settings.getintParameter("EndTime", true);
    bool made = false;
    try {
        made = StateDataBase->makeHistories(UsableCells) && StateDataBase->allocateStateStores(generations);
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made) {
        logFile << "      ERROR: {World::CreateCellHistories()} [unable to allocate the cell histories]" << std::endl;
        // The links are cleared before the store drops the histories, so that no usable cell keeps
        // a pointer to a dropped one.
        for (cell* c : UsableCells) c->history = nullptr;
        StateDataBase->dropHistories();
        return false;
    }
    return true;
}

bool World::LinkNeighbours() {
    const CellGrid& grid = WorldMatrix;
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 0; c < grid.cols(); ++c) {
            cell* here = grid.at(r, c);
            if (!here) continue;
            if (here->row != r || here->col != c) logFile << "Coordinates different" << std::endl;
            // The indices step one place off the grid at its edges (r - 1 is -1 in row 0), so at()
            // has to accept them. Run this after the nodata removal, or links could point to
            // deleted cells.
            here->north = grid.at(r - 1, c);
            here->west = grid.at(r, c - 1);
            here->south = grid.at(r + 1, c);
            here->east = grid.at(r, c + 1);
            here->northWest = grid.at(r - 1, c - 1);
            here->northEast = grid.at(r - 1, c + 1);
            here->southWest = grid.at(r + 1, c - 1);
            here->southEast = grid.at(r + 1, c + 1);
        }
    return true;
}

bool World::BeginCoastAdaptation() {
    for (cell* c : UsableCells)
        if (!c->isCoast) c->accessible = false;
    return true;
}

bool World::EndCoastAdaptation() {
    for (cell* c : UsableCells) c->accessible = true;
    return true;
}

void World::CreateConversionTables() {
    FreeConversionTables();
    // The outer vectors must have their size first, since AllocateConversionTables ignores a layer
    // beyond the length of Veg2K.
    Veg2K.resize(NumLayers);
    Veg2F.resize(NumLayers);
    Veg2m.resize(NumLayers);
    for (int layer = 0; layer < NumLayers; ++layer) AllocateConversionTables(layer);
}

void World::AllocateConversionTables(int layer) {
    if (layer < 0 || layer >= conversionTableLayers()) return;
    // One slot more than the largest ID, 10001 in all, makes ID 10000 a valid index.
    Veg2K[layer].assign(MaxVegetationId + 1, -1);
    Veg2F[layer].assign(MaxVegetationId + 1, -1.0f);
    Veg2m[layer].assign(MaxVegetationId + 1, NoMigrationEntry);
}

void World::FreeMigrationTable(int layer) {
    if (layer < 0 || layer >= static_cast<int>(Veg2m.size())) return;
    // Swapping with an empty temporary gives the memory back, which clear() would not. The layer
    // keeps its place in Veg2m, so later lookups find an empty table and answer "no entry".
    std::vector<std::array<float, 4>>().swap(Veg2m[layer]);
}

void World::FreeConversionTables() {
    for (int layer = 0; layer < static_cast<int>(Veg2m.size()); ++layer) FreeMigrationTable(layer);
    Veg2K.clear();
    Veg2F.clear();
    Veg2m.clear();
}

namespace {

template <class Table>
bool hasEntry(const Table& tables, int layer, int id) {
    // The layer is tested before tables[layer] is touched, and the ID against that table's own
    // length, so a layer whose table is empty has no entries either.
    return layer >= 0 && layer < static_cast<int>(tables.size()) && id >= 0 &&
           id < static_cast<int>(tables[layer].size());
}

}  // namespace

int World::vegetationK(int layer, int id) const { return hasEntry(Veg2K, layer, id) ? Veg2K[layer][id] : -1; }

float World::vegetationF(int layer, int id) const {
    return hasEntry(Veg2F, layer, id) ? Veg2F[layer][id] : -1.0f;
}

}  // namespace tarnwick
