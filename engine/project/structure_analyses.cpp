// The analyses of genetic structure at one level: the distance matrix
// between haplotypes, the AMOVA over all loci and locus by locus, the
// pairwise comparisons and the exact tests of differentiation.

#include <fstream>
#include <memory>
#include <new>
#include <vector>

#include "comparisons/amova.h"
#include "comparisons/amova_table.h"
#include "comparisons/diff_inter_pop.h"
#include "foundation/errors.h"
#include "project/project.h"
#include "samples/pop_genetics.h"
#include "samples/popul_standard.h"
#include "samples/sample_kinds.h"

namespace ombrecalc {

namespace {

// Masks into TaskNumber of the settings, where each analysis is asked for by its own bit. The
// methods below clear bits for the span of a call and set them again afterwards, so a copy taken
// earlier can differ from the field.
constexpr long amovaBit = task::amova;
constexpr long pairwiseBit = task::pairwiseDistances;
constexpr long distanceMatrixBit = task::distanceMatrix;
constexpr long exactTestBit = task::exactTest;
constexpr long mantelBit = task::mantel;

// The engine's population indices: the members of the groups first, group
// by group (a sample met twice keeps its first number), then the other
// samples in collection order.
void number_samples(Structure& structure, Samples& samples) {
    // -1 marks a sample as not yet numbered. Both passes below rely on it, and indices left by an
    // earlier run would otherwise be taken for new ones.
    for (long i = 0; i < samples.count(); ++i) samples[i]->sampleIndex = -1;
    int next = 0;
    for (int g = 0; g < structure.nbGroups; ++g) {
        const TGroup& group = structure.groups[g];
        for (long m = 0; m < group.count(); ++m)
            if (group[m] != nullptr && group[m]->sampleIndex == -1) group[m]->sampleIndex = next++;
    }
    // The samples outside the groups follow on without a gap. With samples a, b, c and the groups
    // {c} and {a}, c gets 0, a gets 1 and b gets 2 here.
    for (long i = 0; i < samples.count(); ++i)
        if (samples[i]->sampleIndex == -1) samples[i]->sampleIndex = next++;
}

// Replaces the labels with one per definition in list order, so label i names row i of a matrix
// computed from this same list.
void label_by_definitions(DistMat& matrix, const Haplo_DB& list) {
    matrix.labels.assign(static_cast<std::size_t>(list.count()), my_string());
    for (long i = 0; i < list.count(); ++i) matrix.labels[static_cast<std::size_t>(i)] = list[i]->id;
}

// A whole copy of a matrix, its constant mode and constants included.
void copy_matrix(DistMat& to, const DistMat& from) {
    // The mode and the two constants are set again after the assignment, so the copy has them
    // whatever the assignment itself carries over.
    to = from;
    to.matrix.set_constant_mode(from.matrix.constant_mode());
    to.matrix.set_constants(from.matrix.diagonal_constant(), from.matrix.off_diagonal_constant());
}

}  // namespace

// Judges the structure from its two counts alone and reports a warning for each reason found. A
// structure with no groups and no memberships passes through the three tests and gives 123, 124
// and 125 before the 0.
int Project::IsAmovaStructure() {
    constexpr const char* where = "Project::IsAmovaStructure()";
    const int memberships = structure->nbSamplesInGroups;
    const int groups = structure->nbGroups;
    bool fit = true;
    if (memberships == 0) {
        E.error(WARNING, where, 123);
        fit = false;
    }
    if (groups == 0) {
        E.error(WARNING, where, 124);
        fit = false;
    }
    // As many groups as memberships leaves no samples to compare within groups: three groups of
    // one sample give 3 == 3 and are refused. A single group with one sample is let through, and
    // two groups holding three samples differ in the counts and pass.
    if (groups == memberships && groups != 1) {
        E.error(WARNING, where, 125);
        return 0;
    }
    return fit ? 1 : 0;
}

// Runs the steps in a fixed order: gametes from phenotypes, the distance matrix, the AMOVA with
// the pairwise comparisons, the loci one by one, then the exact tests. The later steps read what
// the earlier ones left in the project and in TaskNumber.
void Project::GenStructCalculations(std::fstream* report) {
    settings& s = runSettings;
    const bool genotypic = profile.GenotypicData != 0;
    const bool recessive = profile.RecessiveData != 0;
    if (genotypic && !recessive) {
        // With the phase unknown and conventional FST asked for, the AMOVA and pairwise bits are
        // dropped for good, not just for this call. A task of 0x2600 becomes 0x2000 and only the
        // exact test is left.
        if (!profile.GameticPhase && s.ComputeConventionalFST) {
            E.error(WARNING, "GenStructCalculations()", 202);
            s.TaskNumber &= ~(amovaBit | pairwiseBit);
        }
        // The two flags belong to the project, so a second call does not convert the phenotypes or
        // build the vectors again.
        if (!phenotypesConverted) {
            samples->phen_to_gam(&haploList, &profile, &s);
            phenotypesConverted = 1;
        }
        if (!haploVectorsBuilt) {
            build_all_vectors(alleleDB);
            haploVectorsBuilt = 1;
        }
    }
    if (genotypic && recessive) s.TaskNumber &= ~(amovaBit | pairwiseBit);

    // Taken after the bits above were cleared, so the decisions below see only the analyses that
    // are still allowed.
    const long task = s.TaskNumber;
    // LocByLocAMOVA is not among the reasons, because the analysis by locus computes a matrix of
    // its own for each locus it analyses.
    const bool matrixNeeded = ((task & amovaBit) && s.HaplAMOVA) ||
                              ((task & pairwiseBit) && (s.ComputePairwiseFST || s.UnequalPopSizeDiv || s.PrintMissIntermatchs)) ||
                              (task & mantelBit);
    // Without either of the two settings nothing is computed, and the analyses work on the matrix
    // already in distMat.
    if ((s.ComputeDistanceMatrixAMOVA || s.ComputeConventionalFST) && matrixNeeded) {
        calc_dist_matrix(s.DistanceMethodAMOVA, s.GammaAValueAMOVA);
        if (s.PrintDistanceMatrix || s.PrintMinSpannNetworkGlob) print_distance_matrix();
    }

    if (task & (amovaBit | pairwiseBit | mantelBit)) {
        if (!s.selectionScanRunning) settings::message = "Computing population genetic structure...";
        if (s.HaplAMOVA || (task & (pairwiseBit | mantelBit))) {
            settings::message = "Performing  AMOVA...";
            // Without HaplAMOVA the engine computes the pairwise comparisons alone.
            const bool withoutAmova = !s.HaplAMOVA && !(task & mantelBit) && (task & amovaBit);
            // Clearing the bit also keeps AMOVA() from counting LocByLocAMOVA as a reason to check
            // the structure, since its test needs the bit as well. It is set again straight after
            // the call, because the locus by locus part and the caller still expect it.
            if (withoutAmova) s.TaskNumber &= ~amovaBit;
            AMOVA(distMat, haploList, *samples, *structure, alleleDB, &amovaResults);
            if (withoutAmova) s.TaskNumber |= amovaBit;
        }
        if (s.LocByLocAMOVA) {
            settings::message = "Performing locus by locus AMOVA...";
            const long keptTask = s.TaskNumber;
            const int keptPairwise = s.ComputePairwiseFST, keptDeltaMu = s.ComputeDeltaMuSqr;
            // The runs by locus are plain AMOVAs: the pairwise, Mantel and exact test bits are off
            // while they last, and so are the two settings for pairwise FST and delta-mu squared.
            s.TaskNumber = amovaBit;
            s.ComputePairwiseFST = 0;
            s.ComputeDeltaMuSqr = 0;
            struct PutBack {
                settings& s;
                long task;
                int pairwise, deltaMu;
                // A destructor, so that the three settings come back also when a run by locus
                // throws, for instance for want of memory.
                ~PutBack() {
                    s.TaskNumber = task;
                    s.ComputePairwiseFST = pairwise;
                    s.ComputeDeltaMuSqr = deltaMu;
                }
            } putBack{s, keptTask, keptPairwise, keptDeltaMu};
            LocusByLocusAMOVA(report);
        }
    }
    // Reads the field and not the copy in task. The block above has ended by now, so its
    // destructor has put the exact test bit back.
    if (s.TaskNumber & exactTestBit) DiffInterPop(&s, samples.get()).make_all_tests();
}

// Checks the structure, ties the definitions to the matrix, numbers the samples and then lets the
// construction of an Amova do the work. Returns 1 when it ran to its end and 0 when it was refused
// or broke off with a fatal error; other exceptions, such as bad_alloc, go through to the caller.
int Project::AMOVA(DistMat& matrix, Haplo_DB& list, Samples& collection, Structure& groups, TAlleleDB& database,
                   amova_results* record) {
    constexpr const char* where = "Project::AMOVA()";
    settings& s = runSettings;
    const long task = s.TaskNumber;
    const bool wanted = (task & amovaBit) && (s.HaplAMOVA || s.LocByLocAMOVA);
    if (wanted && !IsAmovaStructure()) {
        E.error(WARNING, where, 134);
        // An unfit structure stops only the AMOVA. With the pairwise bit also set, as in 0x600,
        // the warning is given and the run goes on, as the pairwise comparisons do not rest on the
        // groups.
        if (!(task & pairwiseBit)) return 0;
    }
    if ((task & (amovaBit | pairwiseBit)) && (wanted || s.ComputePairwiseFST || s.PrintMissIntermatchs)) {
        // The two sources of a matrix fail differently: a mismatch is a warning when no matrix was
        // asked to be computed and an error when one was. Either way the method ends before the
        // samples are numbered.
        if (s.ComputeDistanceMatrixAMOVA == 0) {
            if (!list.associate_with1(matrix)) {
                // The analyses would be left out of the lines without a word.
                note_matrix_lacks(list);
                E.error(WARNING, where, 135);
                return 0;
            }
        } else {
            if (!list.associate_with2(matrix)) {
                E.error(ERROR, where, 135);
                return 0;
            }
            // Done only after the association succeeded, so that the labels follow the definitions
            // in list order.
            label_by_definitions(matrix, list);
        }
    }
    // The pairwise comparisons index every sample, also when they run for
    // delta-mu squared or the Mantel test alone.
    number_samples(groups, collection);
    // The settings carry pointers to the objects under analysis. They are borrowed, so the objects
    // must outlive their use through the settings.
    s.current_samples = &collection;
    s.current_haplo_db = &list;
    s.current_structure = &groups;
    s.current_dist_mat = &matrix;
    s.current_allele_db = &alleleDB;
    try {
        // The object is gone at the end of this block; what must last goes through the record
        // pointer that it is given.
        Amova analysis(s, &groups, &collection, &matrix, &list, &database, &mantel, 1, 0, record);
    } catch (const Amova::AmovaFatalError&) {
        return 0;
    }
    return 1;
}

// Takes each locus that varies, builds samples, list and structure for it alone, computes its
// matrix into distMat and runs an AMOVA on it. Ten values go to the locus's entry in alleleDB and
// the whole record to the table, which is printed once the loop is through. The matrix member is
// shared with the other analyses, hence the copy kept in restore.
void Project::LocusByLocusAMOVA(std::fstream* report) {
    settings& s = runSettings;
    AMOVA_table table;
    std::vector<int> singleAllele;

    // Whatever way the analysis ends, the project's matrix, settings and
    // current objects are as they were.
    struct Restore {
        Project& project;
        int method;
        int keepNull;
        std::unique_ptr<DistMat> matrix;
        ~Restore() {
            settings& run = project.runSettings;
            run.DistanceMethodAMOVA = method;
            run.KeepNullDistrib = keepNull;
            if (matrix) copy_matrix(project.distMat, *matrix);
            // During the loop these pointers lead to objects local to one iteration, so they must
            // be led back to the project's own before anyone else follows them.
            run.current_dist_mat = &project.distMat;
            run.current_structure = project.structure.get();
            run.current_samples = project.samples.get();
            run.current_haplo_db = &project.haploList;
            run.current_allele_db = &project.alleleDB;
        }
    } restore{*this, s.DistanceMethodAMOVA, s.KeepNullDistrib, std::make_unique<DistMat>()};
    // The copy must be taken before the loop, as calc_dist_matrix() writes each locus's matrix
    // over distMat.
    copy_matrix(*restore.matrix, distMat);

    // For DNA and RFLP data the loci are compared by method 0 whatever method was chosen for whole
    // haplotypes.
    if (profile.DataType == DNA || profile.DataType == RFLP) s.DistanceMethodAMOVA = 0;
    // The first definition gives the number of loci for the whole list; an empty list gives 0 and
    // the loop does not run.
    const long loci = haploList.count() > 0 ? haploList[0]->alleles.count() : 0;
    for (long l = 0; l < loci; ++l) {
        TLocus* rec = l < alleleDB.count() ? alleleDB[l] : nullptr;
        if (rec == nullptr) continue;
        auto set_values = [rec](double value) {
            for (double& v : rec->results.make().amova) v = value;
        };
        // A locus without variation counts as analysed with ten zeros, which sets it apart from
        // the -2.0 below for a locus whose samples could not be built.
        if (!rec->is_polymorph(profile.MissingData) || rec->count() < 3) {
            singleAllele.push_back(static_cast<int>(l));
            set_values(0.0);
            continue;
        }
        Samples oneSamples;
        Haplo_DB oneList;
        Structure oneStructure;
        oneList.reset();
        // The one-locus structure points into the one-locus samples: it is
        // emptied first.
        struct Empty {
            // Declared after the three objects, so its destructor runs before theirs, on continue
            // and return as well as on an exception.
            Structure& structure;
            Samples& samples;
            Haplo_DB& list;
            ~Empty() {
                structure.reset();
                samples.clean();
                list.reset();
            }
        } empty{oneStructure, oneSamples, oneList};
        if (!oneSamples.build_one_loci_sample(static_cast<int>(l), samples.get(), structure.get(), &oneList)) {
            // Marks a locus that varies but could not be analysed, such as one at which whole
            // samples have no data.
            set_values(-2.0);
            continue;
        }
        oneStructure.build_one_loci_str(&oneSamples, structure.get());
        // The test looks at the project's structure and not at the one for this locus, so its
        // answer is the same at each locus. An unfit structure therefore ends the method at the
        // first locus to get this far, before a table is printed.
        if (!IsAmovaStructure()) {
            E.error(WARNING, "Project::AMOVA()", 134);
            return;
        }
        // Remembers just the bits that were set, so that putting them back does not add others.
        // When GenStructCalculations() is the caller the task is the AMOVA alone and this is 0.
        const long removed = s.TaskNumber & (pairwiseBit | mantelBit);
        s.TaskNumber &= ~(pairwiseBit | mantelBit);
        // The null distribution is not kept for single loci; the setting comes back after each
        // locus and, on an early end, through restore.
        s.KeepNullDistrib = 0;
        calc_dist_matrix(oneList, s.DistanceMethodAMOVA, s.GammaAValueAMOVA);
        label_by_definitions(distMat, oneList);
        // The numbers must be given anew for each locus, because its samples are new objects.
        number_samples(oneStructure, oneSamples);
        s.current_allele_db = &alleleDB;
        s.current_samples = &oneSamples;
        s.current_haplo_db = &oneList;
        s.current_structure = &oneStructure;
        s.current_dist_mat = &distMat;

        auto record = std::make_unique<amova_results>();
        record->locus = static_cast<int>(l);
        try {
            Amova analysis(s, &oneStructure, &oneSamples, &distMat, &oneList, &alleleDB, &mantel, 0, 1, record.get());
        } catch (const Amova::AmovaFatalError&) {
            // A fatal error at one locus ends the whole analysis by locus, and the records
            // gathered so far are dropped unprinted.
            s.TaskNumber |= removed;
            return;
        }
        const amova_results& r = *record;
        // The order is fixed, since readers of alleleDB go by position: 0 to 3 hold the variance
        // components, 4 the total, then come FIS, FST, FSC, FCT and FIT. Index 6 is thus FST.
        const double values[10] = {r.var_1,     r.var_2,     r.var_3,     r.var_4,     r.var_total,
                                   r.index_fis, r.index_fst, r.index_fsc, r.index_fct, r.index_fit};
        std::copy(values, values + 10, rec->results.make().amova);
        // The record is released only after the table has accepted it. If add() refuses, the
        // unique_ptr still owns the record and frees it while the exception passes.
        if (!table.add(record.get())) throw std::bad_alloc();
        record.release();

        s.TaskNumber |= removed;
        s.KeepNullDistrib = restore.keepNull;
        // The one-locus list and samples end with this iteration, so the settings go back to the
        // project's own.
        s.current_haplo_db = &haploList;
        s.current_samples = samples.get();
    }

    // Set here and not left to restore, so that the tables are printed under the method that was
    // asked for.
    s.DistanceMethodAMOVA = restore.method;
    table.print_table_header(report);
    table.print_table(report);
    // The first record stands for the whole table. An empty table gives 0, which matches neither
    // list of types below, so no table per population is printed.
    const int type = table.count() > 0 ? table.locus_results[0]->type : 0;
    if (s.PopSpecificFST && (type == 1 || type == 7)) {
        table.print_Fst_per_pop_table(report, table.column_width, false);
        table.print_Fst_per_pop_table(report, table.column_width, true);
    }
    if (!s.selectionScanRunning) table.print_average_loci(report, s);
    if (s.PopSpecificFIS && (type == 2 || type == 4 || type == 6)) {
        table.print_Fis_per_pop_table(report, table.column_width, false);
        table.print_Fis_per_pop_table(report, table.column_width, true);
    }
}

// The project's own list: only this form may lead to the file of missing data.
int Project::calc_dist_matrix(const int& method, const double& gammaA) {
    return compute_distance_matrix(haploList, method, gammaA, true);
}

// For a list built for the purpose, such as that of a single locus. The result still lands in
// distMat, but the file of missing data is left alone.
int Project::calc_dist_matrix(Haplo_DB& list, const int& method, const double& gammaA) {
    return compute_distance_matrix(list, method, gammaA, false);
}

// Builds the sample that the matrix or the identity is worked out from. The project owns it
// through workSample and the returned pointer only borrows it, so it is valid until workSample is
// reset; both callers hold a ReleaseWorkSample for that.
PopGenetics* Project::make_work_sample(Haplo_DB& list) {
    std::unique_ptr<Population> made;
    try {
        made.reset(new_sample_of_type(profile.DataType));
    } catch (const std::bad_alloc&) {
    }
    // A failed allocation leaves made empty, and casting null gives null. That case and a type
    // that is no PopGenetics therefore end in the same error.
    auto* sample = dynamic_cast<PopGenetics*>(made.get());
    if (sample == nullptr) {
        E.error(MEMORY, "Project::calc_dist_matrix()", 0);
        return nullptr;
    }
    // Moving the unique_ptr does not move the object, so sample still points to it.
    workSample = std::move(made);
    sample->name = profile.Title;
    sample->alleleDB = &alleleDB;
    sample->profile = profile;
    sample->haplotype_transf(list);
    return sample;
}

namespace {

// Frees the project's working sample on leaving.
struct ReleaseWorkSample {
    std::unique_ptr<Population>& sample;
    ~ReleaseWorkSample() { sample.reset(); }
};

}  // namespace

// Lets a working sample compute the matrix with the settings narrowed to that one task, then
// copies the result into distMat before the sample is freed. Returns 0 if there is no sample or no
// matrix, and distMat is then left as it was.
int Project::compute_distance_matrix(Haplo_DB& list, const int& method, const double& gammaA, bool projectList) {
    constexpr const char* where = "Project::calc_dist_matrix()";
    settings& s = runSettings;
    ReleaseWorkSample release{workSample};
    PopGenetics* sample = make_work_sample(list);
    if (sample == nullptr) return 0;

    const int keptMethod = s.DistanceMethodAMOVA;
    const double keptGamma = s.GammaAValueAMOVA;
    const int keptInfer = s.InferHaplotypeDefinitionFromDistanceMatrix;
    const long keptTask = s.TaskNumber;
    // Both parameters are references and may name these very settings, as they do in the calls
    // above. The old values are therefore kept before anything is assigned.
    s.DistanceMethodAMOVA = method;
    s.GammaAValueAMOVA = gammaA;
    s.InferHaplotypeDefinitionFromDistanceMatrix = 0;
    // The sample runs whatever the task asks for, so the other bits are off during the call.
    s.TaskNumber = distanceMatrixBit;
    sample->gametesFromPhenotypes = phenotypesConverted;
    {
        struct PutBack {
            settings& s;
            int method;
            double gamma;
            int infer;
            long task;
            // Runs at the closing brace of this inner block. The test for the missing data file
            // further down needs the caller's task bits back by then.
            ~PutBack() {
                s.DistanceMethodAMOVA = method;
                s.GammaAValueAMOVA = gamma;
                s.InferHaplotypeDefinitionFromDistanceMatrix = infer;
                s.TaskNumber = task;
            }
        } putBack{s, keptMethod, keptGamma, keptInfer, keptTask};
        sample->test_methods(s);
    }
    const RectMat* computed = sample->distanceMatrix;
    if (computed == nullptr) {
        E.error(ERROR, where, 136);
        return 0;
    }

    const int n = static_cast<int>(sample->haplotypes.count());
    // The size is the number of haplotypes also in constant mode, where the matrix itself is
    // created with only 2 as its dimension.
    distMat.size = n;
    distMat.matrix.set_constant_mode(computed->constant_mode());
    if (computed->constant_mode()) {
        distMat.matrix.create(2);
    } else {
        distMat.matrix.create(n);
        // A dimension other than the one asked for is treated as lack of memory, before the loop
        // can write outside the matrix.
        if (distMat.matrix.dim() != n) throw std::bad_alloc();
        // Only the pairs below the diagonal are copied: for n = 3 these are (1,0), (2,0) and
        // (2,1).
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) distMat.matrix(i, j) = (*computed)(i, j);
    }
    distMatComputed = 1;

    const bool analysesAsk = ((s.TaskNumber & amovaBit) && (s.HaplAMOVA || s.LocByLocAMOVA)) || (s.TaskNumber & pairwiseBit);
    // The scan's simulated loci are no data of the project's to describe.
    if (projectList && !computed->constant_mode() && analysesAsk && !s.selectionScanRunning)
        write_missing_data_file(*sample);
    return 1;
}

// Prepares the same kind of sample as the distance matrix does, but returns an object telling
// which definitions are identical. distMat is not filled. Null means that there was no sample or
// that it had no haplotypes.
std::unique_ptr<DefinitionIdentity> Project::identify_definitions() {
    constexpr const char* where = "Project::calc_dist_matrix()";
    settings& s = runSettings;
    ReleaseWorkSample release{workSample};
    // The sample the matrix would be computed from, its loci checked and
    // scanned as the matrix's driver does; no pair is compared here.
    PopGenetics* sample = make_work_sample(haploList);
    if (sample == nullptr) return nullptr;
    sample->gametesFromPhenotypes = phenotypesConverted;
    sample->recessiveAlleles = s.RecessiveAllelesEM;
    sample->check_data();
    const long n = haploList.count();
    // A standard sample's polymorphism scan is a walk over the list's
    // alleles for the missing data: the identity's own walk sums them, and
    // the polymorphic loci, which nothing here reads, are not looked for.
    bool oneWalk = dynamic_cast<PopulStandard*>(sample) != nullptr && n > 0 && sample->haplotypes.count() == n &&
                   sample->scans_haplotypes(s);
    // The single walk pairs weight i with definition i, so each haplotype must refer to the
    // definition at its own position. One mismatch ends the loop and the ordinary scan is used.
    for (long i = 0; oneWalk && i < n; ++i) oneWalk = sample->haplotypes[i]->haploDef == haploList[i];
    if (!oneWalk) sample->evaluate_polymorphism(s);
    if (sample->haplotypes.count() == 0) {
        E.error(ERROR, "PopulStandard::compute_distance_matrix()", 108);
        E.error(ERROR, where, 136);
        return nullptr;
    }
    std::unique_ptr<DefinitionIdentity> identity;
    if (oneWalk) {
        // Each definition weighs as many gene copies as its haplotype has, so a missing allele in
        // a haplotype with count 3 adds 3 missing copies.
        std::vector<double> weights(static_cast<std::size_t>(n));
        for (long i = 0; i < n; ++i) weights[static_cast<std::size_t>(i)] = sample->haplotypes[i]->count;
        identity = std::make_unique<DefinitionIdentity>(haploList, weights, sample->profile.MissingData,
                                                        [&](std::vector<double> missingCopies) {
                                                            // The usable loci are known only once the missing
                                                            // copies have been settled, which is why they are
                                                            // handed over by a callback. It captures the local
                                                            // sample by reference and must not be kept beyond
                                                            // this method.
                                                            sample->settle_missing_copies(std::move(missingCopies));
                                                            return sample->usableLocus;
                                                        });
    } else {
        identity = std::make_unique<DefinitionIdentity>(haploList, sample->usableLocus, sample->profile.MissingData);
    }
    distMatComputed = 1;

    const bool analysesAsk = ((s.TaskNumber & amovaBit) && (s.HaplAMOVA || s.LocByLocAMOVA)) || (s.TaskNumber & pairwiseBit);
    if (analysesAsk && !s.selectionScanRunning) write_missing_data_file(*sample);
    return identity;
}

void Project::write_missing_data_file(const PopGenetics& sample) {
    std::string folder = runSettings.resultFileName.c_str();
    // The file goes beside the result file: "out/res.txt" gives "out/", and a name without a slash
    // gives the empty folder, thus the current directory.
    const std::size_t slash = folder.find_last_of("/\\");
    folder = slash == std::string::npos ? "" : folder.substr(0, slash + 1);
    std::ofstream file(folder + "MissDataPerLocus.txt", std::ios::trunc);
    file << "Locus#\tFreq. missing data\n";
    // The first haplotype gives the number of loci. A sample without haplotypes yields a file with
    // only its heading.
    const PHaploDef* first = sample.haplotypes.count() > 0 ? sample.haplotypes[0] : nullptr;
    const long loci = first != nullptr && first->haploDef != nullptr ? first->haploDef->alleles.count() : 0;
    for (long m = 1; m <= loci; ++m) {
        const std::size_t at = static_cast<std::size_t>(m - 1);
        // Loci are numbered from 1 in the file and from 0 in the vector. A locus beyond the end of
        // the vector is written as 0.
        file << m << '\t' << (at < sample.locusMissingFraction.size() ? sample.locusMissingFraction[at] : 0.0) << '\n';
    }
}

void Project::print_distance_matrix() {}

}  // namespace ombrecalc
