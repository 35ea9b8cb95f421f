/*
 * Runs an analysis of molecular variance over a structure of groups, samples and gene copies, all
 * from the constructor: it sets up the work arrays, picks a design from the data and settings,
 * runs that design's routine and then, if asked, the pairwise distances. The gene copies lie in
 * one common vector of haplotype ids, one block per sample, and the permutation schemes shuffle
 * either that vector or the order of the samples. A shuffle changes only this shared state, so the
 * matching distribute method has to follow before the samples or groups see the new arrangement.
 * The sums of squares then come from the distance matrix, and the results go to a
 * null-distribution file and a tab-separated batch row.
 */
#include "comparisons/amova.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <new>
#include <ostream>
#include <string>

#include "foundation/machine_memory.h"
#include "foundation/random_numbers.h"
#include "project/dist_mat.h"
#include "project/haplo_db.h"
#include "project/samples.h"
#include "project/structure.h"
#include "run/batch_streams.h"
#include "run/settings.h"

namespace ombrecalc {

namespace {

constexpr long amovaBit = task::amova;
constexpr long pairwiseOrMantelBits = task::pairwiseDistances | task::mantel;

// "20/12/2024 at 13:05:09)": the closing parenthesis belongs to it.
my_string date_now() {
    std::time_t now = std::time(nullptr);
    // Starts empty so that a failed localtime gives an empty date and not stray characters.
    char text[64] = "";
    if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%d/%m/%Y at %H:%M:%S)", local);
    return my_string(text);
}

// The argument is a fresh 1 on each call, so the position in the random sequence is kept inside
// ran3, and the order of calls decides which numbers a shuffle gets.
double draw() {
    long one = 1;
    return ran3(&one);
}

// Every gene copy of the structure is laid out in ints, its individuals
// listed: refused, before anything is had, when the copies are more than an
// int counts or than this machine holds.
struct LayoutRefused {};

// Counts one int per gene copy, one spare, and one start position per pair of copies: 1000 copies
// in 500 pairs need 1501 ints. The sum is done in double so that a huge count cannot overflow
// before it is compared.
bool layout_fits(long copies, long pairs) {
    const double bytes = (static_cast<double>(copies) + 1.0 + static_cast<double>(pairs)) * sizeof(int);
    if (copies < INT_MAX && machine_can_hold(bytes)) return true;
    report_bad_input("the samples hold " + std::to_string(copies) + " gene copies, which the AMOVA lays out in " +
                     std::to_string(static_cast<long long>(bytes / 1048576.0)) + " MB, more than " +
                     (copies < INT_MAX ? "the " + std::to_string(static_cast<long long>(machine_memory() / 1048576.0)) +
                                             " MB of this machine"
                                       : std::string("2147483647 copies")));
    return false;
}

}  // namespace

Amova::Amova(settings& s, Structure* structure_, Samples* samples_, DistMat* dist_mat_, Haplo_DB* haplo_db_,
             TAlleleDB* allele_db_, Mantel* mantel, int report, int locus, amova_results* results_)
    : the_settings(s),
      structure(structure_),
      samples(samples_),
      dist_mat(dist_mat_),
      haplo_db(haplo_db_),
      allele_db(allele_db_),
      the_mantel(mantel),
      report_flag(report),
      locus_flag(locus),
      results(results_) {
    // The task bits and the settings are independent switches: the work arrays are also needed by
    // pairwise FST and the mismatch output, with no AMOVA asked for, and the pairwise part can run
    // without them.
    const long task = s.TaskNumber;
    const bool analysis = (task & amovaBit) != 0 && (s.HaplAMOVA != 0 || s.LocByLocAMOVA != 0);
    const bool workArrays = analysis || s.ComputePairwiseFST != 0 || s.PrintMissIntermatchs != 0;
    const bool pairwise = (task & pairwiseOrMantelBits) != 0 || s.ComputeDeltaMuSqr != 0;
    if (workArrays) {
        const bool genotypic = samples->profile.GenotypicData != 0;
        for (long i = 0; i < samples->count(); ++i) {
            Population& p = *(*samples)[i];
            // Only a pointer is set, so the population must outlive its use here. It has to be set
            // before initialize(), which counts and lays out the copies through it.
            p.currentHaplotypes = genotypic ? &p.individualGametes : &p.haplotypes;
        }
        try {
            initialize();
        } catch (const AmovaFatalError&) {
            // initialize() may stop halfway, leaving null places in pops, so only the populations
            // already entered give back their permutation vectors before the error goes on.
            for (Population* p : pops)
                if (p != nullptr) p->DeletePermutationVectors();
            throw;
        }
        if (analysis) {
            s.build_sigm_histo_f_name();
            const int groups = static_cast<int>(group_pops.size());
            const int firstGroup = groups > 0 ? static_cast<int>(group_pops[0].size()) : 0;
            design = choose_design(samples->profile.GenotypicData, samples->profile.GameticPhase, indiv_level,
                                   s.RecessiveAllelesEM, s.ComputeConventionalFST, groups, firstGroup);
            // With the individual level on, initialize() has set num_units to individuals, half
            // the genes. These designs count gene copies instead: 40 genes give 40 units, not 20.
            if (design == 3 || design == 5 || design == 7 || design == 8) num_units = total_genes;
            if (std::ostream* row = batch_row()) {
                *row << settings::input_file << '\t';
                // Marks a row begun but not ended; end_row() clears it, so the check after the
                // design adds a line end only when the routine has not done so.
                batch_row_open = true;
            }
            using Design = int (Amova::*)();
            // Indexed by the code from choose_design(), so the order of the entries must follow
            // those codes. Codes 0 and 1 have no routine, and the range test below keeps them from
            // being called.
            static const Design routines[11] = {nullptr,
                                                nullptr,
                                                &Amova::AMOVA_1G_1P_I,
                                                &Amova::AMOVA_1G_P_H,
                                                &Amova::AMOVA_1G_P_I,
                                                &Amova::AMOVA_G_P_H,
                                                &Amova::AMOVA_G_P_I,
                                                &Amova::AMOVA_1G_P_IH,
                                                &Amova::AMOVA_G_P_IH,
                                                &Amova::AMOVA_1G_P_RIH,
                                                &Amova::AMOVA_G_P_RIH};
            if (design >= 2 && design <= 10) {
                (this->*routines[design])();
                results->type = record_type(design);
            }
            // A design that stopped early, or none, still ends its row.
            if (batch_row_open) end_row(batch_row());
        }
        for (Population* p : pops) p->DeletePermutationVectors();
    }
    // Comes after the permutation vectors are deleted, so CalcPairDist() cannot count on them. The
    // other work arrays are still there if they were made; without an analysis they stay until the
    // destructor.
    if (pairwise) CalcPairDist();
    if (analysis) clean();
}

Amova::~Amova() { clean(); }

// Returns the code of the design, or 0 when the structure cannot be analysed, as with no groups.
// Genotypic data of known phase, with the individual level on, give 6 for several groups, 4 for
// one group of several samples and 2 for one group of a single sample.
int Amova::choose_design(int genotypic, int phaseKnown, int individualLevel, int recessiveEM, int conventionalFST,
                         int groups, int firstGroupSize) {
    if (groups <= 0) return 0;
    const bool oneGroup = groups == 1;
    // Only the first group's size is looked at, which is enough because the answer matters just
    // when there is one group.
    const bool several = firstGroupSize > 1;
    auto on_gene_copies = [&] { return oneGroup ? (several ? 3 : 0) : 5; };
    if (!genotypic) return on_gene_copies();
    if (phaseKnown) {
        if (!individualLevel) return on_gene_copies();
        return oneGroup ? (several ? 4 : (firstGroupSize == 1 ? 2 : 0)) : 6;
    }
    // Reached only with the phase unknown. The recessive setting goes first and so overrides the
    // individual level; conventional FST then turns what would be 4 or 6 into 7 or 8.
    if (recessiveEM) return oneGroup ? (several ? 9 : 0) : 10;
    if (individualLevel && !conventionalFST) return oneGroup ? (several ? 4 : 2) : 6;
    return oneGroup ? (several ? 7 : 0) : 8;
}

// Translates a design code into the numbering used in the results, which has another order: design
// 2 is stored as 6, 3 as 1 and 10 as 8. A code out of range gives 0.
int Amova::record_type(int code) {
    static const int types[11] = {0, 0, 6, 1, 2, 3, 4, 7, 5, 9, 8};
    return code >= 0 && code <= 10 ? types[code] : 0;
}

void Amova::initialize() {
    indiv_level = the_settings.IncludeIndividualLevel;
    num_perm = the_settings.NumPermutationsAMOVA;
    run_date = date_now();
    const bool grouped = structure->groups != nullptr && structure->groupSizes != nullptr;
    const int G = grouped && structure->nbGroups > 0 ? structure->nbGroups : 0;
    const int P = structure->nbSamplesInGroups > 0 ? structure->nbSamplesInGroups : 0;
    const int K = haplotype_ids();
    auto out_of_memory = [] {
        E.error(MEMORY, "Amova::initialize()", 0);
        throw AmovaFatalError();
    };
    try {
        group_pair_sums.create(G);
        pop_pair_sums.create(P);
        // Catches a create() that returns without throwing but leaves a matrix of the wrong size,
        // which later indexing would overrun.
        if (group_pair_sums.dim() != G || pop_pair_sums.dim() != P) out_of_memory();
        group_genes.assign(static_cast<std::size_t>(G), 0.0);
        group_ssd.assign(static_cast<std::size_t>(G), 0.0);
        num_units = pair_sum_total = total_genes = 0;
        pops.assign(static_cast<std::size_t>(P), nullptr);
        group_pops.assign(static_cast<std::size_t>(G), {});
        pop_fst.assign(static_cast<std::size_t>(P), 0.0);
        pop_fis.assign(static_cast<std::size_t>(P), 0.0);
        pop_fis_count.assign(static_cast<std::size_t>(P), 0.0);
        // Sample indices must be exactly 0 to P - 1, each used once, since they address the arrays
        // directly. A bad or repeated index is noted here and skipped; a gap shows afterwards as a
        // null place in pops. Both end in a fatal error.
        bool numbered = true;
        for (int g = 0; g < G; ++g) {
            const TGroup& members = structure->groups[g];
            // The stated size and the real length of the list may differ; the smaller one keeps
            // members[m] within the list.
            const long size = std::min<long>(structure->groupSizes[g], members.count());
            group_pops[static_cast<std::size_t>(g)].reserve(static_cast<std::size_t>(size > 0 ? size : 0));
            for (long m = 0; m < size; ++m) {
                Population* p = members[m];
                const int index = p->sampleIndex;
                if (index < 0 || index >= P || pops[static_cast<std::size_t>(index)] != nullptr) {
                    numbered = false;
                    continue;
                }
                group_genes[static_cast<std::size_t>(g)] += p->sampleSize;
                group_pops[static_cast<std::size_t>(g)].push_back(p);
                pops[static_cast<std::size_t>(index)] = p;
                total_genes += p->sampleSize;
                p->CreatePermutationVectors(K);
            }
        }
        if (!numbered || std::find(pops.begin(), pops.end(), nullptr) != pops.end()) {
            E.error(ERROR, "Amova::initialize()", 59);
            throw AmovaFatalError();
        }
        // pops gets reordered by PPAG(), while this copy keeps the order by sample index for
        // printing.
        pops_by_index = pops;
        // Room for every gene copy the lists lay out, whatever the samples'
        // sizes claim.
        long copies = 0, pairs = 0;
        for (const Population* p : pops) {
            long own = 0;
            for (long e = 0; e < p->currentHaplotypes->count(); ++e) {
                const PHaploDef* entry = (*p->currentHaplotypes)[e];
                if (entry != nullptr && entry->count > 0) own += entry->count;
            }
            copies += own;
            pairs += own / 2;
        }
        if (!layout_fits(copies, pairs)) throw LayoutRefused{};
        // Takes the larger of the two counts, plus one: 10 copies listed, 3 samples and 12 claimed
        // genes give max(10, 15) + 1 = 16 places.
        HaplotypeIndexVector.assign(static_cast<std::size_t>(std::max<long>(copies, P + static_cast<long>(total_genes)) + 1), 0);
        block_start.assign(static_cast<std::size_t>(P), 0);
        block_length.assign(static_cast<std::size_t>(P), 0);
        first_individual.assign(static_cast<std::size_t>(P), 0);
        individuals_of.assign(static_cast<std::size_t>(P), 0);
        individual_start.reserve(static_cast<std::size_t>(pairs));
        if (indiv_level) {
            num_units = 0.5 * total_genes;
            // One place per individual, whether counted from the claimed sizes or from the pairs
            // really laid out, so compute_SSDWI() has room for each pair.
            const std::size_t slots = static_cast<std::size_t>(std::max<long>(static_cast<long>(num_units), pairs));
            indiv_values.assign(slots, 0.0);
            indiv_within.assign(slots, 0.0);
        } else {
            num_units = total_genes;
            indiv_values.clear();
            indiv_within.clear();
        }
    } catch (const std::bad_alloc&) {
        out_of_memory();
    } catch (const LayoutRefused&) {
        // Refused by name: the run fails as when memory runs out.
        throw std::bad_alloc();
    }
    work_arrays = true;
    load_HaplotypeIndexVector();
}

int Amova::haplotype_ids() const {
    // A matrix in constant mode covers every id of the list.
    int K = dist_mat->size;
    // The ids index the permutation vectors, so the larger count must win: a constant matrix of
    // size 4 with 9 haplotypes listed gives 9.
    if (dist_mat->matrix.constant_mode() && haplo_db != nullptr && haplo_db->count() > K)
        K = static_cast<int>(haplo_db->count());
    return K;
}

void Amova::clean() {
    // Makes a second call harmless: the constructor cleans after an analysis and the destructor
    // calls this again.
    if (!work_arrays) return;
    work_arrays = false;
    group_genes = {};
    group_ssd = {};
    pops = {};
    pops_by_index = {};
    group_pops = {};
    HaplotypeIndexVector = {};
    indiv_values = {};
    indiv_within = {};
    pop_fst = {};
    pop_fis = {};
    pop_fis_count = {};
    block_start = {};
    block_length = {};
    individual_start = {};
    first_individual = {};
    individuals_of = {};
    pop_pair_sums.destroy();
    group_pair_sums.destroy();
}

// Writes each sample's copies as one block, in the order of pops, and notes where it starts and
// how long it is. Successive copies are then paired as individuals: a block of 5 copies starting
// at 10 gives individuals at 10 and 12, and the last copy stays unpaired.
void Amova::load_HaplotypeIndexVector() {
    int position = 0;
    individual_start.clear();
    for (Population* p : pops) {
        const std::size_t index = static_cast<std::size_t>(p->sampleIndex);
        block_start[index] = position;
        const HaplotypeList& list = *p->currentHaplotypes;
        for (long e = 0; e < list.count(); ++e) {
            const PHaploDef* entry = list[e];
            if (entry == nullptr) continue;
            // A copy without a definition gets -1, which individual_distance() treats as outside
            // the matrix and counts as distance 0.
            const int id = entry->haploDef != nullptr ? entry->haploDef->number : -1;
            for (int c = 0; c < entry->count; ++c) HaplotypeIndexVector[static_cast<std::size_t>(position++)] = id;
        }
        block_length[index] = position - block_start[index];
        first_individual[index] = static_cast<int>(individual_start.size());
        for (int k = block_start[index]; k + 1 < position; k += 2) individual_start.push_back(k);
        individuals_of[index] = static_cast<int>(individual_start.size()) - first_individual[index];
    }
    distribute_HaplotypeIndexVector();
}

// Hands each sample its block of the common vector again. Needed after a shuffle of gene copies or
// individuals, because those swap ids in the vector only; block starts and lengths do not change.
void Amova::distribute_HaplotypeIndexVector() {
    for (Population* p : pops) {
        const std::size_t index = static_cast<std::size_t>(p->sampleIndex);
        p->SetUpVectorsAfterPermutation(HaplotypeIndexVector.data() + block_start[index], block_length[index]);
    }
}

// Refills the groups from pops in sequence, keeping their sizes: groups of 2 and 3 take places 0
// to 1 and 2 to 4. This is what makes a PPAG() shuffle reach the groups.
void Amova::distribute_populations() {
    std::size_t offset = 0;
    for (std::vector<Population*>& group : group_pops) {
        for (std::size_t j = 0; j < group.size(); ++j) group[j] = pops[offset + j];
        offset += group.size();
    }
}

// Sums of squared deviations.

void Amova::compute_SSDP() {
    const std::size_t P = pops.size();
    for (std::size_t a = 0; a < P; ++a) {
        Population& p = *pops[a];
        const int i = p.sampleIndex;
        // The cells are addressed by sample index and not by place in pops, so a reordered pops
        // still writes each pair to its own cell.
        pop_pair_sums(i, i) = *p.ComputeSSDWP(*dist_mat);
        for (std::size_t b = a + 1; b < P; ++b) pop_pair_sums(i, pops[b]->sampleIndex) = p.ComputeSSDAP(pops[b], *dist_mat);
    }
}

double Amova::compute_total_SSD() {
    pair_sum_total = 0;
    const int P = static_cast<int>(pops.size());
    // Starting j at i takes the within-sample sums on the diagonal and each pair of samples once.
    for (int i = 0; i < P; ++i)
        for (int j = i; j < P; ++j) pair_sum_total += pop_pair_sums(i, j);
    return pair_sum_total;
}

namespace {

// The distance between the two gene copies of an individual; 0 when one of
// them is not a haplotype of the matrix.
double individual_distance(const TriMat& d, int K, int x, int y) {
    if (x < 0 || y < 0 || x >= K || y >= K) return 0.0;
    return d(x, y);
}

}  // namespace

// Half the distance between an individual's two copies is its sum of squares: distances 2, 0 and 3
// in a sample add up to 2.5. The result is a pointer to ssd[4], which the next call overwrites.
double* Amova::compute_SSDWI() {
    ssd[4] = 0;
    const TriMat& d = dist_mat->matrix;
    std::size_t k = 0;
    for (Population* p : pops) {
        const std::size_t index = static_cast<std::size_t>(p->sampleIndex);
        const int K = p->permCapacity;
        double sum = 0;
        const int first = first_individual[index];
        for (int m = first; m < first + individuals_of[index]; ++m) {
            const int at = individual_start[static_cast<std::size_t>(m)];
            const double distance =
                individual_distance(d, K, HaplotypeIndexVector[static_cast<std::size_t>(at)],
                                    HaplotypeIndexVector[static_cast<std::size_t>(at) + 1]);
            sum += distance;
            // Adds to what earlier calls left, so the values build up over calls until the array
            // is assigned anew. The size test also covers the empty array used when the individual
            // level is off.
            if (k < indiv_within.size()) indiv_within[k] += distance;
            ++k;
        }
        p->ssdWithinIndividuals = 0.5 * sum;
        ssd[4] += p->ssdWithinIndividuals;
    }
    return &ssd[4];
}

double Amova::within_individuals_pair_sum() const {
    const TriMat& d = dist_mat->matrix;
    // Any sample would do, as initialize() creates the vectors of all of them with the same K.
    const int K = pops.empty() ? 0 : pops[0]->permCapacity;
    double sum = 0;
    for (int at : individual_start)
        sum += individual_distance(d, K, HaplotypeIndexVector[static_cast<std::size_t>(at)],
                                   HaplotypeIndexVector[static_cast<std::size_t>(at) + 1]);
    return sum;
}

// Permutation schemes.

template <class Swap>
void Amova::shuffle(int first, int last, int stop, Product product, Swap swap) {
    for (int k = last; k >= stop; --k) {
        const double u = draw();
        int partner;
        switch (product) {
            case Product::single:
                // The product is taken in float here and in double in the next case. The rounding
                // can differ, and so can the partner, so changing a caller's mode can change its
                // results for the same seed.
                partner = first + static_cast<int>(static_cast<float>(u) * static_cast<float>(k - first));
                break;
            case Product::doubled: partner = first + static_cast<int>(u * static_cast<double>(k - first)); break;
            // Leaves first out of the sum, so this mode suits only a range that begins at 0, as in
            // PPAG().
            default: partner = static_cast<int>(std::floor(u * k)); break;
        }
        swap(k, partner);
    }
}

void Amova::PPAG() {
    if (group_pops.empty()) return;
    const int P = static_cast<int>(pops.size());
    shuffle(0, P - 1, static_cast<int>(group_pops[0].size()), Product::floored,
            [this](int a, int b) { std::swap(pops[static_cast<std::size_t>(a)], pops[static_cast<std::size_t>(b)]); });
}

namespace {

auto swap_copies(std::vector<int>& v) {
    return [&v](int a, int b) { std::swap(v[static_cast<std::size_t>(a)], v[static_cast<std::size_t>(b)]); };
}

}  // namespace

// Shuffles gene copies among the samples of one group. The running start relies on the blocks
// lying in the vector group after group, in the order of group_pops; otherwise copies would cross
// group borders.
void Amova::PHAPWG() {
    int start = 0;
    for (const std::vector<Population*>& group : group_pops) {
        if (group.empty()) continue;
        int length = 0;
        for (const Population* p : group) length += block_length[static_cast<std::size_t>(p->sampleIndex)];
        const int stop = start + block_length[static_cast<std::size_t>(group[0]->sampleIndex)];
        shuffle(start, start + length - 1, stop, Product::single, swap_copies(HaplotypeIndexVector));
        start += length;
    }
}

void Amova::PHAIWP() {
    for (const Population* p : pops) {
        const std::size_t index = static_cast<std::size_t>(p->sampleIndex);
        const int start = block_start[index];
        // Stops at the third copy, since the first two form one individual and their order does
        // not change the distance between them. A sample of one or two copies is left as it is.
        shuffle(start, start + block_length[index] - 1, start + 2, Product::single, swap_copies(HaplotypeIndexVector));
    }
}

void Amova::PHAPAG() {
    if (pops.empty()) return;
    int length = 0;
    for (int l : block_length) length += l;
    shuffle(0, length - 1, block_length[static_cast<std::size_t>(pops[0]->sampleIndex)], Product::single,
            swap_copies(HaplotypeIndexVector));
}

// first, count and stop are places in individual_start, not in the id vector. Both copies move
// together, so each genotype stays whole: swapping individuals at 10 and 14 exchanges ids 10 with
// 14 and 11 with 15.
void Amova::shuffle_individuals(int first, int count, int stop) {
    shuffle(first, first + count - 1, stop, Product::doubled, [this](int a, int b) {
        const std::size_t x = static_cast<std::size_t>(individual_start[static_cast<std::size_t>(a)]);
        const std::size_t y = static_cast<std::size_t>(individual_start[static_cast<std::size_t>(b)]);
        std::swap(HaplotypeIndexVector[x], HaplotypeIndexVector[y]);
        std::swap(HaplotypeIndexVector[x + 1], HaplotypeIndexVector[y + 1]);
    });
}

void Amova::PIAPWG() {
    int start = 0;
    for (const std::vector<Population*>& group : group_pops) {
        if (group.empty()) continue;
        int count = 0;
        for (const Population* p : group) count += individuals_of[static_cast<std::size_t>(p->sampleIndex)];
        shuffle_individuals(start, count, start + individuals_of[static_cast<std::size_t>(group[0]->sampleIndex)]);
        start += count;
    }
}

// Moves whole individuals among all samples regardless of group; an unpaired last copy of a sample
// has no entry in individual_start and stays in place.
void Amova::PIAPAG() {
    if (pops.empty()) return;
    shuffle_individuals(0, static_cast<int>(individual_start.size()),
                        individuals_of[static_cast<std::size_t>(pops[0]->sampleIndex)]);
}

// Null-distribution file lines.

void Amova::print_popvect(std::ofstream* file) {
    *file << "\nList of populations:\n\n";
    // Numbers from 1 in the unpermuted order, so the numbers match those print_p() writes for each
    // permutation.
    for (std::size_t i = 0; i < pops_by_index.size(); ++i)
        *file << "   " << i + 1 << " : " << pops_by_index[i]->name << "\n";
    *file << "\n\n";
}

void Amova::print_p(FloatsAndPops& record, std::ofstream* file) {
    *file << '[';
    // Runs on across the groups because pop_order is one flat list. Groups of 2 and 1 with order
    // 2, 0, 1 print as [3,1],[2].
    int position = 0;
    for (std::size_t g = 0; g < group_pops.size(); ++g) {
        for (std::size_t j = 0; j < group_pops[g].size(); ++j, ++position) {
            if (position >= record.count) continue;
            if (j > 0) *file << ',';
            *file << record.pop_order[static_cast<std::size_t>(position)] + 1;
        }
        if (g + 1 < group_pops.size()) *file << "],[";
    }
    *file << "]\t\t";
    put_OMR_DOUBLE(record.value, *file);
    // Clears the plus-sign flag so that it cannot carry over to numbers written later to the same
    // stream.
    file->unsetf(std::ios::showpos);
    *file << '\n';
}

// The row of "amovares.sum".

std::ostream* Amova::batch_row() const { return _AMOVA_RES_ && ofs_amova_res != nullptr ? ofs_amova_res : nullptr; }

void Amova::write_observed_row(const int (&dfs)[4], const double (&components)[4], const double (&indices)[4]) {
    std::ostream* row = batch_row();
    if (row == nullptr || !report_flag) return;
    for (int d : dfs) *row << d << '\t';
    for (double v : components) *row << v << '\t';
    // No tab after the last index: write_permutation_row() begins with its own, so the columns
    // join without an empty one.
    for (int i = 0; i < 4; ++i) *row << indices[i] << (i < 3 ? "\t" : "");
}

void Amova::write_permutation_row(const double (&pValues)[4]) {
    std::ostream* row = batch_row();
    if (row == nullptr) return;
    *row << '\t' << num_perm;
    for (double p : pValues) *row << '\t' << p;
    end_row(row);
}

void Amova::end_row(std::ostream* row) {
    if (row != nullptr) *row << '\n';
    // Cleared even when there is no stream, so the constructor does not try to end the row again.
    batch_row_open = false;
}

}  // namespace ombrecalc
