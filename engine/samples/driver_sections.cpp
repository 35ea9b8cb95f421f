// The drivers' common table of sections, the sections every data type has
// alike, and the theta estimators of section 2.
#include <iomanip>
#include <new>
#include <ostream>

#include "foundation/errors.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/batch_rows.h"
#include "samples/driver_call.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

// Builds the whole table before any section runs, so the gates, and the text chosen by `phased`,
// are fixed at entry, while a body that tests the settings or the profile sees them as they are
// when its turn comes. Some bodies hold the plan by reference, which works because run_sections
// finishes before this method returns. Order matters: the frequency list must exist before the
// Ewens-Watterson and Chakraborty sections dereference it.
void PopGenetics::run_driver(DriverCall& call, const DriverPlan& plan) {
    settings& s = call.run;
    recessiveAlleles = s.RecessiveAllelesEM;
    const bool recessive = s.RecessiveAllelesEM != 0;
    const bool phased = call.phased_or_haploid();
    // Both hooks are needed: a plan with just one of them counts as having no site data, and
    // `nothing` then fills the body slots behind the closed gates.
    const bool siteData = plan.tajima && plan.fu;
    auto nothing = [](DriverCall&) { return true; };

    auto haplotypeFrequencies = [this](DriverCall& c) {
        settings& r = c.run;
        if (c.phased_or_haploid()) {
            if (std::ofstream* row = batch_row(_ALLELE_FREQS_, ofs_allele_freqs))
                *row << "\"" << settings::input_file << "\"\t";
            calc_hapl_dat_hapl_freq(r);
            return true;
        }
        if (r.emOrGibbsRequested == 0) return true;
        // Gibbs comes before EM and both may run in one call; a stop request after either one ends
        // the driver.
        if (r.GibbsInferGamPhase != 0) {
            comp_gam_phase_Gibbs(r);
            if (c.stop_requested()) return false;
        }
        if (r.ComputeAllHaplotypesEM != 0 || r.ComputeAllAllelesEM != 0) {
            comp_gam_phase_EM(r);
            if (c.stop_requested()) return false;
        }
        return true;
    };
    auto distanceMatrix = [this, &plan](DriverCall& c) {
        c.check_data();
        c.evaluate_polymorphism();
        if (c.run.ComputeConventionalFST != 0) {
            // The routine wants a stream; this one is never opened, so whatever is written to it
            // is dropped.
            std::ofstream unopened;
            compute_dist_mat_for_conventional_FST(unopened, &c.run);
        } else {
            plan.matrix(c);
        }
        return true;
    };
    auto frequencyList = [](DriverCall& c) {
        c.make_frequency_list();
        return true;
    };
    auto ewensWatterson = [this, &plan](DriverCall& c) {
        const bool oneHaplotype = distinct_haplotypes() < 2;
        if (!get_B_num_mat() || oneHaplotype) return true;
        FrequencyList& list = *c.frequency_list();
        if (c.run.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
            frequency_list_from_matrix(c, plan.listMatrix);
        } else {
            for (long i = 0; i < haplotypes.count(); ++i) {
                const double count = haplotypes[i]->count;
                auto* entry = new (std::nothrow) AHaplFreq(count, count * count);
                const long before = list.count();
                if (entry != nullptr) list.Add(entry);
                // An unchanged count means that the list did not take the entry, so it is still
                // owned here and must be freed; once added, it belongs to the list. Deleting null
                // does nothing, so one path serves both failures.
                if (entry == nullptr || list.count() == before) {
                    delete entry;
                    E.error(MEMORY, "PopGenetics::run_driver()", 0);
                    return false;
                }
            }
        }
        EW_neutrality_tests(c.run, c.report(), list);
        return true;
    };
    auto chakraborty = [this, &plan](DriverCall& c) {
        if (!get_B_num_mat()) return true;
        if (c.run.InferHaplotypeDefinitionFromDistanceMatrix == 0) {
            Chakraborty_neutr_test(c.report());
            return true;
        }
        // The Ewens-Watterson section may have filled the list already; the flag keeps the matrix
        // from being computed and classed twice.
        if (!c.freqListFromMatrix) frequency_list_from_matrix(c, plan.listMatrix);
        // A list of fewer than two classes makes the test compute nothing.
        Chakraborty_neutr_test(c.report(), *c.frequency_list());
        return true;
    };
    // A p-value cannot be negative, so -1 marks a test that did not run. For site data this
    // section's gate is the exact opposite of the Fu section's: unphased data with the Fu bit set
    // end up here.
    auto fuNotRun = [this](DriverCall&) {
        fuFs = 0.0;
        fuFsPValue = -1.0;
        return true;
    };
    // Runs only when its bit is the sole one in TaskNumber, since the gate compares with == on top
    // of the usual bit test.
    auto alleleVectors = [this](DriverCall& c) {
        const char separator = profile.LocusSeparator;
        if (c.run.RecessiveAllelesEM != 0) make_all_blanks(separator);
        build_allele_vectors(separator);
        return true;
    };

    constexpr long always = DriverSection::always;
    call.run_sections({
        {task::standardDiversity, plan.diversityGate, "Computing standard diversity indices ...", true, plan.diversity},
        {task::molecularDiversity, !recessive, plan.molecularText, false, plan.molecular},
        {task::mismatch, plan.mismatchGate, "Computing mismatch distribution ...", true, plan.mismatch},
        {task::haplotypeFrequencies, true, phased ? plan.haplotypeText : "Computing ML haplotype frequencies ...", true,
         haplotypeFrequencies},
        {task::linkageDisequilibrium, true, "Testing linkage disequilibrium ...", true,
         [this](DriverCall& c) { return linkage_disequilibrium_section(c); }},
        {task::hardyWeinberg, true, "Testing Hardy-Weinberg equilibrium ...", true,
         [this](DriverCall& c) { return hardy_weinberg_section(c); }},
        {task::distanceMatrix, true, nullptr, true, distanceMatrix},
        {task::tajima, phased && siteData, "Testing neutrality: Computing Tajima's D ...", true,
         siteData ? plan.tajima : nothing},
        {always, true, nullptr, false, frequencyList},
        {task::ewensWatterson, phased, "Testing neutrality: Ewens-Watterson tests ...", plan.ewensWattersonStopCheck,
         ewensWatterson},
        {task::chakraborty, phased, "Testing neutrality: Chakraborty's test ...", true, chakraborty},
        {task::fu, phased && siteData, "Testing neutrality: Fu's Fs test ...", true, siteData ? plan.fu : nothing},
        {always, siteData && !(call.selected(task::fu) && phased), nullptr, false, fuNotRun},
        {task::alleleVectors, call.tasks == task::alleleVectors, nullptr, false, alleleVectors},
    });
}

// Fills the call's list with the classes of haplotypes that a newly computed matrix does not tell
// apart. The flag is set even when there was no matrix or no list, so the sections that test it do
// not try again.
void PopGenetics::frequency_list_from_matrix(DriverCall& call, const std::function<void(DriverCall&)>& matrix) {
    call.check_data();
    call.evaluate_polymorphism();
    matrix(call);
    if (distanceMatrix != nullptr && call.frequency_list() != nullptr)
        check_hapl_freqs(*distanceMatrix, *call.frequency_list());
    call.freqListFromMatrix = true;
}

// Runs `observed` before theta_pi, which reads meanPairwiseDiff, and only then builds the list
// matrix if the settings ask for it. The haplotype number k is numHaplotypes, or else the number
// of classes in that list, so four haplotypes that fall into one class give k = 1 and no test.
bool PopGenetics::fu_test(DriverCall& call, const std::function<void(DriverCall&)>& observed,
                          const std::function<void(DriverCall&)>& listMatrix, const Mut_Type& model,
                          const SimulatedAnalysis& analyse) {
    auto not_run = [this] {
        fuFs = 0.0;
        fuFsPValue = -1.0;
        return true;
    };
    // The size is cut to a whole number first, so 1.9 copies count as 1.
    if (static_cast<int>(sampleSize) <= 1) return not_run();
    if (!get_B_num_mat()) return true;
    call.check_data();
    call.evaluate_polymorphism();
    observed(call);
    theta_pi(meanPairwiseDiff);
    int k = numHaplotypes;
    if (call.run.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        if (!call.freqListFromMatrix) frequency_list_from_matrix(call, listMatrix);
        k = static_cast<int>(call.frequency_list()->count());
    }
    if (k <= 1) return not_run();
    return fu_null_distribution(call, k, model, analyse);
}

// The hooks matrix, tajima, fu and listMatrix stay empty for the caller to fill. The diversity
// body keeps `this`, so the plan must not outlive the sample.
DriverPlan PopGenetics::common_plan(const DriverCall& call) {
    DriverPlan plan;
    plan.diversityGate = call.run.RecessiveAllelesEM == 0;
    plan.diversity = [this](DriverCall& c) {
        return diversity_indices(c, c.run.InferHaplotypeDefinitionFromDistanceMatrix != 0 && profile.GenotypicData == 0);
    };
    plan.mismatchGate = call.phased_or_haploid();
    return plan;
}

bool PopGenetics::diversity_indices(DriverCall& call, bool origColumn) {
    settings& s = call.run;
    call.check_data();
    call.evaluate_polymorphism();

    std::ofstream* row = batch_row(_GENE_DIVERSITY_, ofs_gen_div);
    if (row != nullptr) {
        write_row_prefix(*row, name);
        *row << static_cast<long long>(sampleSize) << "\t" << distinct_haplotypes() << "\t";
        if (origColumn) *row << origNumHaplotypes << "\t";
    }
    settle_num_loci();
    if (s.genotypicData != 0)
        OutputAllelelNumberAndHetPerLocusDipl(phenotypes, call.report(), s, true, true, true);
    else
        OutputAllelelNumberAndHetPerLocusHapl(call.report(), s, true, true, true);
    // This asks the run's settings, not the sample's own profile as phased_or_haploid does.
    if (s.genotypicData == 0 || s.gameticPhase != 0) {
        calc_sample_homozygosity();
        calc_sample_sd_heterozygosity();
        calc_F();
    }
    if (row != nullptr) {
        settle_num_loci();
        *row << std::fixed << numLoci << "\t" << numUsableLoci << "\t" << numPolymorphicLoci << "\t"
             << std::setprecision(6) << 1.0 - *calc_sample_homozygosity() << "\n";
    }
    return true;
}

// Computes the estimators set both in the settings and in the caller's mask: 1 is Hom, 2 is S, 4
// is k and 8 is Pi. ComputeTheta 11 with a mask of 14 leaves 10, so S and Pi.
void PopGenetics::section_thetas(const settings& s, int S, int estimators, std::ofstream* row) {
    const int chosen = s.ComputeTheta & estimators;
    const int k = distinct_haplotypes();
    // When every copy is distinct the homozygosity is 0 and both estimators inside would be
    // infinite, so they are passed over.
    if (k != sampleSize) {
        if (chosen & 1) {
            calc_theta_Hom();
            if (row != nullptr) {
                write_row_prefix(*row, name);
                *row << std::setprecision(6) << thetaH << "\t(Hom)\t";
            }
        }
        if ((chosen & 4) && (s.genotypicData == 0 || s.gameticPhase != 0) && get_B_num_mat()) {
            theta_k(static_cast<int>(sampleSize), k, 0.05);
            // These limits apply to the column alone: with 1000 haplotypes thetaK is still
            // computed, but the row does not show it.
            if (row != nullptr && k <= 999 && sampleSize < 5000)
                *row << std::setprecision(6) << thetaK << "\t(k)\t";
        }
    }
    if (chosen & 2) {
        theta_S(static_cast<int>(sampleSize), S);
        if (row != nullptr) *row << std::setprecision(6) << thetaS << "\t(S)\t";
    }
    if (chosen & 8) {
        theta_pi(meanPairwiseDiff);
        if (row != nullptr) *row << std::setprecision(6) << thetaPi << "\t(Pi)\t";
    }
    if (row != nullptr) *row << "\n";
}

}  // namespace ombrecalc
