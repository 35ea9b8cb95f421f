// The readers of the sample file and of the genetic data file.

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

// One block line of the genetic data file.
struct BlockLine {
    int type = -1;
    int loci = 0;
    double recombination = 0;
    float mutation = 0;
    double geometric = 0;
    int range = 0;
    float transitions = 0;
    double minFrequency = 0;
};

const char* typeWord(int type) {
    switch (type) {
        case Microsat: return "MICROSAT";
        case RFLP: return "RFLP";
        case DNA: return "DNA";
        default: return "SNP";
    }
}

// The type the words of the line name, sought in this order and in upper
// case; -1 for none.
int typeOfLine(const std::string& line) {
    if (line.find("MICROSAT") != std::string::npos) return Microsat;
    if (line.find("DNA") != std::string::npos) return DNA;
    if (line.find("SNP") != std::string::npos) return SNP;
    if (line.find("RFLP") != std::string::npos) return RFLP;
    return -1;
}

// Reads the line into `block`, which holds the block before: a line without
// a type word keeps its type and values and reads only its loci and rate.
// "" when it reads, else why not.
std::string parseBlockLine(const std::string& line, BlockLine& block) {
    const int type = typeOfLine(line);
    if (type < 0 && block.type < 0) return "it names no data type (MICROSAT, DNA, SNP or RFLP)";
    const std::vector<std::string> fields = fieldsOf(line);
    // The fields after the type word.
    std::size_t next = 1;
    const auto field = [&] { return next < fields.size() ? fields[next++] : std::string(); };
    // A rate or a share lies within [0, 1].
    const auto unit = [](const std::string& name, const std::string& text, double value) {
        return value >= 0 && value <= 1 ? std::string() : fieldRefusal(name, text, "within [0, 1]");
    };
    std::string text = field();
    std::string why = readField(text, block.loci, "number of loci");
    if (why.empty() && block.loci < 1) why = fieldRefusal("number of loci", text, "1 or more");
    if (!why.empty()) return why;
    text = field();
    why = readField(text, block.recombination, "recombination rate");
    if (why.empty()) why = unit("recombination rate", text, block.recombination);
    if (!why.empty() || type < 0) return why;
    block.type = type;
    const auto rate = [&](const char* name, auto& value) {
        const std::string t = field();
        const std::string reason = readField(t, value, name);
        return reason.empty() ? unit(name, t, value) : reason;
    };
    switch (type) {
        case Microsat: {
            why = rate("mutation rate", block.mutation);
            if (why.empty()) why = rate("geometric parameter", block.geometric);
            if (!why.empty()) return why;
            text = field();
            why = readField(text, block.range, "range constraint");
            if (why.empty() && block.range < 0) why = fieldRefusal("range constraint", text, "0 or more");
            return why;
        }
        case DNA:
            why = rate("mutation rate", block.mutation);
            return why.empty() ? rate("fraction of transitions", block.transitions) : why;
        case SNP: return rate("minimum frequency", block.minFrequency);
        default: return rate("mutation rate", block.mutation);
    }
}

// A block line that does not read stops the genetic simulation: its line
// and the reason named in a box.
void refuseBlockLine(World& world, const my_string& file, int line, const std::string& why) {
    const std::string text = lineOf(line, std::string("genetic data file '") + file.c_str() + "'") +
                             " is no block line (a type, a number of loci of 1 or more, then rates of recombination "
                             "and mutation within [0, 1] and the type's values): " +
                             why;
    world.Observer->messageBox(text.c_str(), "ERROR: genetic data file");
}

// Why a chromosome's count line gives no number of linkage blocks: a
// chromosome without blocks would be one of no locus.
std::string blockCountRefusal(const std::string& line, int& blocks) {
    std::string why = firstInteger(line, blocks, "number of linkage blocks");
    if (why.empty() && blocks < 1) why = fieldRefusal("number of linkage blocks", fieldsOf(line)[0], "1 or more");
    return why;
}

void refuseBlockCount(World& world, const my_string& file, int line, int chromosome, const std::string& why) {
    const std::string text = lineOf(line, std::string("genetic data file '") + file.c_str() + "'") +
                             " does not give the number of linkage blocks of chromosome " +
                             std::to_string(chromosome + 1) + ": " + why;
    world.Observer->messageBox(text.c_str(), "ERROR: genetic data file");
}

void logParFileNotRead() { logFile << "\nthe .par file has not been read\n" << std::flush; }

// Every line of the file.
std::vector<std::string> linesOf(std::istream& in) {
    std::vector<std::string> lines;
    for (std::string line; nextLine(in, line);) lines.push_back(line);
    return lines;
}

// Where the first `chromosomes` chromosomes' count lines are, as
// readGeneticParams finds them: the line after each line past the first
// that holds "#chromosome".
std::vector<std::size_t> countLines(const std::vector<std::string>& lines, int chromosomes) {
    std::vector<std::size_t> counts;
    for (std::size_t i = 1; i < lines.size() && static_cast<int>(counts.size()) < chromosomes; ++i)
        if (lines[i].find("#chromosome") != std::string::npos) counts.push_back(i + 1);
    return counts;
}

// The chromosome whose count line is lines[at]: "" when its count and
// block lines read, else why not, `at` then the line refused (its count
// line while `blocks` is 0). `loci` sums the loci of the blocks read.
std::string readChromosomeLines(const std::vector<std::string>& lines, std::size_t& at, int& blocks,
                                long long& loci) {
    int count = 0;
    if (std::string why = at < lines.size() ? blockCountRefusal(lines[at], count) : "the file ends before it";
        !why.empty())
        return why;
    blocks = count;
    BlockLine block;
    for (int b = 0; b < count; ++b) {
        if (std::string why = ++at < lines.size() ? parseBlockLine(lines[at], block) : "the file ends before it";
            !why.empty())
            return why;
        loci += block.loci;
    }
    return "";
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
                                          "WARNING: Cell(s) not colonised")) {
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

int TDemeCollection::countGeneticLoci() {
    const my_string fileName = world->Settings.getParameter("GeneticFile", true);
    std::ifstream in(fileName.c_str(), std::ios::binary);
    if (!in) {
        logParFileNotRead();
        return 1;
    }
    const std::vector<std::string> lines = linesOf(in);
    int chromosomes = 0;
    if (lines.empty() || !firstInteger(lines[0], chromosomes, "number of chromosomes").empty()) return 0;
    const std::vector<std::size_t> counts = countLines(lines, chromosomes);
    // Summed wide: the count of a run stays an int, -1 beyond it.
    long long total = 0;
    for (std::size_t at : counts) {
        int blocks = 0;
        long long loci = 0;
        const bool read = readChromosomeLines(lines, at, blocks, loci).empty();
        if (blocks > 0) numBlocks = blocks;
        total += loci;
        if (total > 2147483647LL) return -1;
        if (!read) break;
    }
    return static_cast<int>(total);
}

double TDemeCollection::readGeneticParams(int c) {
    const my_string fileName = world->Settings.getParameter("GeneticFile", true);
    std::ifstream in(fileName.c_str(), std::ios::binary);
    if (!in || c < 0) {
        logParFileNotRead();
        return -1;
    }
    std::string line;
    int lineNumber = 1;
    nextLine(in, line);
    numBlocks = 0;
    for (int markers = 0; markers < c + 1; ++lineNumber) {
        if (!nextLine(in, line)) {
            logParFileNotRead();
            return -1;
        }
        if (line.find("#chromosome") != std::string::npos) ++markers;
    }
    int blocks = 0;
    ++lineNumber;
    if (!nextLine(in, line)) line.clear();
    if (const std::string why = blockCountRefusal(line, blocks); !why.empty()) {
        logParFileNotRead();
        refuseBlockCount(*world, fileName, lineNumber, c, why);
        return -1;
    }
    numBlocks = blocks;
    logFile << "\nNumber of linkage blocks to simulate : " << blocks << std::endl;
    std::vector<BlockLine> read;
    BlockLine block;
    for (int b = 0; b < blocks; ++b) {
        ++lineNumber;
        const std::string why = nextLine(in, line) ? parseBlockLine(line, block) : "the file ends before it";
        if (!why.empty()) {
            numBlocks = 0;
            logParFileNotRead();
            refuseBlockLine(*world, fileName, lineNumber, why);
            return -1;
        }
        read.push_back(block);
    }

    // The per-chromosome tables are made for the chromosomes of the run.
    const bool counted = c < static_cast<int>(blocksPerChromosome.size());
    const bool summed = c < static_cast<int>(recombinationPerChromosome.size());
    if (static_cast<int>(lociPerBlock.size()) <= c) lociPerBlock.resize(c + 1);
    if (counted) blocksPerChromosome[c] = blocks;
    lastChromosomeRead = c;
    // The values of the last block of a type read in this reading.
    double lastMinFrequency = 0.0, lastTransitions = 0.0, lastRange = 0.0, lastGeometric = 0.0;
    int loci = 0;
    for (const BlockLine& b : read) {
        if (summed) recombinationPerChromosome[c] += static_cast<float>(b.recombination);
        lociPerBlock[c].push_back(b.loci);
        if (b.type == SNP) lastMinFrequency = b.minFrequency;
        if (b.type == DNA) lastTransitions = b.transitions;
        if (b.type == Microsat) {
            lastRange = b.range;
            lastGeometric = b.geometric;
        }
        snpMinFrequencies.push_back(lastMinFrequency);
        transitionFractions.push_back(lastTransitions);
        const float mutation = b.type == SNP ? 0.0f : b.mutation;
        for (int l = 0; l < b.loci; ++l) {
            recombinationRates.push_back(b.recombination);
            dataTypes.push_back(b.type);
            mutationRates.push_back(mutation);
            rangeConstraints.push_back(lastRange);
            geometricParams.push_back(lastGeometric);
        }
        loci += b.loci;
        logFile << "\nNumber of partially linked " << typeWord(b.type) << ", recombination and mutation rates: "
                << b.loci << " " << b.recombination << " " << mutation << std::endl;
    }
    numLoci = loci;
    float total = 0.0f;
    for (int l = 0; l + 1 < numLoci && l < static_cast<int>(recombinationRates.size()); ++l)
        total += static_cast<float>(recombinationRates[l]);
    totalRecombinationRate = total;
    NumLoci = numLoci;
    return total;
}

int TDemeCollection::checkGeneticParams(int chromosomes, long long& largestLoci) {
    largestLoci = 0;
    const my_string fileName = world->Settings.getParameter("GeneticFile", true);
    std::ifstream in(fileName.c_str(), std::ios::binary);
    if (!in) {
        logParFileNotRead();
        return 0;
    }
    const std::vector<std::string> lines = linesOf(in);
    const std::vector<std::size_t> counts = countLines(lines, chromosomes);
    for (int c = 0; c < chromosomes; ++c) {
        std::size_t at = c < static_cast<int>(counts.size()) ? counts[c] : lines.size();
        int blocks = 0;
        long long loci = 0;
        if (const std::string why = readChromosomeLines(lines, at, blocks, loci); !why.empty()) {
            logParFileNotRead();
            if (blocks == 0)
                refuseBlockCount(*world, fileName, static_cast<int>(at + 1), c, why);
            else
                refuseBlockLine(*world, fileName, static_cast<int>(at + 1), why);
            return c;
        }
        if (loci > largestLoci) largestLoci = loci;
    }
    return chromosomes;
}

}  // namespace tarnwick
