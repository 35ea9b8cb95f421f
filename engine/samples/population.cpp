/*
 * Manages the life of a sample: construction, emptying, copying, counting its haplotype classes
 * and holding the contingency table. Construction and assignment both go through initialize, which
 * resets the basic fields and calls clean to empty the lists, vectors and frequency database. The
 * contingency table lies outside that path: clean does not touch it, and clear_table frees it for
 * the destructor and before each new allocation.
 */
#include "samples/population.h"

#include <new>
#include <unordered_map>
#include <vector>

#include "foundation/errors.h"
#include "foundation/owned_append.h"

namespace ombrecalc {

Population::Population() : haplotypes(9, 100), individualGametes(9, 100), currentHaplotypes(&haplotypes) {
    initialize();
}

Population::Population(const my_string& sample_name) : Population() { name = sample_name; }

Population::~Population() {
    clean();
    clear_table(nullptr);
}

void Population::test_methods(settings&) {}

// An entry without a class always gets its own element, while entries of one class are summed
// where that class first appeared. Classes 4, none, 4 with counts 3, 2, 5 give 8, 2.
std::vector<double> Population::haplotype_class_counts() const {
    std::vector<double> counts;
    counts.reserve(static_cast<std::size_t>(haplotypes.count()));
    std::unordered_map<int, std::size_t> at;
    for (long i = 0; i < haplotypes.count(); ++i) {
        const PHaploDef& entry = *haplotypes[i];
        const int c = haplotypeClassesMarked && entry.haploDef != nullptr ? entry.haploDef->haplotypeClass : -1;
        if (c < 0) {
            counts.push_back(entry.count);
            continue;
        }
        // The size before the push is the index the new class will take; for a class already seen
        // emplace changes nothing and returns the stored index.
        const auto [place, added] = at.emplace(c, counts.size());
        if (added)
            counts.push_back(entry.count);
        else
            counts[place->second] += entry.count;
    }
    return counts;
}

int Population::distinct_haplotypes() const {
    if (!haplotypeClassesMarked) return numHaplotypes;
    return static_cast<int>(haplotype_class_counts().size());
}

void Population::clean_bnum() {}

void Population::initialize() {
    name = "";
    sampleIndex = -1;
    numHaplotypes = 0;
    haplotypeClassesMarked = false;
    sampleSize = 0.0;
    permLength = 0;
    gametesFromPhenotypes = 0;
    ldDegreesOfFreedom = 0;
    alleleDB = nullptr;
    clean();
}

void Population::clean() {
    DeletePermutationVectors();
    phenotypes.destroy();
    haplotypes.Flush();
    individualGametes.Flush();
    double all = 2.0;
    haploFreqDB.cleanDB(all);
    haploFreqDB.empty();
    polymorphicLoci.clear();
}

void Population::DeletePermutationVectors() {
    permCounts.clear();
    permHaplotypeIds.clear();
    permLength = 0;
    permCapacity = 0;
}

void Population::clear_table(int* lastRow) {
    if (contingencyTable != nullptr) {
        // A row given as 3 frees rows 0 to 4, and -1 frees row 0 alone; anything lower frees just
        // the array of row pointers. The value must match the table's real size, since
        // contingencyRows is not consulted then.
        const int rows = lastRow != nullptr ? (*lastRow >= -1 ? *lastRow + 2 : 0) : contingencyRows;
        for (int i = 0; i < rows; ++i) delete[] contingencyTable[i];
        delete[] contingencyTable;
        contingencyTable = nullptr;
    }
    contingencyRows = 0;
}

void Population::allocate_table(int rows, int columns) {
    clear_table(nullptr);
    const auto r = static_cast<std::size_t>(rows > 0 ? rows : 0);
    const auto c = static_cast<std::size_t>(columns > 0 ? columns : 0);
    contingencyTable = new int*[r]();
    try {
        for (std::size_t i = 0; i < r; ++i) {
            contingencyTable[i] = new int[c]();
            // Raised after each row succeeds, so if row 3 cannot be had, clear_table frees exactly
            // rows 0 to 2.
            contingencyRows = static_cast<int>(i) + 1;
        }
    } catch (const std::bad_alloc&) {
        clear_table(nullptr);
        throw;
    }
}

Population& Population::operator=(const Population& source) {
    // Without this test initialize would empty the source before anything was copied.
    if (this == &source) return *this;
    initialize();
    name = source.name;
    sampleIndex = source.sampleIndex;
    numHaplotypes = source.numHaplotypes;
    haplotypeClassesMarked = source.haplotypeClassesMarked;
    sampleSize = source.sampleSize;
    inverseSampleSize = source.inverseSampleSize;
    recessiveAlleles = source.recessiveAlleles;
    ssdWithin = source.ssdWithin;
    ssdWithinScaled = source.ssdWithinScaled;
    ssdWithinIndividuals = source.ssdWithinIndividuals;
    haploFreqDB = source.haploFreqDB;
    phenotypes = source.phenotypes;
    profile = source.profile;
    ldDegreesOfFreedom = source.ldDegreesOfFreedom;
    for (long i = 0; i < source.haplotypes.count(); ++i) {
        // The entry is new but its haploDef pointer is shared, so the definitions must outlive
        // both samples.
        PHaploDef* entry = new (std::nothrow) PHaploDef(*source.haplotypes[i]);
        if (entry != nullptr && haplotypes.Add(entry) == 0) delete entry;  // a lost entry is dropped
    }
    // The loci are copied only along with haplotypes; a copy that runs out of memory leaves the
    // list empty and is reported.
    if (source.haplotypes.count() > 0 && !source.polymorphicLoci.empty()) {
        try {
            polymorphicLoci = source.polymorphicLoci;
        } catch (const std::bad_alloc&) {
            polymorphicLoci.clear();
            E.error(MEMORY, "Population::operator=()", 0);
        }
    }
    return *this;
}

}  // namespace ombrecalc
