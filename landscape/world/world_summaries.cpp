#include <fstream>
#include <string>
#include <vector>

#include "world/cell.h"
#include "world/log_file.h"
#include "world/number_reader.h"
#include "world/state_db.h"
#include "world/tokeniser.h"
#include "world/world.h"

namespace tarnwick {

namespace {

// A mean over the cells; a world without cells has none.
float perCell(long long total, std::size_t cells) {
    return cells == 0 ? 0.0f : static_cast<float>(static_cast<double>(total) / static_cast<double>(cells));
}

}  // namespace

int World::GetEntireColonizationDate(const int& layer) {
    int latest = 0;
    for (const cell* c : UsableCells) {
        const int t = c->getArrivalTime(layer);
        if (t > latest) latest = t;
    }
    return latest;
}

int World::GetEdgeColonizationDate(const int& layer) {
    int earliest = NoEdgeColonization;
    // A source on the edge stands there from generation 0.
    for (const cell* c : UsableCells) {
        if (!c->isBorderCell()) continue;
        const int t = c->getArrivalTime(layer);
        if (t >= 0 && t < earliest) earliest = t;
    }
    return earliest;
}

float World::GetMeanMigrants(const int& layer) {
    const int end = Settings.getintParameter("EndTime", true);
    long long total = 0;
    for (const cell* c : UsableCells)
        total += static_cast<long long>(c->getImmigrantsFromEast(end, layer)) + c->getImmigrantsFromWest(end, layer) +
                 c->getImmigrantsFromNorth(end, layer) + c->getImmigrantsFromSouth(end, layer);
    return perCell(total, UsableCells.size());
}

float World::GetMeanInterdemeMigrants() {
    const int end = Settings.getintParameter("EndTime", true);
    const PopulationVector& sources = IOUtils.PopVector;
    const int left = sources.numSources >= 2 ? sources.Pop_vector[1].cellDemeIndex : -1;
    long long total = 0;
    for (const cell* c : UsableCells) {
        if ((left >= 0 && c->demeIndex == left) || c->history == nullptr) continue;
        for (int g = 0; g < end; ++g) total += c->history->get_migrBetweenDemes(0, 1, g);
    }
    return perCell(total, UsableCells.size());
}

float World::GetMeanCohabitationTime() {
    const int end = Settings.getintParameter("EndTime", true);
    long long together = 0;
    for (const cell* c : UsableCells)
        for (int g = 0; g < end; ++g)
            if (c->getDensity(g, 0) > 0 && c->getDensity(g, 1) > 0) ++together;
    return perCell(together, UsableCells.size());
}

namespace {

// The output of an arrival-cell file: its name before ".col", or the
// folder of the name when ".col" is missing or starts it.
std::string arrivalOutputName(const std::string& name) {
    const std::size_t at = name.find(".col");
    std::string stem;
    if (at != std::string::npos && at > 0) {
        stem = name.substr(0, at);
    } else {
        const std::size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) stem = name.substr(0, slash + 1);
    }
    return stem + "_output.txt";
}

// One place of an arrival-cell file.
struct Place {
    std::string name;
    int layer;
    double y, x;
};

// The five fields of a place line: "" when they read, else why not.
std::string readPlace(const std::string& line, Place& p) {
    const std::vector<std::string> fields = fieldsOf(line);
    const auto field = [&](std::size_t k) { return k < fields.size() ? fields[k] : std::string(); };
    p.name = field(0);
    if (p.name.empty()) return "its name is missing";
    int ignored = 0;
    std::string why = readField(field(1), p.layer, "layer");
    if (why.empty()) why = readField(field(2), p.y, "northing");
    if (why.empty()) why = readField(field(3), p.x, "easting");
    if (why.empty()) why = readField(field(4), ignored, "fifth number");
    return why;
}

}  // namespace

bool World::ReadAndWriteArrivalCell() {
    const std::string file = Settings.getParameter("ArrivalCellFile", true).c_str();
    Settings.getintParameter("EndTime", true);
    std::ofstream out(arrivalOutputName(file), std::ios::binary | std::ios::trunc);
    out << "TIMES OF ARRIVAL\n";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        logFile << "\nthe .col file has not been read\n";
        return true;
    }
    // A line that does not read: in the log and in a box, naming the file
    // and the line.
    const auto refuse = [&](int line, const std::string& reason) {
        const std::string text = lineOf(line, "arrival-cell file '" + file + "'") + ": " + reason;
        logFile << " ERROR: {World::ReadAndWriteArrivalCell()} [" << text << "]" << std::endl;
        Observer->messageBox(text.c_str(), "ERROR: arrival-cell file");
        return false;
    };
    const std::vector<std::string> first = fieldsOf(readPiece(in, Separators::Line, my_string::max_length));
    int count = 0;
    if (const std::string why = readField(first.empty() ? std::string() : first[0], count, "number of places");
        !why.empty())
        return refuse(1, why);
    if (count < 0) return refuse(1, fieldRefusal("number of places", first[0], "0 or more"));
    const TGridHeader& header = Settings.gridHeader;
    for (int k = 0; k < count; ++k) {
        if (in.peek() == std::char_traits<char>::eof()) {
            logFile << " ERROR: {World::ReadAndWriteArrivalCell()} [the file '" << file << "' announces " << count
                    << " places but holds " << k << "]" << std::endl;
            return false;
        }
        Place p;
        if (const std::string why = readPlace(readPiece(in, Separators::Line, my_string::max_length), p);
            !why.empty())
            return refuse(k + 2, why + " (a place line holds a name, a layer, a northing, an easting and a number)");
        if (!header.contains(p.x, p.y)) {
            logFile << " ERROR: {TDemeCollection::ReadAndWriteArrivalCell()} [the cell '" << p.name
                    << "' is out of World coordinates!]" << std::endl;
            continue;
        }
        if (p.layer < 0 || p.layer > NumLayers - 1) {
            logFile << "ERROR:{DemeCollection::ReadAndWriteArrivalCell()}:[the no of deme # " << p.name
                    << " does not exist!]" << std::endl;
            return false;
        }
        int row, col;
        header.placeOf(p.x, p.y, row, col);
        const cell* here = WorldMatrix.at(row, col);
        if (here == nullptr) {
            logFile << "ERROR:{DemeCollection::ReadAndWriteArrivalCell()}:[the cell named " << p.name
                    << "' falls on a uninstanciated cell!]" << std::endl;
            return false;
        }
        out << p.name << " : " << here->getArrivalTime(p.layer) << "\n";
    }
    return true;
}

bool World::CheckArrivalCellFile() {
    const std::string file = Settings.getParameter("ArrivalCellFile", true).c_str();
    if (regularFileSize(file) >= 0 && std::ifstream(file, std::ios::binary)) return true;
    const std::string text = "The arrival-cell file '" + file + "' of ArrivalCellFile cannot be read: it is missing, " +
                             "a folder or a device";
    logFile << " ERROR: {World::ReadAndWriteArrivalCell()} [" << text << "]" << std::endl;
    Observer->messageBox(text.c_str(), "ERROR: arrival cells");
    return false;
}

}  // namespace tarnwick
