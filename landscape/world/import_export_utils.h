#ifndef TARNWICK_IMPORT_EXPORT_UTILS_H
#define TARNWICK_IMPORT_EXPORT_UTILS_H

#include "world/cell_grid.h"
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

    WorldObserver* observer;
};

}  // namespace tarnwick

#endif
