#include "world/import_export_utils.h"

#include <fstream>

#include "world/cell.h"
#include "world/exception.h"
#include "world/log_file.h"
#include "world/tokeniser.h"

namespace tarnwick {

// How one reader reacts when its file cannot be opened or its values do not
// read: a raised exception, a log line, or (no text) a quiet false.
struct ImportExportUtils::MapRules {
    const char* setting;
    const char* raised;       // exception text, when the reader raises
    const char* cannotOpen;   // log line, when the reader logs it
    const char* cannotRead;   // log line, when the reader logs it
};

ImportExportUtils::ImportExportUtils(WorldObserver* observer) : observer(observer) {}

template <class Value, class Store>
bool ImportExportUtils::readMap(CellGrid& grid, TSettings& settings, const MapRules& rules, int& mapNoData,
                                Store store) {
    std::ifstream in(settings.getParameter(rules.setting, true).c_str(), std::ios::binary);
    if (!in) {
        if (rules.raised) throw TException(rules.raised, _FATAL_ERROR);
        if (rules.cannotOpen) logFile << rules.cannotOpen << std::endl;
        return false;
    }
    if (!settings.gridHeader.readGridHeader(in, false)) {
        if (observer)
            observer->messageBox(
                "A problem occurs with the reading of the input maps, please see tarnwick.log for more details",
                "ERROR: reading input maps");
        return false;
    }
    mapNoData = NoDataValue;
    const TGridHeader& header = settings.gridHeader;
    for (int r = 0; r < header.nrows; ++r)
        for (int c = 0; c < header.ncols; ++c) {
            Value value;
            if (!readNumber(in, value)) {
                if (rules.raised) throw TException(rules.raised, _FATAL_ERROR);
                logFile << rules.cannotRead << std::endl;
                return false;
            }
            if (cell* here = grid.at(r, c)) store(*here, value);
        }
    return true;
}

bool ImportExportUtils::readAltitudeTopo(CellGrid& grid, TSettings& settings) {
    static const MapRules rules{"AltitudeTopoFile", "Cannot read the altitude topo file", nullptr, nullptr};
    return readMap<float>(grid, settings, rules, noData.altitude, [](cell& c, float v) { c.altitude = v; });
}

bool ImportExportUtils::readRoughnessTopo(CellGrid& grid, TSettings& settings) {
    static const MapRules rules{"RoughnessTopoFile", "Cannot read the RoughnessTopoFile", nullptr, nullptr};
    return readMap<float>(grid, settings, rules, noData.roughness, [](cell& c, float v) { c.roughness = v; });
}

bool ImportExportUtils::readPresentVegetation(CellGrid& grid, TSettings& settings) {
    static const MapRules rules{
        "PresVegetationFile", nullptr, nullptr,
        " ERROR: {ImportExportUtils::readPresentVegetation(...)} [unable to read Present Vegetation file"};
    return readMap<int>(grid, settings, rules, noData.presentVegetation,
                        [](cell& c, int v) { c.presentVegetation = v; });
}

bool ImportExportUtils::readLGMVegetation(CellGrid& grid, TSettings& settings) {
    static const MapRules rules{"LGMVegetationFile", nullptr,
                                "ImportExportUtils::readLGMVegetation() : Cannot read the LGMveg file",
                                " ERROR: {ImportExportUtils::readLGMVegetation(...)} [unable to read LGM vegetation file"};
    return readMap<int>(grid, settings, rules, noData.lgmVegetation, [](cell& c, int v) { c.lgmVegetation = v; });
}

bool ImportExportUtils::readHydro(CellGrid& grid, TSettings& settings) {
    static const MapRules rules{"HydroFile", nullptr, "ImportExportUtils::readHydro() : Cannot read the Hydro file",
                                " ERROR: {ImportExportUtils::readHydro(...)} [unable to read Hydro file]"};
    return readMap<int>(grid, settings, rules, noData.hydro, [this](cell& c, int v) {
        if (v != noData.hydro) c.hydro = 1;
    });
}

bool ImportExportUtils::readMMap(CellGrid& grid, TSettings& settings) {
    static const MapRules rules{"mMapFile", "Cannot read the m_MapFile", nullptr, nullptr};
    return readMap<int>(grid, settings, rules, noData.mMap, [](cell& c, int v) { c.mMapId = v; });
}

template <class ValueOf>
void ImportExportUtils::writeRaster(CellGrid& grid, TSettings& settings, const char* kind, int generation,
                                    int layer, ValueOf value) {
    std::string name = std::string("ascii/") + kind;
    if (NumLayers > 1) name += "_P" + std::to_string(layer + 1);
    name += "_g" + std::to_string(generation) + ".asc";
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    if (!out) return;
    const TGridHeader& header = settings.gridHeader;
    out << "ncols " << header.ncols << "\n"
        << "nrows " << header.nrows << "\n"
        << "xllcorner " << header.xllcorner << "\n"
        << "yllcorner " << header.yllcorner << "\n"
        << "cellsize " << header.cellsize << "\n"
        << "nodata_value " << NoDataValue << "\n";
    for (int r = 0; r < header.nrows; ++r) {
        for (int c = 0; c < header.ncols; ++c) {
            const cell* here = grid.at(r, c);
            out << (here ? value(*here) : NoDataValue) << ' ';
        }
        out << '\n';
    }
}

bool ImportExportUtils::writeDensityASCII(CellGrid& grid, TSettings& settings, int generation, const int& layer) {
    writeRaster(grid, settings, "density", generation, layer,
                [&](const cell& c) { return c.getDensity(generation, layer); });
    return true;
}

bool ImportExportUtils::writeMigrationASCII(CellGrid& grid, TSettings& settings, int generation, const int& layer) {
    writeRaster(grid, settings, "migration", generation, layer,
                [&](const cell& c) { return c.getTotalImmigrants(generation, layer); });
    return true;
}

bool ImportExportUtils::writeOccupationASCII(CellGrid& grid, TSettings& settings, int generation,
                                             const int& layer) {
    writeRaster(grid, settings, "occupation", generation, layer,
                [&](const cell& c) { return c.getDensity(generation, layer) > 0 ? 1 : 0; });
    return true;
}

}  // namespace tarnwick
