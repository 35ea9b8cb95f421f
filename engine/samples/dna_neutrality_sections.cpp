// The neutrality sections of the DNA driver: Tajima's D (task bit 64) and
// Fu's Fs (16384), each called after its gate, progress line and stop
// check, and the matrix whose classes give the frequency list of the
// neutrality tests.
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "project/haplo_db.h"
#include "run/settings.h"
#include "samples/driver_call.h"
#include "samples/kept_diversity.h"
#include "samples/popul_dna.h"

namespace ombrecalc {

PopGenetics::SimulatedStatistics PopulDNA::analyse_simulated_sample(settings& s, bool fuWeights) {
    Haplo_DB list;
    PopulDNA sim;
    read_tips_into(sim, list, NUCLEOTIDE_MUTATION, s);
    if (sim.build_arbitrary_haplotype()) sim.compare_DNA_sequences();
    sim.deletionWeight = fuWeights ? s.DeletionWeight : 0.0;
    sim.transitionWeight = s.TransitionWeight;
    sim.transversionWeight = s.TranversionWeight;
    sim.compute_distance_matrix(nullptr, &s, 0);
    sim.compute_molecular_diversity(s);
    return {sim.numSubstitutionSites, sim.meanPairwiseDiff, sim.numHaplotypes};
}

PopGenetics::SimulatedAnalysis PopulDNA::simulated_samples(settings& s, bool fuWeights) {
    // A missing-data character among the simulated letters would make sites
    // missing: then the sample is read and analysed in full.
    const char missing = profile.MissingData;
    const bool direct = std::string("ACGT").find(missing) == std::string::npos || missing == '\0';
    if (direct) return [this, &s] { return tip_statistics(s.TransitionWeight, s.TranversionWeight); };
    return [this, &s, fuWeights] { return analyse_simulated_sample(s, fuWeights); };
}

bool PopulDNA::tajima_section(DriverCall& call) {
    settings& s = call.run;
    // D counts no deletion in Pi; Pi_i stays that of DistanceMethod.
    const KeptDiversity kept(*this);
    distanceMethod = 0;
    gammaA = 0.0;
    deletionWeight = 0.0;
    transitionWeight = s.TransitionWeight;
    transversionWeight = s.TranversionWeight;
    call.evaluate_polymorphism();
    compute_distance_matrix(nullptr, &s, 0);
    compute_molecular_diversity(s);
    compute_tajimaD(static_cast<int>(sampleSize), meanPairwiseDiff, numSubstitutionSites);
    return tajima_null_distribution(call, numSubstitutionSites, NUCLEOTIDE_MUTATION, simulated_samples(s, false));
}

void PopulDNA::list_matrix(DriverCall& call) {
    distanceMethod = 0;
    gammaA = 0.0;
    deletionWeight = transitionWeight = transversionWeight = 1.0;
    compute_distance_matrix(nullptr, &call.run, 0);
}

bool PopulDNA::fu_section(DriverCall& call) {
    settings& s = call.run;
    const KeptDiversity kept(*this);
    auto observed = [this](DriverCall& c) {
        distanceMethod = 0;
        gammaA = 0.0;
        set_weights(c.run);
        compute_distance_matrix(nullptr, &c.run, 0);
        compute_molecular_diversity(c.run);
    };
    return fu_test(call, observed, [this](DriverCall& c) { list_matrix(c); }, NUCLEOTIDE_MUTATION,
                   simulated_samples(s, true));
}

}  // namespace ombrecalc
