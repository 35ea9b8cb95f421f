#ifndef OMBRECALC_DNA_SITE_TALLY_H
#define OMBRECALC_DNA_SITE_TALLY_H

#include <array>
#include <cstdint>
#include <vector>

#include "samples/population.h"

namespace ombrecalc::dna_sites {

// Every pairwise distance of DNA samples is a sum over the sites of the
// pair, and each site falls into one of a few categories whose weight only
// the routine's finishing step knows. A pair is thus reduced to a tally of
// its sites by category, counted by one of four rules.
enum class Family : unsigned char {
    weighted,     // pairwise difference and proportion of difference
    whole_sites,  // Jukes and Cantor, Kimura 2-parameter
    tamura,
    acgt,  // Tajima and Nei, Tamura and Nei: only A, C, G and T differ
};

enum Category : unsigned char {
    skipped,
    counted,  // compared, no difference
    transition,
    transversion,
    indel,
    ambiguous,  // ambiguity codes without a base in common
    // Differing A, C, G, T pairs, by the cell of the pair-state table (bases
    // in the order C, T, A, G, the later base first).
    pair_TC,
    pair_AC,
    pair_AT,
    pair_GC,
    pair_GT,
    pair_GA,
    category_count
};

using Tally = std::array<int, category_count>;

// The code of two aligned characters (0 to 4, as compare_nucleotides).
int nucleotide_code(unsigned char first, unsigned char second);
// The same codes, first << 8 | second, for loops over many sites.
const unsigned char* nucleotide_codes();
// Index 0 to 3 of C, T, A, G; -1 for any other character.
int base_index(char c);
Family family_of(int distanceMethod);
Category classify(Family family, char first, char second, char missing);

// The tally of two sequences over their usable sites, up to the end of the
// shorter one; a site without a flag is not usable.
Tally tally_pair(Family family, const char* first, const char* second, const std::vector<int>& usable, char missing);

// The tallies of every pair of a haplotype list, from each entry's
// departures from a reference sequence (the majority character of every
// usable site): a pair differs from the reference pair only at the sites
// where one of the two departs, so its tally costs the length of their two
// departure lists, not of the sequences. When every used site of every
// entry holds A, C, G or T and the rule needs no more than transitions and
// transversions, each entry is two bit planes instead (purine or
// pyrimidine, and which of the two), and a pair costs a few word
// operations per 64 sites.
class PairTallies {
public:
    // False (nothing built) unless every entry has a sequence as long as
    // the first's.
    bool build(const HaplotypeList& haplotypes, const std::vector<int>& usable, Family family, char missing);
    Tally pair(long t, long i) const;
    // Whether the bit planes are in use (for the tests).
    bool bit_planes() const { return planes; }

private:
    bool build_planes(const HaplotypeList& haplotypes, const std::vector<int>& used);

    bool planes = false;
    long usedSites = 0;
    // Entry t's planes: bits[2 * t * words ..) the first, then the second.
    std::size_t words = 0;
    std::vector<std::uint64_t> bits;
    Tally baseline{};
    // Characters are numbered in the order met; the category of a pair of
    // characters numbered a and b is categories[a * letters + b].
    int letters = 0;
    std::vector<unsigned char> categories;
    std::vector<unsigned char> reference;
    std::vector<unsigned char> referenceCategory;
    // The departures of entry t are sites[start[t] .. start[t + 1]) with
    // their characters.
    std::vector<long> start;
    std::vector<int> sites;
    std::vector<unsigned char> characters;
};

}  // namespace ombrecalc::dna_sites

#endif
