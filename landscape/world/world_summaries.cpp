/*
 * Condenses a finished run into single figures and writes the arrival times of listed places to a
 * text file. The figures are read from what the cells recorded generation by generation, so the
 * world must have been built and simulated first. The means add up over UsableCells and share
 * perCell, which divides by the number of all those cells, even ones that a sum leaves out.
 * ReadAndWriteArrivalCell returns true for a list it cannot open; CheckArrivalCellFile is the test
 * that reports such a file.
 */
#include <fstream>
#include <sstream>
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
    // The division is done in double and narrowed last: 7 over 4 cells gives 1.75.
    return cells == 0 ? 0.0f : static_cast<float>(static_cast<double>(total) / static_cast<double>(cells));
}

}  // namespace

// The maximum starts at 0, so cells never reached, whose arrival time is -1, do not count.
// Arrivals 0, 1, 1 and 3 give 3; a world where nobody spreads gives 0.
int World::GetEntireColonizationDate(const int& layer) {
    int latest = 0;
    for (const cell* c : UsableCells) {
        const int t = c->getArrivalTime(layer);
        if (t > latest) latest = t;
    }
    return latest;
}

int World::GetEdgeColonizationDate(const int& layer) {
    // Returned unchanged when no border cell was reached. It has to exceed the arrival times of a
    // run, or the minimum below would miss them.
    int earliest = NoEdgeColonization;
    // A source on the edge stands there from generation 0.
    for (const cell* c : UsableCells) {
        if (!c->isBorderCell()) continue;
        const int t = c->getArrivalTime(layer);
        if (t >= 0 && t < earliest) earliest = t;
    }
    return earliest;
}

// Counts the immigrants of the last generation, EndTime, and not of the whole run. Widening the
// first term makes the whole sum long long.
float World::GetMeanMigrants(const int& layer) {
    const int end = Settings.getintParameter("EndTime", true);
    long long total = 0;
    for (const cell* c : UsableCells)
        total += static_cast<long long>(c->getImmigrantsFromEast(end, layer)) + c->getImmigrantsFromWest(end, layer) +
                 c->getImmigrantsFromNorth(end, layer) + c->getImmigrantsFromSouth(end, layer);
    return perCell(total, UsableCells.size());
}

// Adds up those who passed from layer 0 to layer 1 in generations 0 to EndTime - 1; the last
// generation is not counted. The cell of the second source in the sorted list is left out of the
// sum but stays in the divisor. With fewer than two sources left is -1 and no cell is skipped for
// its index.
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

// Counts pairs of a cell and a generation in which both layers hold somebody, again without
// generation EndTime. Two cells shared for 3 generations in a world of 4 cells give 6 / 4 = 1.5.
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
    // The search is case-sensitive: run.col gives run_output.txt, but run.COL, which has no
    // folder, gives _output.txt.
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
    // A field past the end of the line reads as an empty string, so a short line is refused by the
    // name of its first missing field. The first refusal is the one reported, and the northing
    // comes before the easting.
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

// Returns false when the list stops early, with the reason in why if the caller passed a string.
// The output is opened first, so the title is written even when the list cannot be opened, and
// places written before a stop stay in it.
bool World::ReadAndWriteArrivalCell(std::string* why) {
    const std::string file = Settings.getParameter("ArrivalCellFile", true).c_str();
    Settings.getintParameter("EndTime", true);
    std::ofstream out(arrivalOutputName(file), std::ios::binary | std::ios::trunc);
    out << "TIMES OF ARRIVAL\n";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        logFile << "\nthe .col file has not been read\n";
        return true;
    }
    // The list stops at a place it cannot give: its log line, and why, for
    // the caller to report.
    const auto stop = [&](const std::string& logLine, const std::string& reason) {
        logFile << logLine << std::endl;
        if (why) *why = reason;
        return false;
    };
    const auto where = [&](int line) { return "line " + std::to_string(line) + " of '" + file + "'"; };
    // A line that does not read: in the log and in a box, naming the file
    // and the line.
    const auto refuse = [&](int line, const std::string& reason) {
        const std::string text = lineOf(line, "arrival-cell file '" + file + "'") + ": " + reason;
        Observer->messageBox(text.c_str(), "ERROR: arrival-cell file");
        return stop(" ERROR: {World::ReadAndWriteArrivalCell()} [" + text + "]", text);
    };
    const std::vector<std::string> first = fieldsOf(readPiece(in, Separators::Line, my_string::max_length));
    int count = 0;
    // This why hides the parameter of the same name within the if; the caller's string is still
    // filled, through stop. Only the first field is the count, so "3 places" reads as 3.
    if (const std::string why = readField(first.empty() ? std::string() : first[0], count, "number of places");
        !why.empty())
        return refuse(1, why);
    if (count < 0) return refuse(1, fieldRefusal("number of places", first[0], "0 or more"));
    const TGridHeader& header = Settings.gridHeader;
    int line = 1;
    for (int k = 0; k < count; ++k) {
        // At the end of the file k is the number of places already written: 3 announced and 2
        // present stop here with k = 2.
        if (in.peek() == std::char_traits<char>::eof()) {
            const std::string reason =
                "the file '" + file + "' announces " + std::to_string(count) + " places but holds " + std::to_string(k);
            return stop(" ERROR: {World::ReadAndWriteArrivalCell()} [" + reason + "]", reason);
        }
        // A line a place.
        const std::string text = readPiece(in, Separators::Line, my_string::max_length);
        ++line;
        Place p;
        if (const std::string unread = readPlace(text, p); !unread.empty())
            return refuse(line, unread + " (a place line holds a name, a layer, a northing, an easting and a number)");
        // A place off the map (x and y swapped, say) would be left out unseen.
        if (!header.contains(p.x, p.y)) {
            std::ostringstream reason;
            reason << "the place " << p.name << " on " << where(line) << " lies outside the world (easting " << p.x
                   << ", northing " << p.y << "; the map covers eastings " << header.xllcorner << " to " << header.xmax
                   << " and northings " << header.yllcorner << " to " << header.ymax << ")";
            return stop(" ERROR: {TDemeCollection::ReadAndWriteArrivalCell()} [the cell '" + p.name +
                            "' is out of World coordinates!]",
                        reason.str());
        }
        // Checked before the layer is used to look up an arrival time; with NumLayers 1 only layer
        // 0 passes.
        if (p.layer < 0 || p.layer > NumLayers - 1)
            return stop("ERROR:{DemeCollection::ReadAndWriteArrivalCell()}:[the no of deme # " + p.name +
                            " does not exist!]",
                        "the place " + p.name + " on " + where(line) + " lies in layer " + std::to_string(p.layer) +
                            ", which the world does not have");
        int row, col;
        header.placeOf(p.x, p.y, row, col);
        const cell* here = WorldMatrix.at(row, col);
        if (here == nullptr)
            return stop("ERROR:{DemeCollection::ReadAndWriteArrivalCell()}:[the cell named " + p.name +
                            "' falls on a uninstanciated cell!]",
                        "the place " + p.name + " on " + where(line) + " lies on no cell of the world (row " +
                            std::to_string(row + 1) + ", column " + std::to_string(col + 1) + ")");
        // A place nobody reached is no error: it is written with -1.
        out << p.name << " : " << here->getArrivalTime(p.layer) << "\n";
    }
    // A place past the count would be left out unseen.
    if (std::string text; nextFilledLine(in, text, line, my_string::max_length)) {
        const std::string reason = where(line) + " holds a place beyond the " + std::to_string(count) +
                                   " that the file announces on its first line";
        return stop(" ERROR: {World::ReadAndWriteArrivalCell()} [" + reason + "]", reason);
    }
    return true;
}

bool World::CheckArrivalCellFile() {
    const std::string file = Settings.getParameter("ArrivalCellFile", true).c_str();
    // Opening alone is not enough, since on some platforms a stream opens on a folder; the size
    // test turns that away.
    if (regularFileSize(file) >= 0 && std::ifstream(file, std::ios::binary)) return true;
    const std::string text = "The arrival-cell file '" + file + "' of ArrivalCellFile cannot be read: it is missing, " +
                             "a folder or a device";
    logFile << " ERROR: {World::ReadAndWriteArrivalCell()} [" << text << "]" << std::endl;
    Observer->messageBox(text.c_str(), "ERROR: arrival cells");
    return false;
}

}  // namespace tarnwick
