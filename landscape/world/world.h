#ifndef TARNWICK_WORLD_H
#define TARNWICK_WORLD_H

#include <array>
#include <memory>
#include <string>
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
    // Carrying capacity, friction and migration of layer 0, then of layer 1.
    static constexpr int NumConversionLists = 6;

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
    // Clears the marks of the last walk along coasts or rivers (the walk
    // notes each cell it marks): the marks of no cell stay set.
    void ResetLDDSearchMarks();
    void noteLDDSearchMark(cell& c) { lddMarked.push_back(&c); }
    // Coast adaptation: non-coastal cells stop, then resume, receiving
    // migrants.
    bool BeginCoastAdaptation();
    bool EndCoastAdaptation();

    // Building (world_build.cpp), from the settings read for it: sizes the
    // grid from the present-vegetation map, makes the tables, the store and
    // the cells, reads the maps, the table lists and the tables, removes the
    // cells without data, makes the histories and links, marks the coasts
    // (and starts their adaptation), and sets each layer's friction,
    // carrying capacity and coast and river factors. RealBPTime becomes
    // -(GenerationTime x EndTime). False at the first step that fails (a map
    // that cannot be read shows its message box); missing settings, a table
    // list that cannot be read and inconsistent friction settings raise
    // TException. The sources are read by each run, not here.
    bool BuildWorld();
    // The maps the settings name, in their order, into the cells.
    bool ReadInputMaps();
    // Each usable cell's K of the layer from its present vegetation, or its
    // LGM vegetation when there is an LGM map. Always true.
    bool SetInitialK(const int& layer);
    // Reads the generation-indexed lists of tables (Veg2KFile, and when
    // given Veg2FFile and Veg2mFile; the _P2_ ones of a second layer) and
    // makes each setting name its list's first table. Raises TException for
    // a list that cannot be opened or read, of more than 200 entries, or
    // whose generations do not increase. Always true otherwise.
    bool LoadDynamicConversionTables();
    // Reads the tables the settings now name into each layer's Veg2K, and
    // Veg2F and Veg2m when named; every read is tried, true when all read.
    bool LoadConversionTables();
    // After the nodata removal: a carrying-capacity table that lists not
    // every vegetation of the usable cells, or a friction table (FrictionChoice
    // 0 or 2) that lists not every one of them with a capacity above 0, is
    // named with the vegetation values it lacks, in the log and a box, and
    // true is returned.
    bool refuseTablesWithoutValues();

    // Friction, coasts and rivers (world_friction.cpp). Checks the friction
    // settings (TException for an inconsistency), then sets every cell's F
    // of the layer from the vegetation (FrictionChoice 0), the roughness (1)
    // or their mean (2); 0.5 everywhere without any friction setting.
    bool computeInitialFNonStochastic(const int& layer);
    // A land cell is coastal when a neighbour is under water, or missing
    // strictly inside the grid (the map's outer rows and columns are its
    // edge, not sea). Always true.
    bool AssignIsCoastToCells();
    // The Coast... and River...FrictionChangeFactor and CarCapChangeFactor
    // settings, when given, multiply F and K of coastal cells and of river
    // cells off the coast. Always true.
    bool SetKandFValuesForCoast(const int& layer);
    bool SetKandFValuesForRiver(const int& layer);

    // Climate and sea level (world_climate.cpp), for a world with an LGM
    // vegetation map. A cell's capacity and friction lie between their
    // present values (present vegetation) and their glacial ones (LGM
    // vegetation) by r = Vostok value at the time / Vostok value at -66600.
    //
    // Makes the two climate matrices, fills VostokKMatrix with the layer's
    // present capacity (its LGM one where the present vegetation is its
    // map's nodata value) and loads the Vostok series. False, with a log
    // line, when the matrices cannot be had or the series does not load.
    bool AllocateAndLoadAllVostokData(const int& layer);
    // NumRows x NumCols climate matrices in place of those before; false,
    // with a log line, when they cannot be had.
    bool allocateVostokMatrix();
    // Reads the pairs (time, value) of VostokFile into VostokSeries (emptied
    // first; times truncated to whole years), VostokTimes, VostokValues and
    // NumVostokRecords, and shows each pair on the window's chart. False,
    // with a log line naming the problem, when the file cannot be opened,
    // holds no pair or gives 0 at -66600, and with a message box too when a
    // number does not read whole (readWhole) or the last time has no value.
    bool load_VostokTimeData();
    // The climate matrices of a layer at a time (years): K and F from the
    // present and glacial values of each cell's vegetation by r (r = 0 the
    // present, 1 the glacial values; not clamped), a cell without present
    // vegetation taking the glacial ones. The friction follows
    // FrictionChoice: vegetation (0), roughness (1, unchanged by the
    // climate) or their mean (2); 0.5 everywhere without any friction
    // setting. Always true.
    bool GenerateVostok(const int& time, const int& layer);
    // The matrices into every cell's K, and F, of the layer; false, K with a
    // log line, when the matrices do not fit the grid.
    bool ChangeGlobalK(const int& layer);
    bool ChangeGlobalF(const int& layer);
    // Reads the pairs (time, level) of SeaLevelFile into SeaLevelSeries
    // (emptied first). False when the file cannot be opened (quietly),
    // holds no pair (with a log line), or holds a number that does not read
    // whole or a last time without its level (with a log line and a box).
    bool LoadSeaLevelData();
    // Every usable cell is land where the sea level at the time is not above
    // its altitude; the coasts are marked again. Always true.
    bool ApplySeaLevel(const int& time);

    // Population sources of a run (world_sources.cpp): read them, sort them
    // by expansion time (an exchange sort; a source's number is its 1-based
    // place after it), and place those due at a generation: at 0 into their
    // cells (with overflow when AllowSourcePopulationOverflow is 0), later
    // split off the other layer of their cell.
    bool UpdateSources();
    bool SortSourcesByExpansionTime();
    bool CheckSource(int time);
    // A source off the map (x and y swapped, say) or on no cell would be
    // left out with a log line only: before the run the user is asked, once,
    // naming each such source and its line. False when the user declines
    // (the box names why the run stopped).
    bool GoOnWithoutUnplacedSources();

    // A demographic run (world_run.cpp) on the world as the last successful
    // build left it, or as the run before left it: places the sources,
    // stores generation 0 and simulates every generation to EndTime,
    // switching the tables of the lists at their generations and ending the
    // coast adaptation when due, with the window told the progress. The
    // duration in seconds goes into `seconds`. With an LGM map the climate
    // of the start, then every DynamicVegetationChangeTime years the sea
    // level and the climate, set each layer's K and F. False when the
    // sources do not read, a climate step, a table switch or a generation
    // fails; refused (false, with a log line and a message box, nothing
    // touched) when the last build failed or never ran, when the settings
    // read since give another layer count or number of generations, or when
    // a model of two populations meets a world of one. A growth rate
    // outside the model's bound (0 or more without a cap and for two
    // populations, above -1 capped at the capacity), or a model that sends
    // far whose kernel cannot draw, raises TException with its reason,
    // nothing touched. A diffusion model stops (false, with a log line and a
    // message box) at the climate step or table switch that brings a
    // friction it cannot use.
    bool SimulateWorld(float& seconds);
    // Every cell's count of the layer into its history at CurrentGeneration,
    // with its row and column, and (but for the diffusion models) zero
    // emigrants. Always true.
    bool StoreStatesInHistory(const int& layer);
    // Summaries of the last run (world_summaries.cpp), from the histories
    // of the existing cells; arrival times are cell::getArrivalTime's.
    //
    // The latest arrival of the layer, 0 when nobody arrived after
    // generation 0.
    int GetEntireColonizationDate(const int& layer);
    // The earliest arrival in a cell at the grid's edge (an orthogonal
    // neighbour missing), 0 for a source there; NoEdgeColonization when the
    // layer never reached the edge.
    int GetEdgeColonizationDate(const int& layer);
    static constexpr int NoEdgeColonization = 32766;
    // The immigrants from the four sides at EndTime, over the cells.
    float GetMeanMigrants(const int& layer);
    // Of two layers: the individuals that passed from the first to the
    // second in generations 0 .. EndTime - 1, over the cells, leaving out
    // the cell of the second source (of the sorted sources; none with fewer
    // than two).
    float GetMeanInterdemeMigrants();
    // Of two layers: the generations 0 .. EndTime - 1 in which a cell held
    // both, over the cells.
    float GetMeanCohabitationTime();
    // The arrival generations of the places that ArrivalCellFile lists: a
    // count of places on its first line, then per line a name, a layer, a
    // northing, an easting and a number not used. Written to the text of
    // the setting before its first ".col" (or its folder, without one, or
    // with one at its start) followed by "_output.txt": "TIMES OF ARRIVAL",
    // then "name : arrival" a place. False, with a log line, the lines
    // before kept and the reason (naming the place and its line) in `why`
    // when asked for, at a place off the map, in a layer that does not
    // exist or on a removed cell, and for fewer or more place lines than the
    // count; with a message box naming the line and the field too for a
    // count or a place line whose fields do not read whole (readWhole); true
    // otherwise, also when the file cannot be opened (with a log line) or
    // the output cannot be created.
    bool ReadAndWriteArrivalCell(std::string* why = nullptr);
    // Before a run: false, with the reason in a box, when ArrivalCellFile
    // names no file that can be read (missing, a folder, a device).
    bool CheckArrivalCellFile();

    // One generation of every layer under ChosenDemographicModel, then the
    // closing pass that applies every balance and stores the new counts.
    // False, with a log line and a message box, for a model it does not
    // know or a model of two populations on one layer.
    bool IterateCells();

    // The genetic simulation (coalescent/genetic_driver.cpp): for each of
    // NumGeneticSimulations simulations and each chromosome of GeneticFile a
    // gene tree over the stored demography, its mutations, and the files
    // under GeneticsOutput/ beside SampleFile: a project file per
    // simulation, and as the settings and the window's boxes ask, PAUP files
    // and their ".bat" list, the two tree files, the coalescence-time file,
    // node tables, proportion files and the coalescence maps. False, with a
    // log line, when the sources do not suit a genetic simulation (nothing
    // is made); false, with a log line and the same text in a message box,
    // when GeneticFile, SampleFile or a value of the settings cannot be used
    // (nothing is made), the output folder or a project file cannot be made,
    // or a gene tree cannot be finished (the simulation that failed leaves
    // nothing of its own); true otherwise. A missing required setting raises
    // TException. Memory that cannot be had ends the program with status 1,
    // naming on standard error the step and the setting that sized it, after
    // the failed simulation's files are taken back.
    bool SimulateGeneticData();
    // SampleFile up to its first ".sam" (folder included); empty without
    // one.
    my_string GetSampleFileBase();

    // What the last genetic simulation set: its chromosomes and simulations,
    // the output folder (ending in "/") and stem, the data type of the
    // project files, and the values of the linkage block read last.
    int NumChromosomes = 0;
    int NumGeneticSims = 0;
    my_string GeneticsOutputFolder;
    my_string GeneticsOutputStem;
    int GeneticDataType = 0;
    int CurrentNumLoci = 0;
    double MutationRate = 0, RecombinationRate = 0;
    double TransitionProportion = 0, SNPMinFrequency = 0;
    int RangeConstraint = 0;

    // Coalescence summaries (coalescent/coalescence_maps.cpp), into the
    // output folder under the stem: maps of 3 x 3 pixels a cell of the
    // coalescences of all simulations, of the cells of the common ancestors,
    // of the coalescences of one tree (0-based numbers), and the immigrants
    // of a sample cell in every stored generation, which the genetic run
    // writes for the samples the reader placed when ImmigDistrFile is 1
    // (nothing without a cell there). A map that cannot be saved gets a log
    // line. The names they write under come from the functions beside them,
    // the immigrants' "" without a cell.
    void DrawTotNumCoal();
    void DrawMRCADensity2();
    void DrawNumCoalPerSimulation(const int& simulation, const int& chromosome);
    void WriteImmigrants(const int& row, const int& col, const int& layer);
    // "_TotNumCoal.bmp", "_TotMRCADensity.bmp", "_NumCoal_sim<s>_chrom<c>.bmp",
    // "_Immigrants_<cell>_P<layer + 1>.nm".
    std::string totNumCoalMapName() const;
    std::string mrcaDensityMapName() const;
    std::string numCoalMapName(int simulation, int chromosome) const;
    std::string immigrantsFileName(int row, int col, int layer) const;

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
    // The four migration values of an ID (here, as the m-map updates ask
    // for it at every cell).
    std::array<float, 4> vegetationM(int layer, int id) const {
        if (layer >= 0 && layer < static_cast<int>(Veg2m.size()) && id >= 0 &&
            id < static_cast<int>(Veg2m[layer].size()))
            return Veg2m[layer][id];
        return {-1.0f, -1.0f, -1.0f, -1.0f};
    }

    // A diffusion model (77, 78) on a built world where a cell with a
    // capacity has a friction that is not a finite number of 0 or more (a
    // vegetation type the friction table does not list has -1), or whose
    // cell size and largest friction make its explicit scheme send more than
    // a cell holds, now or with any friction table its lists bring in later:
    // the box says so and true is returned. A run checks the frictions of
    // its climate steps and table switches itself.
    bool refuseUnstableDiffusion();
    // A model that shares migrants by friction weights (every model but
    // diffusion) where a cell with a capacity has a friction that is not
    // strictly between 0 and 1, or that takes its rates from the m-map's
    // tables without mMapFile, without the layer's table, or where a cell
    // with a capacity has an m-map value the table gives no rates: logs and
    // shows "The demographic model <m> <when>: <problem>" and gives true. A
    // run asks at its start and at every climate step or table switch.
    bool refuseUnusableMigration(const std::string& when);

private:
    enum class TableKind { K, F, M };
    // One generation-indexed list of tables, in the World's members.
    struct ConversionList {
        const char* setting;
        TableKind kind;
        int layer;
        std::array<int, MaxListEntries>& generations;
        std::array<my_string, MaxListEntries>& files;
        int& count;
    };
    // 0 .. 5: K, F, m of layer 0, then of layer 1.
    ConversionList conversionList(int k);
    void readConversionList(int k);
    // The table the layer's setting of that kind names, into its table.
    bool readConversionTable(TableKind kind, int layer);
    // The lists' entries due at the start of this generation, in list order.
    bool switchConversionTables(std::array<int, NumConversionLists>& position);

    bool applyKandFFactors(const int& layer, const char* frictionKey, const char* capacityKey, bool coast);
    // The climate of CurrentTime for every layer: at the start of a run, or
    // at a climate step (sea level first).
    bool applyClimate(bool atStart);

    // Whether the world may be simulated as it is; logs and shows why not.
    bool readyToRun();
    // A diffusion model that cannot use the frictions: logs and shows "The
    // diffusion model <m> <when>: <problem>" and gives true; false for no
    // problem. The second checks the frictions the cells hold now.
    bool refuseDiffusion(const std::string& when, const std::string& problem);
    bool refuseDiffusionNow(const std::string& when);
    // The update of every usable cell of a layer (those that need none
    // record zero emigrants), with the closing of each cell (a Closing or
    // a ClosingOfLayers) two rows behind when `closing` is given.
    struct Closing;
    struct ClosingOfLayers;
    enum class UpdateWhen { LayerPopulated, EitherLayerPopulated, Always };
    // A cell that needs no update records zero emigrants of its layer (one
    // empty in both layers, where either count decides, is so in every
    // layer's pass, and an update that leaves both empty sends nobody).
    // `farAhead` fetches the cells two rows ahead early, for the updates
    // that send far.
    template <class Update, class Close>
    void updateCells(int layer, UpdateWhen when, Update update, const Close* closing, bool farAhead = false);
    // A model of two populations on a world of one: logs the refusal, as
    // `operation`, and shows it.
    bool refuseOnOneLayer(int model, const char* operation);

    void init();

    // The cells the last walk marked.
    std::vector<cell*> lddMarked;

    // What the last build made: whether it succeeded, with how many layers
    // and generations.
    bool lastBuildSucceeded = false;
    int builtLayers = 0;
    int builtEndTime = 0;
};

// CurrentTime advances by the required GenerationTime.
void UpdateCurrentTime();

}  // namespace tarnwick

#endif
