// The reader of the sample file.

#include <fstream>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "world/cell.h"
#include "world/log_file.h"
#include "world/number_reader.h"
#include "world/settings.h"
#include "world/tokeniser.h"
#include "world/world.h"

namespace tarnwick {

namespace {

constexpr std::size_t LineLimit = 1 << 20;
// Sampled genes of a run at the most: the tree's node numbers stay ints.
constexpr long long MaxGenes = 100000000;

// The next line, false at the end of the file.
bool nextLine(std::istream& in, std::string& line) {
    if (!in || in.peek() == std::char_traits<char>::eof()) return false;
    line = readPiece(in, Separators::Line, LineLimit);
    return true;
}

// The first field of a line as an integer, read whole: "" when it reads,
// else why not.
std::string firstInteger(const std::string& line, int& value, const std::string& field) {
    const std::vector<std::string> fields = fieldsOf(line);
    return readField(fields.empty() ? std::string() : fields[0], value, field);
}

struct SampleLine {
    std::string name;
    int size = 0, layer = 0;
    float y = 0, x = 0;
};

// The five fields of a sample line: "" when they read, else why not.
std::string parseSampleLine(const std::string& line, SampleLine& s) {
    const std::vector<std::string> fields = fieldsOf(line);
    const auto field = [&](std::size_t k) { return k < fields.size() ? fields[k] : std::string(); };
    s.name = field(0);
    if (s.name.empty()) return "its name is missing";
    std::string why = readField(field(1), s.size, "size");
    if (why.empty() && s.size < 0) why = fieldRefusal("size", field(1), "0 or more");
    if (why.empty()) why = readField(field(2), s.layer, "layer");
    if (why.empty()) why = readField(field(3), s.y, "y");
    if (why.empty()) why = readField(field(4), s.x, "x");
    return why;
}

// A sample file that cannot be used stops the genetic simulation: the log
// line and the same reason in a box.
void refuseSampleFile(World& world, const std::string& text) {
    logFile << "ERROR:{TDemeCollection::readCoalSimParams()}:[" << text << "]" << std::endl;
    world.Observer->messageBox(text.c_str(), "ERROR: sample file");
}

void logSampleFileError(World& world, const my_string& file, int line, const std::string& what) {
    refuseSampleFile(world, "line " + std::to_string(line) + " of the sample file '" + file.c_str() + "' " + what);
}

}  // namespace

int TDemeCollection::readCoalSimParams() {
    TSettings& settings = world->Settings;
    const my_string fileName = settings.getParameter("SampleFile", true);
    const int genotypicData = settings.getintParameter("GenotypicData", true);
    std::ifstream in(fileName.c_str(), std::ios::binary);
    if (!in) {
        logFile << "\nthe .sam file has not been read\n" << std::flush;
        refuseSampleFile(*world, std::string("The sample file '") + fileName.c_str() + "' cannot be opened");
        return 0;
    }
    std::string line;
    int count = 0;
    if (!nextLine(in, line)) line.clear();
    if (const std::string why = firstInteger(line, count, "number of samples"); !why.empty() || count < 0) {
        logSampleFileError(*world, fileName, 1,
                           "does not begin with the number of samples: " +
                               (why.empty() ? fieldRefusal("number of samples", fieldsOf(line)[0], "0 or more") : why));
        return 0;
    }
    sampleRecords.clear();
    immigrantCells.clear();
    bool asked = false;
    // The sample lines, read first so that the question can name every
    // sample that cannot be used.
    std::vector<std::string> lines;
    for (int i = 0; i < count && nextLine(in, line); ++i) lines.push_back(line);
    // The samples left out, each with its reason.
    std::vector<std::string> unusable;
    int placed = 0;
    // The genes placed so far: every one becomes a tip of the tree.
    long long genes = countLineages();
    const TGridHeader& grid = settings.gridHeader;
    enum class Use { Usable, Outside, NoLayer, Sea, NotColonised };
    struct Place {
        Use use = Use::Usable;
        int row = 0, column = 0;
        cell* at = nullptr;
    };
    const auto placeOf = [&](const SampleLine& s) {
        Place p;
        if (s.x < grid.xllcorner || s.x > grid.xmax || s.y < grid.yllcorner || s.y > grid.ymax) {
            p.use = Use::Outside;
            return p;
        }
        if (s.layer < 0 || s.layer > NumLayers - 1) {
            p.use = Use::NoLayer;
            return p;
        }
        // The east and north edges belong to the last column and the first
        // row.
        p.column = static_cast<int>((s.x - grid.xllcorner) / grid.cellsize);
        int fromBottom = static_cast<int>((s.y - grid.yllcorner) / grid.cellsize);
        if (p.column > grid.ncols - 1) p.column = grid.ncols - 1;
        if (fromBottom > grid.nrows - 1) fromBottom = grid.nrows - 1;
        p.row = grid.nrows - 1 - fromBottom;
        p.at = world->WorldMatrix.at(p.row, p.column);
        if (p.at == nullptr || !p.at->isLand)
            p.use = Use::Sea;
        else if (p.at->getDensity(settings.getintParameter("EndTime", true), s.layer) < 1)
            p.use = Use::NotColonised;
        return p;
    };
    const auto reasonOf = [](const SampleLine& s, Use use) {
        switch (use) {
            case Use::Outside: return s.name + " outside the world";
            case Use::NoLayer: return s.name + " in layer " + std::to_string(s.layer) + ", which the world does not have";
            case Use::Sea: return s.name + " in the sea";
            default: return s.name + " in a cell never colonised";
        }
    };
    std::string everyUnusable;
    bool allRead = static_cast<int>(lines.size()) == count;
    for (const std::string& text : lines) {
        SampleLine s;
        if (!parseSampleLine(text, s).empty() || (genotypicData != 0 && s.size % 2 != 0)) {
            allRead = false;
            break;
        }
        const Use use = placeOf(s).use;
        if (use != Use::Usable) everyUnusable += (everyUnusable.empty() ? "" : "; ") + reasonOf(s, use);
    }
    // A sample past the count would be left out unseen (a line the loop
    // below refuses comes first).
    for (int lineNumber = count + 2; allRead && nextLine(in, line); ++lineNumber)
        if (!fieldsOf(line).empty()) {
            logSampleFileError(*world, fileName, lineNumber,
                               "holds a sample beyond the " + std::to_string(count) +
                                   " that the file announces on its first line");
            return 0;
        }
    // The question, once a reading; false when the user declines.
    const auto goOnWithout = [&]() {
        if (asked) return true;
        if (!world->Observer->askOkCancel(("One or more samples can not be used (" + everyUnusable +
                                           "), see pelterra2_win.log for more details. Do you want to continue?")
                                              .c_str(),
                                          "WARNING: Sample(s) cannot be used")) {
            refuseSampleFile(*world, std::string("The genetic simulation was stopped: samples of '") +
                                         fileName.c_str() + "' cannot be used (" + unusable.back() + ")");
            return false;
        }
        asked = true;
        return true;
    };
    for (int i = 0; i < count; ++i) {
        const int lineNumber = i + 2;
        if (i >= static_cast<int>(lines.size())) {
            logSampleFileError(*world, fileName, lineNumber,
                               "is missing: the file announces " + std::to_string(count) + " samples");
            return 0;
        }
        SampleLine s;
        if (const std::string why = parseSampleLine(lines[i], s); !why.empty()) {
            logSampleFileError(*world, fileName, lineNumber, "does not hold a name, a size, a layer, y and x: " + why);
            return 0;
        }
        my_string name = s.name.c_str();
        if (genotypicData != 0 && s.size % 2 != 0) {
            logFile << " ERROR: When simulating genotypic data, each (haploid) sample size\n"
                    << " must be an even number. Please correct your sample file (*.sam)." << std::endl;
            world->Observer->messageBox(
                "When simulating genotypic data, each (haploid) sample size must be an even number. Please correct "
                "your sample file (*.sam).",
                "ERROR: uneven  sample size with gentotypic data");
            return 0;
        }
        const Place p = placeOf(s);
        if (p.use != Use::Usable) unusable.push_back(reasonOf(s, p.use));
        // A sample off the map (x and y swapped, say) is as unusable as one
        // in the sea: the user decides.
        if (p.use != Use::Usable && !goOnWithout()) return 0;
        if (p.use == Use::Outside) {
            logFile << " ERROR: {TDemeCollection::readCoalSimParams()} [the population '" << name
                    << "' is out of World coordinates!]" << std::endl;
            continue;
        }
        if (p.use == Use::NoLayer) {
            logFile << "ERROR:{DemeCollection::readCoalSimParams()}:[the no of deme # " << name << " does not exist!]"
                    << std::endl;
            continue;
        }
        if (p.use == Use::Sea) {
            logFile << " WARNING: {TDemeCollection::readCoalSimParams()} [the population '" << name
                    << "' is on the water!]" << std::endl;
            continue;
        }
        if (p.use == Use::NotColonised) {
            logFile << " WARNING: {TDemeCollection::readCoalSimParams()} [the population '" << name
                    << "' has not been colonised!]" << std::endl;
            continue;
        }
        genes += s.size;
        if (genes > MaxGenes) {
            logSampleFileError(*world, fileName, lineNumber, "takes the sampled genes beyond " + std::to_string(MaxGenes));
            return 0;
        }
        // Their files are the run's: written once nothing can refuse it.
        if (settings.getintParameter("ImmigDistrFile", false) == 1) immigrantCells.push_back({p.row, p.column, s.layer});
        cell* c = p.at;
        placeSample(c, name, s.size, s.layer, count);
        ++placed;
    }
    if (placed == 0) {
        std::string reasons;
        for (const std::string& why : unusable) reasons += (reasons.empty() ? "" : ", ") + why;
        refuseSampleFile(*world, std::string("No sample of the sample file '") + fileName.c_str() +
                                     "' can be used" + (reasons.empty() ? std::string(": it holds none") : ": " + reasons));
        return 0;
    }
    return 1;
}

}  // namespace tarnwick
