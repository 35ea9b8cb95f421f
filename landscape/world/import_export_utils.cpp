#include "world/import_export_utils.h"

#include <climits>
#include <fstream>
#include <map>
#include <string>

#include "world/cell.h"
#include "world/state_db.h"
#include "world/exception.h"
#include "world/log_file.h"
#include "world/number_reader.h"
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
    const std::string name = settings.getParameter(rules.setting, true).c_str();
    std::ifstream in(name, std::ios::binary);
    if (!in || regularFileSize(name) < 0) {
        if (rules.raised)
            throw TException((std::string(rules.raised) + " '" + name + "'").c_str(), _FATAL_ERROR);
        if (rules.cannotOpen) logFile << rules.cannotOpen << std::endl;
        if (observer)
            observer->messageBox(("The map '" + name + "' of " + rules.setting + " cannot be opened").c_str(),
                                 "ERROR: reading input maps");
        return false;
    }
    UnreadField unread;
    if (!settings.gridHeader.readGridHeader(in, false, &unread)) {
        const std::string map = "map '" + name + "' of " + rules.setting;
        if (observer)
            observer->messageBox((unread.reason.empty() ? "The header of the " + map +
                                                              " does not read, or its grid differs from the first "
                                                              "map's (see the log " +
                                                              LogFileName + ")"
                                                        : lineOf(unread.line, map) + ": " + unread.reason)
                                     .c_str(),
                                 "ERROR: reading input maps");
        return false;
    }
    mapNoData = NoDataValue;
    const TGridHeader& header = settings.gridHeader;
    // The values follow the six header lines; their line ends do not matter.
    FieldReader fields(in, 7);
    std::string text;
    for (int r = 0; r < header.nrows; ++r)
        for (int c = 0; c < header.ncols; ++c) {
            Value value;
            const bool there = fields.next(text);
            if (!there || !readWhole(text, value)) {
                const std::string map = "map '" + name + "' of " + rules.setting;
                const std::string which = std::to_string(static_cast<long long>(r) * header.ncols + c + 1) +
                                          " (row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ")";
                const std::string reason =
                    there ? lineOf(fields.line(), map) + ": " + fieldRefusal("value " + which, text, wholeRule(value))
                          : "The " + map + " ends before its value " + which + " of the " +
                                std::to_string(header.ncols) + " x " + std::to_string(header.nrows) +
                                " its header announces";
                if (rules.raised) throw TException((std::string(rules.raised) + ": " + reason).c_str(), _FATAL_ERROR);
                logFile << rules.cannotRead << std::endl;
                if (observer) observer->messageBox(reason.c_str(), "ERROR: reading input maps");
                return false;
            }
            if (cell* here = grid.at(r, c)) store(*here, value);
        }
    // A value beyond the grid means a header that does not describe the map
    // (a wrong ncols shifts every row).
    if (fields.next(text)) {
        const std::string reason = lineOf(fields.line(), "map '" + name + "' of " + rules.setting) + ": its value '" +
                                   text + "' lies beyond the " + std::to_string(header.ncols) + " x " +
                                   std::to_string(header.nrows) + " values its header announces";
        if (rules.raised) throw TException((std::string(rules.raised) + ": " + reason).c_str(), _FATAL_ERROR);
        logFile << rules.cannotRead << std::endl;
        if (observer) observer->messageBox(reason.c_str(), "ERROR: reading input maps");
        return false;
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

namespace {

constexpr int MaxTableId = 10000;

// The messages of one table reader.
struct TableMessages {
    const char* cannotOpen;
    const char* idAbove;  // followed by 10000
    const char* idBelow;
    const char* problems;
};

const TableMessages KMessages{
    "ImportExportUtils::readConversionTable_for_K() : Cannot read the conversion Table for K",
    "ImportExportUtils::readConversionTable_for_K() : ERROR: one of the vegetation ID is greater than ",
    "ImportExportUtils::readConversionTable_for_K() : ERROR: one of the vegetation ID is less than 0",
    "ImportExportUtils::readConversionTable_for_K() : Problems with adding K values in vector"};
const TableMessages FMessages{
    "ImportExportUtils::readConversionTable_for_F() : Cannot read one of the conversion Tables",
    "ImportExportUtils::readConversionTable_for_F() : WARNING: one of the vegetation ID is greater than ",
    "ImportExportUtils::readConversionTable_for_F() : WARNING: one of the vegetation ID is less than 0",
    "ImportExportUtils::readConversionTable_for_F() : Problems with adding F values in vector"};
const TableMessages MMessages{
    "ImportExportUtils::readConversionTable_for_m() : Cannot read one of the conversion Tables",
    "ImportExportUtils::readConversionTable_for_m() : WARNING: one of the vegetation ID is greater than ",
    "ImportExportUtils::readConversionTable_for_m() : WARNING: one of the vegetation ID is less than 0",
    "ImportExportUtils::readConversionTable_for_m() : Problems with adding m values in vector"};

// An ID the table has no entry for gets its line; true when it has one.
bool inTable(int id, std::size_t tableSize, const TableMessages& messages) {
    if (id >= 0 && id <= MaxTableId && static_cast<std::size_t>(id) < tableSize) return true;
    if (id < 0)
        logFile << messages.idBelow << std::endl;
    else
        logFile << messages.idAbove << MaxTableId << std::endl;
    return false;
}

// A table that cannot be used: its reason in a box.
void refuseTable(WorldObserver* observer, const std::string& text) {
    if (observer) observer->messageBox(text.c_str(), "ERROR: conversion table");
}

// The fields of the next line of a table that holds any (reading skips
// white space, line ends included, before an ID); false at the end.
bool nextTableLine(std::istream& in, std::vector<std::string>& fields, int& lineNumber) {
    std::string text;
    if (!nextFilledLine(in, text, lineNumber, my_string::max_length)) return false;
    fields = fieldsOf(text);
    return true;
}

// A table file opened for reading; false, with its log line and box, when
// it cannot be.
bool openTable(WorldObserver* observer, std::ifstream& in, const std::string& name, const TableMessages& messages) {
    in.open(name, std::ios::binary);
    if (in && regularFileSize(name) >= 0) return true;
    logFile << messages.cannotOpen << std::endl;
    refuseTable(observer, "The conversion table '" + name + "' cannot be opened");
    return false;
}

// A table line that cannot be used: the reader's line in the log and the
// reason, naming the file and the line, in a box.
bool refuseTableLine(WorldObserver* observer, const TableMessages& messages, const std::string& name, int line,
                     const std::string& reason) {
    logFile << messages.problems << std::endl;
    refuseTable(observer, lineOf(line, "conversion table '" + name + "'") + ": " + reason);
    return false;
}

// What a table line gives.
enum class TableLine {
    Stored,   // its value(s) in the table
    Skipped,  // an ID outside the table, with its warning
    Ends,     // the line that ends the table, nothing of it stored
    Fails,    // a failure already logged: the table is not read
};

// Opens the table and hands each line that holds anything, its ID read
// whole, to take(id, fields, why), which sets `why` to refuse the line. The
// line that ends the table must be its last (blank lines and lines that
// begin with # aside), and the table must store a value: a line after the
// end, or a table that changes nothing, would be a slip passed over unseen.
// `ending` says what an ending line is, `need` (may be "") what a line needs
// not to end the table. False when the file cannot be opened or a line or
// the table is refused, a line taken whose ID an earlier one gave included.
template <class Take>
bool readTableLines(WorldObserver* observer, const std::string& name, const TableMessages& messages,
                    const std::string& ending, const std::string& need, Take take) {
    std::ifstream in;
    if (!openTable(observer, in, name, messages)) return false;
    std::vector<std::string> fields;
    int line = 0;
    // The line of each ID listed: an ID given twice is a slip whose second
    // value would pass unseen.
    std::map<int, int> lineOfId;
    int stored = 0, skipped = 0, endingLine = 0;
    while (nextTableLine(in, fields, line)) {
        int id = 0;
        std::string why = readField(fields[0], id, "vegetation ID");
        const TableLine given = why.empty() ? take(id, fields, why) : TableLine::Fails;
        if (given == TableLine::Stored) {
            const auto [at, added] = lineOfId.emplace(id, line);
            if (!added)
                why = "its vegetation ID " + std::to_string(id) + " is given on line " + std::to_string(at->second) +
                      " already";
        }
        if (!why.empty()) return refuseTableLine(observer, messages, name, line, why);
        if (given == TableLine::Fails) return false;
        stored += given == TableLine::Stored;
        skipped += given == TableLine::Skipped;
        if (given == TableLine::Ends) {
            endingLine = line;
            break;
        }
    }
    if (endingLine > 0)
        while (nextTableLine(in, fields, line))
            if (fields[0][0] != '#')
                return refuseTableLine(observer, messages, name, endingLine,
                                       ending + ", which ends the table, yet line " + std::to_string(line) +
                                           " follows it" + need);
    if (in.bad()) {
        logFile << messages.problems << std::endl;
        return false;
    }
    if (stored > 0) return true;
    if (endingLine > 0)
        return refuseTableLine(observer, messages, name, endingLine,
                               ending + ", which ends the table before it stores any value" + need);
    logFile << messages.problems << std::endl;
    refuseTable(observer, "The conversion table '" + name + "' " +
                              (skipped > 0 ? "stores no value: every ID it lists lies outside 0 to " +
                                                 std::to_string(MaxTableId)
                                           : "is empty: it gives no value to any ID"));
    return false;
}

// The friction and migration readers: `Values` numbers after the ID, then a
// description; a line that ends before its description ends the table (its
// numbers unstored). Out-of-table IDs are skipped with their warning. With
// `rates`, every value stored is a share of the cell's individuals, within
// [0, 1].
template <int Values, class Store>
bool readValueTable(WorldObserver* observer, const my_string& fileName, const TableMessages& messages,
                    std::size_t tableSize, const std::array<const char*, Values>& valueNames, bool rates,
                    const char* lineKind, Store store) {
    const std::string need = std::string(" (a ") + lineKind + " line needs a description after its numbers)";
    return readTableLines(observer, fileName.c_str(), messages, "it ends after its numbers", need,
                          [&](int id, const std::vector<std::string>& fields, std::string& why) {
                              std::array<float, Values> values{};
                              for (int v = 0; why.empty() && v < Values && v + 1 < static_cast<int>(fields.size());
                                   ++v)
                                  why = readField(fields[v + 1], values[v], valueNames[v]);
                              if (!why.empty()) return TableLine::Fails;
                              if (static_cast<int>(fields.size()) <= Values + 1) return TableLine::Ends;
                              for (int v = 0; rates && v < Values; ++v)
                                  if (!(values[v] >= 0 && values[v] <= 1)) {
                                      why = fieldRefusal(valueNames[v], fields[v + 1], "within [0, 1]");
                                      return TableLine::Fails;
                                  }
                              if (!inTable(id, tableSize, messages)) return TableLine::Skipped;
                              store(id, values);
                              return TableLine::Stored;
                          });
}

}  // namespace

bool ImportExportUtils::readConversionTable_for_K(const my_string& fileName, std::vector<int>& table) {
    return readTableLines(
        observer, fileName.c_str(), KMessages, "it holds only its ID", "",
        [&](int id, const std::vector<std::string>& fields, std::string& why) {
            // A line holding only its ID ends the table.
            if (fields.size() < 2) return TableLine::Ends;
            if (!inTable(id, table.size(), KMessages)) {
                logFile << KMessages.problems << std::endl;
                return TableLine::Fails;
            }
            // A capacity is a count of individuals: neither negative nor
            // beyond what a cell's count can hold.
            int capacity = 0;
            why = readField(fields[1], capacity, "carrying capacity");
            if (why.empty() && (capacity < 0 || capacity == INT_MAX))
                why = fieldRefusal("carrying capacity", fields[1], "a count between 0 and 2147483646");
            if (!why.empty()) return TableLine::Fails;
            table[id] = capacity;
            return TableLine::Stored;
        });
}

bool ImportExportUtils::readConversionTable_for_F(const my_string& fileName, std::vector<float>& table) {
    return readValueTable<1>(observer, fileName, FMessages, table.size(), {"friction"}, false, "friction",
                             [&](int id, const std::array<float, 1>& v) { table[id] = v[0]; });
}

bool ImportExportUtils::readConversionTable_for_m(const my_string& fileName,
                                                  std::vector<std::array<float, 4>>& table) {
    return readValueTable<4>(observer, fileName, MMessages, table.size(),
                             {"migration rate towards the north", "migration rate towards the east",
                              "migration rate towards the south", "migration rate towards the west"},
                             true, "migration", [&](int id, const std::array<float, 4>& v) { table[id] = v; });
}

bool ImportExportUtils::loadPopulationSources(TSettings& settings) {
    const my_string file = settings.getParameter("PopDensityFile", true);
    const int read = PopVector.readPopVector(file, settings);
    settings.numberOfSources = PopVector.numSources;
    if (read <= 0 && observer && !PopVector.refusal.empty())
        observer->messageBox(PopVector.refusal.c_str(), "ERROR: population sources");
    return read > 0;
}

cell* ImportExportUtils::nextSourceCell(CellGrid& grid, const TGridHeader& header) {
    if (PopVector.nextSource < 0 || PopVector.nextSource >= PopVector.numSources) return nullptr;
    const PopulationSource& s = PopVector[PopVector.nextSource++];
    if (!header.contains(s.longitude, s.latitude)) {
        logFile << " ERROR: {ImportExportUtils::readGeoPopDensity(...)} [the population '" << s.name
                << "' is out of World coordinates!]" << std::endl;
        return nullptr;
    }
    int row, col;
    header.placeOf(s.longitude, s.latitude, row, col);
    cell* here = grid.at(row, col);
    if (here == nullptr)
        logFile << "ERROR: {ImportExportUtils::readGeoPopDensity(...)} [the population '" << s.name
                << "' is on water!]" << std::endl;
    return here;
}

bool ImportExportUtils::placePopulationSources(CellGrid& grid, TSettings& settings, bool overflow) {
    cell* here = nextSourceCell(grid, settings.gridHeader);
    if (here == nullptr) return false;
    const int number = PopVector.nextSource;
    PopulationSource& s = PopVector[number - 1];
    if (s.layer < 0 || s.layer >= here->numLayers()) return false;
    here->sourceNumber[s.layer] = number;
    s.cellDemeIndex = here->demeIndex;
    if (overflow) {
        here->placeSourceWithOverflow(s.initialSize, number, s.layer);
        here->overflowSource = 0;
    } else {
        here->states[s.layer]._N_POP = s.initialSize;
    }
    return true;
}

bool ImportExportUtils::generateSourceFromOtherLayer(CellGrid& grid, TSettings& settings) {
    cell* here = nextSourceCell(grid, settings.gridHeader);
    if (here == nullptr) return false;
    PopulationSource& s = PopVector[PopVector.nextSource - 1];
    const int layer = s.layer, other = 1 - s.layer;
    if (here->numLayers() < 2 || layer < 0 || layer > 1) return false;
    const int t = s.expansionTime;
    const int before = here->states[other]._N_POP;
    const int current = here->states[layer]._N_POP;
    s.cellDemeIndex = here->demeIndex;
    const int moved = s.initialSize < before ? s.initialSize : before;
    if (moved >= 1)
        logFile << "New source " << s.name << " is generated from " << moved << " individuals from layer " << other
                << " at time " << t << " (Ancestral density before: " << before;
    else
        logFile << "New source " << s.name << " can't be generated because the number of individuals from layer "
                << other << " is equal to " << moved << " at time " << t << " (Ancestral density before: " << before;
    here->states[layer]._N_POP = current + moved;
    here->states[other]._N_POP = before - moved;
    if (StateOfDemes* history = here->history) {
        const int grown = here->states[layer]._N_POP;
        if (!history->layers[layer].individuals.keeps(grown))
            refuseShortCount(*here, layer, "hold " + std::to_string(grown) + " individuals with the new source " +
                                               std::string(s.name.c_str()));
        history->layers[layer].individuals.set(grown, t);
        history->set_migrBetweenDemes(other, layer, moved, t);
        history->layers[other].individuals.set(here->states[other]._N_POP, t);
    }
    logFile << ", after: " << here->states[other]._N_POP << " )" << std::endl;
    return true;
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
