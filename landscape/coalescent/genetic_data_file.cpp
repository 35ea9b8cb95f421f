// The genetic data file, read once into a description of its chromosomes,
// and the collection's use of it.

#include "coalescent/genetic_data_file.h"

#include <fstream>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "coalescent/node.h"
#include "world/log_file.h"
#include "world/number_reader.h"
#include "world/tokeniser.h"

namespace tarnwick {

namespace {

constexpr std::size_t LineLimit = 1 << 20;
const char* const Marker = "#chromosome";

// The text may stand anywhere in the line, so a block line that ends in "#chromosome" as its
// comment counts as a marker too.
bool isMarker(const std::string& line) { return line.find(Marker) != std::string::npos; }

// A line that holds no entry: blank, or a comment from its first field on.
bool isFiller(const std::string& line) {
    // The test for no fields comes first because fields[0] does not exist on a blank line. A plain
    // "#chromosome" line is filler by this rule as well, so a caller that looks for markers has to
    // ask isMarker before this.
    const std::vector<std::string> fields = fieldsOf(line);
    return fields.empty() || fields[0][0] == '#';
}

// Words must match whole and in capitals: "dna" gives -1, which parseBlockLine turns into a
// refusal.
int typeOfWord(const std::string& word) {
    if (word == "MICROSAT") return Microsat;
    if (word == "DNA") return DNA;
    if (word == "SNP") return SNP;
    if (word == "RFLP") return RFLP;
    return -1;
}

// Reads a block line: "" when it reads, else why not.
std::string parseBlockLine(const std::string& line, GeneticBlock& block) {
    const std::vector<std::string> fields = fieldsOf(line);
    if (fields.empty()) return "its data type is missing";
    block.type = typeOfWord(fields[0]);
    if (block.type < 0)
        return "its first field '" + fields[0] + "' is no data type (MICROSAT, DNA, SNP or RFLP, in capitals)";
    std::size_t next = 1;
    // Past the last field this gives an empty text and leaves `next` where it is, so a short line
    // is judged by readField and never read beyond its end.
    const auto field = [&] { return next < fields.size() ? fields[next++] : std::string(); };
    // A rate or a share lies within [0, 1].
    const auto unit = [](const std::string& name, const std::string& text, double value) {
        // Written as what is accepted rather than what is refused: a NaN fails both comparisons
        // and is refused with the values outside the range.
        return value >= 0 && value <= 1 ? std::string() : fieldRefusal(name, text, "within [0, 1]");
    };
    // Takes the next field of the line, so the calls must come in the order of the columns. The
    // range is tested only once the text has been read as a number.
    const auto rate = [&](const char* name, auto& value) {
        const std::string text = field();
        const std::string why = readField(text, value, name);
        return why.empty() ? unit(name, text, value) : why;
    };
    std::string text = field();
    // From here each step runs only while `why` is empty: the first field at fault is the one
    // reported, and no later field is taken in its place.
    std::string why = readField(text, block.loci, "number of loci");
    if (why.empty() && block.loci < 1) why = fieldRefusal("number of loci", text, "1 or more");
    if (why.empty()) why = rate("recombination rate", block.recombination);
    if (!why.empty()) return why;
    const char* last = "";
    // The columns after the recombination rate depend on the type. "MICROSAT 2 0 0.01 0 0" reads
    // as 2 loci, recombination 0, mutation 0.01, geometric parameter 0 and range constraint 0,
    // while an SNP line has its minimum frequency where the others have a mutation rate.
    switch (block.type) {
        case Microsat:
            why = rate("mutation rate", block.mutation);
            if (why.empty()) why = rate("geometric parameter", block.geometric);
            if (why.empty()) {
                text = field();
                why = readField(text, block.range, "range constraint");
                if (why.empty() && block.range < 0) why = fieldRefusal("range constraint", text, "0 or more");
            }
            last = "range constraint";
            break;
        case DNA:
            why = rate("mutation rate", block.mutation);
            if (why.empty()) why = rate("fraction of transitions", block.transitions);
            last = "fraction of transitions";
            break;
        case SNP:
            why = rate("minimum frequency", block.minFrequency);
            last = "minimum frequency";
            break;
        // Only RFLP is left here, since an unknown word has already returned above.
        default:
            why = rate("mutation rate", block.mutation);
            last = "mutation rate";
            break;
    }
    if (!why.empty()) return why;
    // Only a comment may follow: text there is a value the type does not
    // take (or a type word out of place), which would pass unseen.
    if (next < fields.size() && fields[next][0] != '#')
        return "the field '" + fields[next] + "' after its " + last + " is no comment (a comment begins with #)";
    return "";
}

// Why a count line gives no number of linkage blocks: a chromosome without
// blocks would be one of no locus.
std::string blockCountRefusal(const std::string& line, int& blocks) {
    // Only the first field counts; whatever follows the number on a count line is ignored, unlike
    // on a block line.
    const std::vector<std::string> fields = fieldsOf(line);
    std::string why = readField(fields.empty() ? std::string() : fields[0], blocks, "number of linkage blocks");
    if (why.empty() && blocks < 1) why = fieldRefusal("number of linkage blocks", fields[0], "1 or more");
    return why;
}

std::string plural(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const char* geneticTypeWord(int type) {
    switch (type) {
        case Microsat: return "MICROSAT";
        case RFLP: return "RFLP";
        case DNA: return "DNA";
        default: return "SNP";
    }
}

// Summed in long long because the loci of several blocks, each an int, can together pass the range
// of an int.
long long GeneticDescription::totalLoci() const {
    long long total = 0;
    for (const GeneticChromosome& c : chromosomes) total += c.loci;
    return total;
}

long long GeneticDescription::largestLoci() const {
    long long largest = 0;
    for (const GeneticChromosome& c : chromosomes)
        if (c.loci > largest) largest = c.loci;
    return largest;
}

// Works in three passes: all lines are loaded, the markers are counted against the announced
// number, then the chromosomes are walked in order. A fault of the file as a whole goes to
// `refusal`; one in a chromosome's count or block lines goes to `lineRefusal` with that
// chromosome's index, and the chromosomes completed before it stay in the description.
GeneticDescription readGeneticDescription(const std::string& file) {
    GeneticDescription d;
    d.file = file;
    const std::string what = "genetic data file '" + file + "'";
    std::ifstream in(file, std::ios::binary);
    // Opening alone is not proof enough, as some platforms let a stream open a folder; the file's
    // size is asked for too.
    if (regularFileSize(file) < 0 || !in) {
        d.refusal = "The " + what + " cannot be opened";
        return d;
    }
    std::vector<std::string> lines;
    // Peeking sees the end before another piece is read, so the end of the file adds no empty line
    // of its own.
    while (in && in.peek() != std::char_traits<char>::eof())
        lines.push_back(readPiece(in, Separators::Line, LineLimit));

    // The count must be on the very first line: no blank line or comment is skipped before it.
    const std::vector<std::string> first = lines.empty() ? std::vector<std::string>() : fieldsOf(lines[0]);
    int announced = 0;
    if (std::string why = readField(first.empty() ? std::string() : first[0], announced, "number of chromosomes");
        !why.empty()) {
        d.refusal = lineOf(1, what) + ": " + why;
        return d;
    }
    if (announced < 1) {
        d.refusal = "Number of chromosome < 1!";
        return d;
    }
    d.announced = announced;
    long long markers = 0;
    // Counts lines, not occurrences, and starts after the first line, which holds the announced
    // number.
    for (std::size_t i = 1; i < lines.size(); ++i) markers += isMarker(lines[i]);
    if (markers != announced) {
        d.refusal = "The " + what + " announces " + std::to_string(announced) + " chromosomes and describes " +
                    std::to_string(markers) + " (a line holding #chromosome before each)";
        return d;
    }

    // Lines are counted from 1; `at` is the index of the line under way.
    std::size_t at = 1;
    const auto lineNumber = [&] { return static_cast<int>(at + 1); };
    // The count line of the chromosome read last and its blocks.
    int countLine = 0, blocks = 0;
    const auto beyond = [&]() {
        return d.chromosomes.empty()
                   ? lineOf(lineNumber(), what) + " stands before its first chromosome (a line holding #chromosome): "
                                                  "only blank lines and comments may"
                   : lineOf(lineNumber(), what) + " follows the " + plural(blocks, "block line", "block lines") +
                         " that chromosome " + std::to_string(d.chromosomes.size()) + " announces (line " +
                         std::to_string(countLine) + "): between chromosomes only blank lines and comments may stand";
    };
    for (int c = 0; c < announced; ++c) {
        // Stops at the marker before isFiller can see it, which would otherwise pass it over as a
        // comment.
        for (; at < lines.size() && !isMarker(lines[at]); ++at)
            if (!isFiller(lines[at])) {
                d.refusal = beyond();
                return d;
            }
        // A marker taken as the comment of a block line leaves a chromosome
        // without its own.
        if (at >= lines.size()) {
            d.refusal = "The " + what + " announces " + std::to_string(announced) + " chromosomes and describes " +
                        std::to_string(c) + " (a line holding #chromosome before each)";
            return d;
        }
        // Records the chromosome by its index from 0, though the message names it from 1, and
        // hands back a copy of the description for the caller to return at once.
        const auto refuseLine = [&](const std::string& text) {
            d.lineRefusal = text;
            d.refusedChromosome = c;
            return d;
        };
        ++at;
        const std::string chromosome = std::to_string(c + 1);
        // The count must stand directly below the marker, and the block lines directly below the
        // count; no filler is skipped among them. The bound is tested first so that a file ending
        // here is refused without reading past `lines`.
        if (std::string why = at < lines.size() ? blockCountRefusal(lines[at], blocks) : "the file ends before it";
            !why.empty())
            return refuseLine(lineOf(lineNumber(), what) +
                              " does not give the number of linkage blocks of chromosome " + chromosome + ": " + why);
        countLine = lineNumber();
        GeneticChromosome read;
        for (int b = 0; b < blocks; ++b) {
            // Stepping before each read leaves `at` on the last block line. With the marker at
            // index 1 and 2 blocks, the count is at 2, the blocks at 3 and 4, and the step after
            // the loop moves on to 5.
            ++at;
            GeneticBlock block;
            if (std::string why = at < lines.size() ? parseBlockLine(lines[at], block) : "the file ends before it";
                !why.empty())
                return refuseLine(lineOf(lineNumber(), what) + " is no block line of chromosome " + chromosome +
                                  " (a type, a number of loci of 1 or more, then rates of recombination and mutation "
                                  "within [0, 1] and the type's values): " +
                                  why);
            read.blocks.push_back(block);
            read.loci += block.loci;
        }
        // Added only when all its blocks have been read, so the description never holds part of a
        // chromosome.
        d.chromosomes.push_back(std::move(read));
        ++at;
    }
    // Catches a surplus block line of the last chromosome, which no later marker search would
    // meet.
    for (; at < lines.size(); ++at)
        if (!isFiller(lines[at])) {
            d.refusal = beyond();
            return d;
        }
    return d;
}

namespace {

void logParFileNotRead() { logFile << "\nthe .par file has not been read\n" << std::flush; }

}  // namespace

// Must come before countGeneticLoci and readGeneticParams, which read the description kept here
// and not the file.
void TDemeCollection::describeGenetics(GeneticDescription description) { genetics = std::move(description); }

// Gives 1 when there is no usable description, and -1 when the total passes 2147483647.
int TDemeCollection::countGeneticLoci() {
    if (!genetics.usable()) {
        logParFileNotRead();
        return 1;
    }
    // Summed wide: the count of a run stays an int, -1 beyond it.
    const long long total = genetics.totalLoci();
    return total > 2147483647LL ? -1 : static_cast<int>(total);
}

// Appends chromosome `c` to the tables of blocks and loci and returns its total recombination
// rate, or -1 for an index the description does not have. Nothing is cleared here, and the total
// is summed from the start of recombinationRates, so that table must hold nothing of an earlier
// reading when this is called.
double TDemeCollection::readGeneticParams(int c) {
    numBlocks = 0;
    if (c < 0 || c >= static_cast<int>(genetics.chromosomes.size())) {
        logParFileNotRead();
        return -1;
    }
    const std::vector<GeneticBlock>& read = genetics.chromosomes[c].blocks;
    const int blocks = static_cast<int>(read.size());
    numBlocks = blocks;
    logFile << "\nNumber of linkage blocks to simulate : " << blocks << std::endl;

    // The per-chromosome tables are made for the chromosomes of the run.
    const bool counted = c < static_cast<int>(blocksPerChromosome.size());
    const bool summed = c < static_cast<int>(recombinationPerChromosome.size());
    if (static_cast<int>(lociPerBlock.size()) <= c) lociPerBlock.resize(c + 1);
    if (counted) blocksPerChromosome[c] = blocks;
    lastChromosomeRead = c;
    // The values of the last block of a type read in this reading.
    double lastMinFrequency = 0.0, lastTransitions = 0.0, lastRange = 0.0, lastGeometric = 0.0;
    int loci = 0;
    for (const GeneticBlock& b : read) {
        // Adds a block's rate once, however many loci it has, unlike the total at the end, which
        // goes from locus to locus.
        if (summed) recombinationPerChromosome[c] += static_cast<float>(b.recombination);
        lociPerBlock[c].push_back(b.loci);
        if (b.type == SNP) lastMinFrequency = b.minFrequency;
        if (b.type == DNA) lastTransitions = b.transitions;
        if (b.type == Microsat) {
            lastRange = b.range;
            lastGeometric = b.geometric;
        }
        // These two tables get one entry per block, of whatever type: a MICROSAT block after a DNA
        // block of 0.5 repeats 0.5 as its fraction of transitions, which keeps the entries in step
        // with the blocks.
        snpMinFrequencies.push_back(lastMinFrequency);
        transitionFractions.push_back(lastTransitions);
        // An SNP line gives no mutation rate, so its loci are entered with 0.
        const float mutation = b.type == SNP ? 0.0f : b.mutation;
        // These tables get one entry per locus, so a block of 2 loci adds 2 to each.
        for (int l = 0; l < b.loci; ++l) {
            recombinationRates.push_back(b.recombination);
            dataTypes.push_back(b.type);
            mutationRates.push_back(mutation);
            rangeConstraints.push_back(lastRange);
            geometricParams.push_back(lastGeometric);
        }
        loci += b.loci;
        logFile << "\nNumber of partially linked " << geneticTypeWord(b.type)
                << ", recombination and mutation rates: " << b.loci << " " << b.recombination << " " << mutation
                << std::endl;
    }
    numLoci = loci;
    float total = 0.0f;
    // The rate of a locus is that of the interval to the next one, so the last locus is left out.
    // Blocks of 2 loci at 0.1 and 3 at 0.2 give 0.1 + 0.1 + 0.2 + 0.2 = 0.6.
    for (int l = 0; l + 1 < numLoci && l < static_cast<int>(recombinationRates.size()); ++l)
        total += static_cast<float>(recombinationRates[l]);
    totalRecombinationRate = total;
    NumLoci = numLoci;
    return total;
}

}  // namespace tarnwick
