#ifndef TARNWICK_GENETIC_DATA_FILE_H
#define TARNWICK_GENETIC_DATA_FILE_H

// The genetic data file (GeneticFile, ".par") read once, whole, into the
// chromosomes, linkage blocks, loci and rates a genetic run simulates.

#include <string>
#include <vector>

namespace tarnwick {

// One block line: its data type (code 0 MICROSAT, 1 RFLP, 2 DNA, 4 SNP),
// its loci and the recombination rate between them, then the type's own
// values (the others stay 0).
struct GeneticBlock {
    int type = -1;
    int loci = 0;
    double recombination = 0;
    float mutation = 0;
    double geometric = 0;
    int range = 0;
    float transitions = 0;
    double minFrequency = 0;
};

struct GeneticChromosome {
    std::vector<GeneticBlock> blocks;
    long long loci = 0;
};

// The file as its first line announces it: one chromosome per line holding
// "#chromosome", the line after it giving its number of blocks, then its
// block lines; blank lines and comments (from "#") may stand before a
// chromosome and after the last. A file that cannot be used holds the
// chromosomes read before the fault and says why in one of two ways:
// `refusal` for the file as a whole (it cannot be opened, its first line
// gives no count of 1 or more, it describes another number of chromosomes,
// a line stands where no entry is announced), or `lineRefusal` for a
// chromosome whose count or block line does not read (`refusedChromosome`,
// from 0). Both name the file and the line.
struct GeneticDescription {
    std::string file;
    // The number of chromosomes of the first line (0 when it gives none).
    int announced = 0;
    std::vector<GeneticChromosome> chromosomes;
    std::string refusal;
    std::string lineRefusal;
    int refusedChromosome = -1;

    bool usable() const { return refusal.empty() && lineRefusal.empty(); }
    // The loci of all chromosomes, and of the largest.
    long long totalLoci() const;
    long long largestLoci() const;
};

GeneticDescription readGeneticDescription(const std::string& file);

// "MICROSAT", "RFLP", "DNA" or "SNP".
const char* geneticTypeWord(int type);

}  // namespace tarnwick

#endif
