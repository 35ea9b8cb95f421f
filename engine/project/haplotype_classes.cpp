#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/owned_append.h"
#include "project/definition_identity.h"
#include "project/dist_mat.h"
#include "project/haplo_db.h"
#include "project/samples.h"
#include "project/structure.h"
#include "run/settings.h"

namespace ombrecalc {

namespace {

// The distance between two definitions, looked up through their matrix
// indices.
double distance(const DistMat& matrix, const HaploDef* a, const HaploDef* b) {
    return matrix.matrix(a->number, b->number);
}

bool fits(const DistMat& matrix, long definitions) {
    return matrix.matrix.constant_mode() || matrix.size == definitions;
}

void add_entry(HaplotypeList& list, HaploDef* def, int count) {
    append_or_end(list, new PHaploDef{def, count}, "Samples::build_one_loci_sample(..)");
}

// The one-allele definition of the list whose allele has that name, made and
// appended when there is none.
HaploDef* definition_of(TAllele* allele, Haplo_DB& list) {
    for (long i = 0; i < list.count(); ++i) {
        const HaploDef* def = list[i];
        if (def->alleles.count() > 0 && std::strcmp(def->alleles[0]->name.c_str(), allele->name.c_str()) == 0)
            return list[i];
    }
    auto* def = new HaploDef();
    def->alleles.Add(allele);
    def->number = static_cast<int>(list.count());
    def->id = std::string("h").append(std::to_string(list.count())).c_str();
    def->content = allele->name;
    def->totalCount = 0;
    if (!list.add(def)) {
        delete def;
        array_detail::out_of_memory("Samples::build_one_loci_sample(..)");
    }
    return def;
}

// The list positions of the definitions; a definition not in the list
// stands at its matrix index.
class DefinitionPositions {
public:
    explicit DefinitionPositions(const Haplo_DB* list) {
        if (list == nullptr) return;
        _at.reserve(static_cast<std::size_t>(list->count()));
        for (long i = 0; i < list->count(); ++i) _at.emplace((*list)[i], i);
    }
    long of(const HaploDef* def) const {
        auto at = _at.find(def);
        return at != _at.end() ? at->second : static_cast<long>(def->number);
    }

private:
    std::unordered_map<const HaploDef*, long> _at;
};

// Two definitions of the same alleles at every locus, missing data
// included: merging their entries changes no statistic of the sites.
bool same_alleles(const HaploDef* a, const HaploDef* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->alleles.count() != b->alleles.count()) return false;
    return a->hasSameAllelicContent(*b) != 0;
}

// An entry passes its count to the one it merges into (its definition's
// usage count to that entry's definition) and is emptied.
void pass_count(PHaploDef& into, PHaploDef& from) {
    into.count += from.count;
    if (into.haploDef != from.haploDef) {
        into.haploDef->totalCount += from.haploDef->totalCount;
        from.haploDef->totalCount = 0;
    }
    from.count = 0;
}

// The emptied entries go; the classes stay marked for K and H.
void close_merge(Population& sample, long entriesBefore) {
    HaplotypeList& e = sample.haplotypes;
    sample.origNumHaplotypes = static_cast<int>(entriesBefore);
    keep_if(e, [](const PHaploDef& entry) { return entry.count != 0; });
    sample.numHaplotypes = static_cast<int>(e.count());
    sample.haplotypeClassesMarked = true;
}

// Within the sample, every later entry of an entry's class that is
// identical to it passes its count to it, in entry order; emptied entries
// go. Entries of different classes never merge and hold different
// definitions, so each class is merged on its own, in any order of the
// classes.
template <class ClassOf, class Same>
void merge_by_class(Population& sample, const ClassOf& class_of, const Same& same) {
    HaplotypeList& e = sample.haplotypes;
    const long m = e.count();
    // The entries by class, each class's in entry order: one sorted list.
    std::vector<std::pair<int, long>> byClass(static_cast<std::size_t>(m));
    for (long a = 0; a < m; ++a) byClass[static_cast<std::size_t>(a)] = {class_of(a), a};
    std::sort(byClass.begin(), byClass.end());
    for (std::size_t first = 0, end = 0; first < byClass.size(); first = end) {
        for (end = first + 1; end < byClass.size() && byClass[end].first == byClass[first].first;) ++end;
        for (std::size_t x = first; x + 1 < end; ++x)
            for (std::size_t y = x + 1; y < end; ++y) {
                const long a = byClass[x].second, b = byClass[y].second;
                if (same(a, b)) pass_count(*e[a], *e[b]);
            }
    }
    close_merge(sample, m);
}

// The same with the entries of one class that hold the same alleles: an
// equivalence, so each entry goes to the first of its alleles, found by a
// hash of the allele addresses instead of a compare with every earlier one.
template <class ClassOf>
void merge_same_alleles_by_class(Population& sample, const ClassOf& class_of) {
    HaplotypeList& e = sample.haplotypes;
    const long m = e.count();
    std::unordered_map<std::uint64_t, std::vector<long>> firsts;
    firsts.reserve(static_cast<std::size_t>(m));
    for (long b = 0; b < m; ++b) {
        const HaploDef* def = e[b]->haploDef;
        std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint32_t>(class_of(b));
        if (def != nullptr)
            for (long l = 0; l < def->alleles.count(); ++l)
                h = ((h << 7) | (h >> 57)) ^ reinterpret_cast<std::uintptr_t>(def->alleles[l]);
        std::vector<long>& bucket = firsts[h];
        long into = -1;
        for (long a : bucket)
            if (class_of(a) == class_of(b) && same_alleles(e[a]->haploDef, def)) {
                into = a;
                break;
            }
        if (into < 0)
            bucket.push_back(b);
        else
            pass_count(*e[into], *e[b]);
    }
    close_merge(sample, m);
}

// Each definition's class, by list position, for K and H.
void mark_classes(Haplo_DB* haplotypes, const int* classOf) {
    for (long i = 0; i < haplotypes->count(); ++i)
        if ((*haplotypes)[i] != nullptr) (*haplotypes)[i]->haplotypeClass = classOf[i];
}

void too_large_locus() {
    *_AOS_ << "\t\tSamples::build_one_loci_sample(..): ERROR the selected loci is too large\n";
}

}  // namespace

void Samples::print_out_haplo_cl(std::fstream*, const DistMat& matrix, Haplo_DB* haplotypes) {
    const long n = haplotypes->count();
    if (!fits(matrix, n)) {
        E.error(ERROR, " Samples::print_out_haplo_cl()", 135);
        return;
    }
    totalNbHaplotypes = static_cast<int>(head_classes(
        n, [&](long i, long j) { return distance(matrix, (*haplotypes)[i], (*haplotypes)[j]) == 0.0; }));
}

void Samples::IdentifyIdenticalHaplotypes(std::fstream*, const DistMat& matrix, Haplo_DB* haplotypes, int* classOf) {
    // classOf is by list position; an entry's definition is found there.
    const DefinitionPositions position(haplotypes);
    mark_classes(haplotypes, classOf);
    for (long p = 0; p < count(); ++p) {
        const HaplotypeList& e = pops[p]->haplotypes;
        merge_by_class(*pops[p], [&](long a) { return classOf[position.of(e[a]->haploDef)]; },
                       [&](long a, long b) {
                           return distance(matrix, e[a]->haploDef, e[b]->haploDef) == 0.0 &&
                                  same_alleles(e[a]->haploDef, e[b]->haploDef);
                       });
    }
}

void Samples::count_haplotype_classes(const DefinitionIdentity& identity, Haplo_DB*) {
    totalNbHaplotypes = static_cast<int>(identity.head_count());
}

void Samples::merge_identical_haplotypes(Haplo_DB* haplotypes, const int* classOf) {
    const DefinitionPositions position(haplotypes);
    mark_classes(haplotypes, classOf);
    for (long p = 0; p < count(); ++p) {
        const HaplotypeList& e = pops[p]->haplotypes;
        std::vector<long> at(static_cast<std::size_t>(e.count()));
        for (long a = 0; a < e.count(); ++a) at[static_cast<std::size_t>(a)] = position.of(e[a]->haploDef);
        // Two definitions of one class are identical where neither has
        // missing data: only those holding the same alleles throughout merge.
        merge_same_alleles_by_class(*pops[p], [&](long a) { return classOf[at[static_cast<std::size_t>(a)]]; });
    }
}

int Samples::build_one_loci_sample(int locus, Samples* source, Structure* structure, Haplo_DB* oneLocusList) {
    constexpr const char* where = "Samples::build_one_loci_sample(..)";
    const char missingText[2] = {source->profile.MissingData, '\0'};
    auto missing = [&](const TAllele* a) { return a == nullptr || a->name == missingText; };
    profile = source->profile;
    for (long s = 0; s < source->count(); ++s) {
        const Population& from = *(*source)[s];
        if (!structure->has_population(&from)) continue;
        auto copy = std::make_unique<Population>();
        copy->initialize();
        copy->profile = profile;
        copy->name = from.name;
        copy->sampleIndex = from.sampleIndex;
        copy->alleleDB = from.alleleDB;
        long entries = 0;
        if (from.profile.GenotypicData) {
            const settings* run = from.profile.run_settings;
            const bool individualLevel = run != nullptr && run->IncludeIndividualLevel;
            // One entry per gene copy: grown by their step, the lists of an
            // individual counted 10^5 times would be copied over and over.
            long copies = 0;
            for (long p = 0; p < from.phenotypes.count(); ++p)
                if (from.phenotypes[p]->abs_freq > 0)
                    copies += 2 * static_cast<long>(std::ceil(from.phenotypes[p]->abs_freq));
            if (!copy->haplotypes.Reserve(copies + 1) || !copy->individualGametes.Reserve(copies + 1))
                throw std::bad_alloc();
            for (long p = 0; p < from.phenotypes.count(); ++p) {
                const TPhenotype& phenotype = *from.phenotypes[p];
                if (!(phenotype.abs_freq > 0)) continue;
                if (phenotype.hapl1 == nullptr || locus >= phenotype.hapl1->alleles.count()) {
                    too_large_locus();
                    return 0;
                }
                TAllele* a1 = phenotype.hapl1->alleles[locus];
                // A second gamete shorter than the first is missing where it ends.
                TAllele* a2 = phenotype.hapl2 != nullptr && locus < phenotype.hapl2->alleles.count()
                                  ? phenotype.hapl2->alleles[locus]
                                  : nullptr;
                const long repeats = static_cast<long>(std::ceil(phenotype.abs_freq));
                for (long r = 0; r < repeats; ++r) {
                    if ((missing(a1) || missing(a2)) && individualLevel) continue;
                    HaploDef* defs[2] = {nullptr, nullptr};
                    TAllele* pair[2] = {a1, a2};
                    for (int g = 0; g < 2; ++g) {
                        if (missing(pair[g])) continue;
                        defs[g] = definition_of(pair[g], *oneLocusList);
                        ++defs[g]->totalCount;
                        add_entry(copy->haplotypes, defs[g], 1);
                        ++entries;
                    }
                    for (HaploDef* def : defs) {
                        if (def == nullptr) continue;
                        add_entry(copy->individualGametes, def, 1);
                        copy->sampleSize += 1.0;
                    }
                }
            }
            copy->origNumHaplotypes = static_cast<int>(entries);
        } else {
            for (long h = 0; h < from.haplotypes.count(); ++h) {
                const PHaploDef& entry = *from.haplotypes[h];
                if (entry.haploDef == nullptr || locus >= entry.haploDef->alleles.count()) {
                    too_large_locus();
                    return 0;
                }
                TAllele* allele = entry.haploDef->alleles[locus];
                if (missing(allele)) continue;
                add_entry(copy->haplotypes, definition_of(allele, *oneLocusList), entry.count);
                entries += entry.count;
            }
            copy->origNumHaplotypes = static_cast<int>(entries);
            copy->sampleSize = static_cast<double>(entries);
        }
        if (copy->sampleSize > 0.0) copy->inverseSampleSize = 1.0 / copy->sampleSize;
        copy->check_phaplodef_redond();
        copy->numHaplotypes = static_cast<int>(copy->haplotypes.count());
        Population* kept = copy.release();
        append_or_end(pops, kept, where);
        if (entries == 0) {
            E.error(WARNING, where, 208);
            *_AOS_ << "\t\tSamples::build_one_loci_sample(..): Population '" << from.name
                   << "' does not contain any data at locus #" << locus + 1
                   << ".\n\t\tIt is therefore impossible to make an AMOVA for this locus" << std::endl;
            return 0;
        }
    }
    return 1;
}

}  // namespace ombrecalc
