#ifndef TARNWICK_IMPORT_EXPORT_UTILS_H
#define TARNWICK_IMPORT_EXPORT_UTILS_H

#include <array>
#include <vector>

#include "world/cell_grid.h"
#include "world/population_source.h"
#include "world/settings.h"
#include "world/world_observer.h"

namespace tarnwick {

// The nodata value each input map declared, for testing that map's values.
struct MapNoDataValues {
    int altitude = -9999;
    int roughness = -9999;
    int presentVegetation = -9999;
    int lgmVegetation = -9999;
    int hydro = -9999;
    int mMap = -9999;
};

// Readers of the ASCII-grid input maps into the cells, and writers of the
// demographic rasters under "ascii/".
class ImportExportUtils {
public:
    // Message boxes go to the observer (none shown without one).
    explicit ImportExportUtils(WorldObserver* observer = nullptr);

    MapNoDataValues noData;
    // The population sources of the current run.
    PopulationVector PopVector;

    // Each reads the map its setting names into every cell of the grid,
    // after a header that must agree with the first map's (a differing or
    // unreadable header shows a message box and gives false). A file that
    // cannot be opened, or a value missing or unreadable, raises TException
    // (altitude, roughness, m-map) or gives false (present vegetation
    // quietly when it cannot be opened; LGM vegetation and hydrology with a
    // log line). The map's nodata value is kept in noData.
    bool readAltitudeTopo(CellGrid& grid, TSettings& settings);
    bool readRoughnessTopo(CellGrid& grid, TSettings& settings);
    bool readPresentVegetation(CellGrid& grid, TSettings& settings);
    bool readLGMVegetation(CellGrid& grid, TSettings& settings);
    // hydro = 1 where the value differs from the map's nodata value.
    bool readHydro(CellGrid& grid, TSettings& settings);
    bool readMMap(CellGrid& grid, TSettings& settings);

    // Conversion tables, one entry a line: the ID (0 .. 10000), then the
    // value(s); the first line not of that form ends the table and the IDs it
    // does not list keep their entries. A carrying-capacity line needs
    // nothing after its value and stores its integer part; a friction line
    // (one value) and a migration line (four: north, east, south, west) need
    // a description after their values; the migration rates lie within
    // [0, 1]. An ID outside 0 .. 10000 fails a carrying-capacity table and
    // is skipped with a warning elsewhere. False, with a log line (and a box
    // naming the line and the field), when the file cannot be opened or
    // read, or a line is refused.
    bool readConversionTable_for_K(const my_string& fileName, std::vector<int>& table);
    bool readConversionTable_for_F(const my_string& fileName, std::vector<float>& table);
    bool readConversionTable_for_m(const my_string& fileName, std::vector<std::array<float, 4>>& table);

    // Reads the sources of the file PopDensityFile names (required) and sets
    // the settings' numberOfSources to their count; true when there is at
    // least one and every one passed its checks.
    bool loadPopulationSources(TSettings& settings);
    // The source at nextSource (which advances, placed or not) into its
    // cell's layer: with overflow by placeSourceWithOverflow, else replacing
    // the cell's count. Numbers the cell's source and the source's cell.
    // False, with a log line, for a place outside the grid or without a
    // cell. A place on the grid's east or north edge lies in the last column
    // or the first row.
    bool placePopulationSources(CellGrid& grid, TSettings& settings, bool overflow);
    // The source at nextSource takes up to its initial size from the other
    // layer of its cell at the end of generation expansionTime, and both
    // layers' counts and the move are stored at that generation, with a log
    // line. False as above.
    bool generateSourceFromOtherLayer(CellGrid& grid, TSettings& settings);

    // "ascii/density_g<generation>.asc", or with two layers
    // "ascii/density_P<layer + 1>_g<generation>.asc": the six header lines,
    // then a line per row, each value followed by a blank; NoDataValue where
    // no cell is. A file that cannot be created is not reported. Always true.
    bool writeDensityASCII(CellGrid& grid, TSettings& settings, int generation, const int& layer);
    // Stored immigrants from all four sides ("ascii/migration_...").
    bool writeMigrationASCII(CellGrid& grid, TSettings& settings, int generation, const int& layer);
    // 1 where the stored count is above 0, else 0 ("ascii/occupation_...").
    bool writeOccupationASCII(CellGrid& grid, TSettings& settings, int generation, const int& layer);

private:
    struct MapRules;
    template <class Value, class Store>
    bool readMap(CellGrid& grid, TSettings& settings, const MapRules& rules, int& mapNoData, Store store);
    template <class ValueOf>
    void writeRaster(CellGrid& grid, TSettings& settings, const char* kind, int generation, int layer,
                     ValueOf value);

    // The cell of the source at nextSource, which advances; null, with a
    // log line, outside the grid or without a cell.
    cell* nextSourceCell(CellGrid& grid, const TGridHeader& header);

    WorldObserver* observer;
};

}  // namespace tarnwick

#endif
