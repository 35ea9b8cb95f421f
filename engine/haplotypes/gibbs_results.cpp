// The Gibbs estimation of one sample and its phase files: the modal phases,
// and one file per recorded sample of phases drawn from every individual's
// phase distribution.

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <string>

#include "foundation/random_numbers.h"
#include "haplotypes/genot_sample.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

namespace {

// Runs the Gibbs phase estimation for one population sample and writes the resulting phases as
// text. comp_gam_phase_Gibbs builds the TGenotSample, whose performGibbs calls sample_phase_files
// while the phase distributions still exist. writeResults then adds the modal phases to file 0,
// whereas files 1 to S each get one random draw per individual. write_phase and token turn stored
// allele indices back into names. Files are opened for appending, so output is added after what
// they already hold.
constexpr const char* no_ambiguous_text = "#No ambiguous individuals";

// The phase file j, opened for appending; an unopened stream when the run
// has no such file.
std::ofstream open_phase_file(const settings& run, int j) {
    // A stream that was never opened discards what is written to it, so callers need no check of
    // j.
    std::ofstream out;
    if (j >= 0 && static_cast<std::size_t>(j) < run.gibbsPhaseFileNames.size())
        out.open(run.gibbsPhaseFileNames[static_cast<std::size_t>(j)].c_str(), std::ios::app);
    return out;
}

}  // namespace

// The counter used indexes gamete.alleles, which holds the used loci only. It advances just for
// those, so loci must be asked for in ascending order, starting with used = 0 for each gamete.
// With usedLocus = {1, 0, 1}, locus 2 reads alleles[1].
std::string TGenotSample::token(const TGamete& gamete, int locus, int& used) const {
    const std::string missing(1, missingChar);
    const auto k = static_cast<std::size_t>(locus);
    if (k >= usedLocus.size() || !usedLocus[k]) {
        // A locus without reference allele shows the missing-data character.
        const TAllele* ref = k < refAlleles.size() ? refAlleles[k] : nullptr;
        return ref != nullptr ? std::string(ref->name.c_str()) : missing;
    }
    const int value = gamete.alleles[static_cast<std::size_t>(used++)];
    if (value < 0 || alleleDB == nullptr) return missing;
    const TLocus& l = *(*alleleDB)[locus];
    return value < l.count() ? std::string(l[value]->name.c_str()) : missing;
}

void TGenotSample::write_phase(std::ostream& out, const TGenotIndividual& phase, int k, bool modal,
                               int nameWidth) const {
    auto tokens = [&](const TGamete& g) {
        int used = 0;
        for (int j = 0; j < numAllLoci; ++j) out << token(g, j, used) << ' ';
        out << '\n';
    };
    const std::string& name = names[static_cast<std::size_t>(k)];
    if (modal) {
        out << std::setw(nameWidth) << name << '\t' << std::setw(11) << 1 << '\t';
        tokens(phase.gamete1);
        out << std::string(static_cast<std::size_t>(nameWidth), ' ') << '\t' << std::string(11, ' ') << '\t';
        tokens(phase.gamete2);
    } else {
        out << "\t\t\t" << name << "\t1 \t";
        tokens(phase.gamete1);
        out << "\t\t\t\t" << std::string(11, ' ') << '\t';
        tokens(phase.gamete2);
    }
}

void TGenotSample::sample_phase_files(int S) {
    const settings& run = *runSettings;
    if (run.GibbsOutputGamPhase == 0) return;
    if (numAmbiguous == 0) {
        // File 0 gets the note here too, because writeResults returns early in this case.
        for (int f = 0; f <= S; ++f) open_phase_file(run, f) << no_ambiguous_text;
        return;
    }
    long seed = 1;
    for (int f = 1; f <= S; ++f) {
        std::ofstream out = open_phase_file(run, f);
        for (int k = 0; k < numIndividuals; ++k) {
            const double u = ran3(&seed);
            const MY_TArrayAsVector<TGenotIndividual>& D = *phaseDistributions[static_cast<std::size_t>(k)];
            long chosen = 0;
            double sum = 0.0;
            for (long d = 0; d < D.count(); ++d) {
                // An individual's counts sum to S, so the running sum climbs to 1. With S = 10 and
                // counts 6, 3, 1, u = 0.75 passes 0.6 and stops at 0.9, choosing phase 1. Should
                // rounding leave the sum below u, phase 0, the modal one, stays chosen.
                sum += static_cast<double>(D[d].phaseCount) / S;
                if (sum >= u) {
                    chosen = d;
                    break;
                }
            }
            write_phase(out, D[chosen], k, false, 0);
        }
    }
}

void TGenotSample::writeResults(std::fstream*) {
    if (numAmbiguous == 0) return;
    // The haplotype database is built even when no phase file is wanted.
    constructEstimatedHaploDB();
    if (runSettings->GibbsOutputGamPhase == 0) return;
    std::size_t longest = 0;
    for (const std::string& name : names) longest = std::max(longest, name.size());
    const int width = longest > 10 ? static_cast<int>(longest) : 11;
    std::ofstream out = open_phase_file(*runSettings, 0);
    for (int k = 0; k < numIndividuals; ++k)
        write_phase(out, modalPhases[static_cast<std::size_t>(k)], k, true, width);
}

int PopGenetics::comp_gam_phase_Gibbs(settings& run) {
    // This copy is a local that ends with the call, which is why phenDB is cleared before
    // returning.
    TPhenDB individualsOnly;
    individualsOnly = phenotypes;
    individualsOnly.explode_base();
    delete genotSample;
    genotSample = nullptr;
    genotSample = new TGenotSample(individualsOnly, alleleDB, run, profile.MissingData);
    genotSample->performGibbs();
    // Without recorded samples performGibbs fills no modal phases to write.
    if (run.GibbsNumSamples > 0) genotSample->writeResults(run.resultStream);
    // The kept sample does not look at the phenotypes again.
    genotSample->phenDB = nullptr;
    return 1;
}

}  // namespace ombrecalc
