// The analysis driver of a DNA sample: the sections that TaskNumber selects,
// in their fixed order, each with its gate, progress line and stop check.
//
// Sections whose bodies come with their own analyses: members the driver
// calls after the section's gate, progress line and stop check, each to be
// defined in the file of its analysis (sections_awaiting_*.cpp hold bodies
// that compute nothing until then, to be removed as they are):
//   issue 15, mismatch fits and neutrality tests:
//     bit 4      PopulDNA::mismatch_section
//     bit 64     PopulDNA::tajima_section
//     bit 128    PopulDNA::ewens_watterson_section
//     bit 256    PopulDNA::chakraborty_section
//     bit 16384  PopulDNA::fu_section (until then it resets fuFs and
//                fuFsPValue as when the test does not run)
//   issue 17, linkage disequilibrium and haplotype estimation:
//     bit 16     PopGenetics::linkage_disequilibrium_section
//     bit 8      PopGenetics::comp_gam_phase_Gibbs, PopGenetics::comp_gam_phase_EM
//                (unphased genotypes; the driver makes both calls)
//   issue 16, Hardy-Weinberg equilibrium:
//     bit 32     PopGenetics::hardy_weinberg_section
// The per-call state they share (task bits, data checked, polymorphism
// evaluated, the frequency list) is the DriverCall they receive.
#include <iomanip>
#include <ostream>

#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/batch_rows.h"
#include "samples/driver_call.h"
#include "samples/popul_dna.h"

namespace ombrecalc {

void PopulDNA::test_methods(settings& s) {
    DriverCall call(*this, s);
    recessiveAlleles = s.RecessiveAllelesEM;
    const bool recessive = s.RecessiveAllelesEM != 0;
    const bool phased = call.phased_or_haploid();
    // A section that runs, announced and checked for a stop request; false
    // when the driver must return.
    auto section = [&](long bit, bool gate, const char* message, bool (PopulDNA::*body)(DriverCall&)) {
        if (!call.selected(bit) || !gate) return true;
        if (call.announce_and_stop(message)) return false;
        return (this->*body)(call);
    };

    if (call.selected(task::standardDiversity) && !recessive && !standard_diversity_section(call)) return;
    if (call.selected(task::molecularDiversity) && !recessive) molecular_diversity_section(call);
    if (!section(task::mismatch, phased, "Computing mismatch distribution ...", &PopulDNA::mismatch_section)) return;
    if (call.selected(task::haplotypeFrequencies) && !haplotype_frequencies_section(call)) return;
    if (!section(task::linkageDisequilibrium, true, "Testing linkage disequilibrium ...", &PopGenetics::linkage_disequilibrium_section))
        return;
    if (!section(task::hardyWeinberg, true, "Testing Hardy-Weinberg equilibrium ...", &PopGenetics::hardy_weinberg_section))
        return;
    if (call.selected(task::distanceMatrix) && !distance_matrix_section(call)) return;
    if (!section(task::tajima, phased, "Testing neutrality: Computing Tajima's D ...", &PopulDNA::tajima_section)) return;

    call.make_frequency_list();
    if (!section(task::ewensWatterson, phased, "Testing neutrality: Ewens-Watterson tests ...",
                 &PopulDNA::ewens_watterson_section))
        return;
    if (!section(task::chakraborty, phased, "Testing neutrality: Chakraborty's test ...", &PopulDNA::chakraborty_section))
        return;
    if (call.selected(task::fu) && phased) {
        if (!section(task::fu, phased, "Testing neutrality: Fu's Fs test ...", &PopulDNA::fu_section)) return;
    } else {
        fuFs = 0.0;
        fuFsPValue = -1.0;
    }
    if (call.tasks == task::alleleVectors) allele_vectors_section(call);
}

void PopulDNA::set_weights(const settings& s) {
    deletionWeight = s.DeletionWeight;
    transitionWeight = s.TransitionWeight;
    transversionWeight = s.TranversionWeight;
}

bool PopulDNA::standard_diversity_section(DriverCall& call) {
    settings& s = call.run;
    if (call.announce_and_stop("Computing standard diversity indices ...")) return false;
    set_weights(s);
    check_data();
    evaluate_polymorphism(s);
    call.dataChecked = call.polymorphismEvaluated = true;

    std::ofstream* row = batch_row(_GENE_DIVERSITY_, ofs_gen_div);
    if (row != nullptr) {
        write_row_prefix(*row, name);
        *row << static_cast<long long>(sampleSize) << "\t" << numHaplotypes << "\t";
        if (s.InferHaplotypeDefinitionFromDistanceMatrix != 0 && profile.GenotypicData == 0)
            *row << origNumHaplotypes << "\t";
    }
    settle_num_loci();
    if (s.genotypicData != 0)
        OutputAllelelNumberAndHetPerLocusDipl(phenotypes, call.report(), s, true, true, true);
    else
        OutputAllelelNumberAndHetPerLocusHapl(call.report(), s, true, true, true);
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

void PopulDNA::molecular_diversity_section(DriverCall& call) {
    settings& s = call.run;
    call.announce("Computing molecular diversity indices ...");
    gammaA = s.GammaAValue;
    distanceMethod = s.DistanceMethod;
    set_weights(s);
    call.check_data();
    call.evaluate_polymorphism();

    std::ofstream* mol = batch_row(_MOLECULAR_DIVERSITY_, ofs_mol_div);
    if (mol != nullptr) {
        write_row_prefix(*mol, name);
        *mol << std::setprecision(3) << deletionWeight << "\t" << transitionWeight << "\t" << transversionWeight
             << "\t" << allowedMissingLevel << "\t";
        for (int counter : {numTransitionSites, numTransversionSites, numSubstitutionSites, numIndelSites,
                            numPolymorphicLoci, numObservedSites, numUsableLoci})
            *mol << counter << "\t";
    }
    comp_nucl_freq();
    if (std::ofstream* nuc = batch_row(_NUCLEOTIDE_COMPOSITION_, ofs_nuc_comp)) {
        write_row_prefix(*nuc, name);
        *nuc << std::fixed << std::setprecision(2);
        double sum = 0.0;
        for (double f : nucleotideComposition) {
            *nuc << 100.0 * f << "\t";
            sum += f;
        }
        *nuc << 100.0 * sum << "\n";
    }
    if (mol != nullptr) write_distance_columns(*mol, distanceMethod, gammaA);
    if (compute_distance_matrix(nullptr, &s, 0)) {
        compute_molecular_diversity(s);
        if (mol != nullptr)
            *mol << std::fixed << std::setprecision(6) << meanPairwiseDiff << "\t" << meanGeneDiversity << "\n";
    } else if (mol != nullptr) {
        // Without a matrix the row ends after the columns it has.
        *mol << "\n";
    }

    std::ofstream* theta = batch_row(_THETA_, ofs_theta);
    if (numHaplotypes != sampleSize) {
        if (s.ComputeTheta & 1) {
            calc_theta_Hom();
            if (theta != nullptr) {
                write_row_prefix(*theta, name);
                *theta << std::setprecision(6) << thetaH << "\t(Hom)\t";
            }
        }
        if ((s.ComputeTheta & 4) && (s.genotypicData == 0 || s.gameticPhase != 0) && get_B_num_mat()) {
            theta_k(static_cast<int>(sampleSize), numHaplotypes, 0.05);
            if (theta != nullptr && numHaplotypes <= 999 && sampleSize < 5000)
                *theta << std::setprecision(6) << thetaK << "\t(k)\t";
        }
    }
    if (s.ComputeTheta & 2) {
        theta_S(static_cast<int>(sampleSize), numSubstitutionSites);
        if (theta != nullptr) *theta << std::setprecision(6) << thetaS << "\t(S)\t";
    }
    if (s.ComputeTheta & 8) {
        theta_pi(meanPairwiseDiff);
        if (theta != nullptr) *theta << std::setprecision(6) << thetaPi << "\t(Pi)\t";
    }
    if (theta != nullptr) *theta << "\n";
}

bool PopulDNA::haplotype_frequencies_section(DriverCall& call) {
    settings& s = call.run;
    if (call.phased_or_haploid()) {
        if (call.announce_and_stop("Computing haplotype frequencies ... \n")) return false;
        if (std::ofstream* row = batch_row(_ALLELE_FREQS_, ofs_allele_freqs))
            *row << "\"" << settings::input_file << "\"\t";
        calc_hapl_dat_hapl_freq(s);
        return true;
    }
    if (call.announce_and_stop("Computing ML haplotype frequencies ...")) return false;
    if (s.emOrGibbsRequested == 0) return true;
    if (s.GibbsInferGamPhase != 0) {
        comp_gam_phase_Gibbs(s);
        if (call.stop_requested()) return false;
    }
    if (s.ComputeAllHaplotypesEM != 0 || s.ComputeAllAllelesEM != 0) {
        comp_gam_phase_EM(s);
        if (call.stop_requested()) return false;
    }
    return true;
}

bool PopulDNA::distance_matrix_section(DriverCall& call) {
    settings& s = call.run;
    if (call.stop_requested()) return false;
    call.check_data();
    call.evaluate_polymorphism();
    if (s.ComputeConventionalFST != 0) {
        std::ofstream unopened;
        compute_dist_mat_for_conventional_FST(unopened, &s);
        return true;
    }
    set_weights(s);
    distanceMethod = s.DistanceMethodAMOVA;
    gammaA = s.GammaAValueAMOVA;
    compute_distance_matrix(nullptr, &s, s.DistanceMethodAMOVA != 0 ? 1 : 0);
    return true;
}

void PopulDNA::allele_vectors_section(DriverCall& call) {
    const char separator = profile.LocusSeparator;
    if (call.run.RecessiveAllelesEM != 0) make_all_blanks(separator);
    build_allele_vectors(separator);
}

}  // namespace ombrecalc
