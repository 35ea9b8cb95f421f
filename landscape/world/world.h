#ifndef TARNWICK_WORLD_H
#define TARNWICK_WORLD_H

#include <array>
#include <memory>
#include <vector>

#include "coalescent/deme_collection.h"
#include "world/cell_grid.h"
#include "world/import_export_utils.h"
#include "world/my_string.h"
#include "world/settings.h"
#include "world/state_db.h"
#include "world/time_sto.h"
#include "world/world_observer.h"

namespace tarnwick {

class cell;

// The one landscape the engine works on: the grid of cells, the list of
// cells that exist, the per-layer conversion tables, the climate series, the
// settings, the store of every cell's history and the state of the genetic
// simulation. It reaches the window only through its observer. Making a
// World seeds the random generator and writes the log header.
class World {
    // Stands for the window when there is none; made before everything that
    // refers to it.
    NullWorldObserver noWindow;

public:
    static constexpr int MaxVegetationId = 10000;
    static constexpr int MaxListEntries = 200;

    // A null observer stands for a NullWorldObserver.
    explicit World(WorldObserver* observer = nullptr);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Climate state (filled by the climate steps): carrying capacity and
    // friction of each cell at the current climate time, rows x cols.
    std::vector<std::vector<int>> VostokKMatrix;
    std::vector<std::vector<float>> VostokFMatrix;
    std::vector<std::vector<float>> InitialFMatrix;
    TimeStoInt<float> VostokSeries;
    TimeStoInt<float> SeaLevelSeries;
    std::vector<double> VostokValues;
    std::vector<double> VostokTimes;
    int NumVostokRecords = 0;

    // Generation-indexed lists of conversion tables, layer 0 (P1) and 1 (P2).
    std::array<int, MaxListEntries> Veg2KGenerations{}, Veg2FGenerations{}, Veg2mGenerations{};
    std::array<my_string, MaxListEntries> Veg2KFiles, Veg2FFiles, Veg2mFiles;
    int NumVeg2KEntries = 0, NumVeg2FEntries = 0, NumVeg2mEntries = 0;
    std::array<int, MaxListEntries> Veg2KGenerations_P2{}, Veg2FGenerations_P2{}, Veg2mGenerations_P2{};
    std::array<my_string, MaxListEntries> Veg2KFiles_P2, Veg2FFiles_P2, Veg2mFiles_P2;
    int NumVeg2KEntries_P2 = 0, NumVeg2FEntries_P2 = 0, NumVeg2mEntries_P2 = 0;

    // The window, or a NullWorldObserver.
    WorldObserver* Observer;
    CellGrid WorldMatrix;
    // The cells kept by the nodata removal, row by row; not owning.
    std::vector<cell*> UsableCells;
    std::unique_ptr<StateDB> StateDataBase;
    int NumRows = 0, NumCols = 0;
    cell* CurrentCell = nullptr;
    ImportExportUtils IOUtils;
    TDemeCollection Demes;

    // Per layer, indexed by vegetation ID 0..10000; -1 (-1.0) = no entry.
    // Read them through the lookups below.
    std::vector<std::vector<int>> Veg2K;
    std::vector<std::vector<float>> Veg2F;
    std::vector<std::vector<std::array<float, 4>>> Veg2m;

    TSettings Settings;
    // From the start of a build until the end of the next successful run.
    bool FreshBuild = true;
    int NumCells = 0;
    int NumUsableCells = 0;
    int NumRemovedCells = 0;

    // Builds the rows x cols grid of new cells and points the program-wide
    // globals at this World (CurrentTime from the required RealBPTime).
    // False, with a log line and no grid, when it cannot be had.
    bool AllocateCells();
    // Deletes every cell, the grid and InitialFMatrix, and empties
    // UsableCells; false when there was no grid.
    bool DesAllocateCells();
    // Deletes the cells whose tested vegetation ID, altitude or roughness
    // is its map's nodata value (the defaults 1.0 and 0.1 of absent maps are
    // tested against NoDataValue), lists the others in UsableCells and shows
    // the three counts in the Outputs viewer. Always true.
    bool RemoveNoDataCells();
    // Numbers the usable cells (demeIndex), gives each a history in a fresh
    // StateDataBase and allocates the series for the required EndTime
    // generations. False, with a log line, when any of it cannot be had.
    bool CreateCellHistories();
    // Sets every cell's eight neighbour links; nothing wraps. Always true.
    bool LinkNeighbours();
    // Coast adaptation: non-coastal cells stop, then resume, receiving
    // migrants.
    bool BeginCoastAdaptation();
    bool EndCoastAdaptation();

    // The per-layer tables for NumLayers layers, every entry "no entry".
    void CreateConversionTables();
    void AllocateConversionTables(int layer);
    // Releases the tables of every layer they were made for.
    void FreeConversionTables();
    void FreeMigrationTable(int layer);
    int conversionTableLayers() const { return static_cast<int>(Veg2K.size()); }

    // Table lookups: an ID outside 0..10000 or a layer without tables is
    // "no entry" (-1, -1.0).
    int vegetationK(int layer, int id) const;
    float vegetationF(int layer, int id) const;
    // The four migration values of an ID.
    std::array<float, 4> vegetationM(int layer, int id) const;

private:
    void init();
};

}  // namespace tarnwick

#endif
