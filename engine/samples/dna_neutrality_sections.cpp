// The neutrality sections of the DNA driver: Tajima's D (task bit 64),
// Ewens-Watterson (128), Chakraborty (256) and Fu's Fs (16384), each called
// after its gate, progress line and stop check.
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "project/haplo_db.h"
#include "run/settings.h"
#include "samples/driver_call.h"
#include "samples/popul_dna.h"

namespace ombrecalc {

PopGenetics::SimulatedStatistics PopulDNA::analyse_simulated_sample(settings& s, bool fuWeights) {
    Haplo_DB list;
    PopulDNA sim;
    sim.profile = profile;
    sim.profile.GenotypicData = 0;
    sim.read_simulated_sample(tree, list, NUCLEOTIDE_MUTATION);
    sim.sampleSize = static_cast<int>(sampleSize);
    sim.check_data();
    sim.allowedMissingLevel = s.AllowedLevelOfMissingData;
    if (sim.profile.GenotypicData == 0 || sim.profile.GameticPhase != 0 || sim.gametesFromPhenotypes != 0) {
        if (sim.build_arbitrary_haplotype()) sim.compare_DNA_sequences();
    } else {
        sim.compare_phenotypes();
    }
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

void PopulDNA::fill_frequency_list_from_matrix(DriverCall& call) {
    call.check_data();
    call.evaluate_polymorphism();
    distanceMethod = 0;
    gammaA = 0.0;
    deletionWeight = transitionWeight = transversionWeight = 1.0;
    compute_distance_matrix(nullptr, &call.run, 0);
    if (distanceMatrix != nullptr && call.frequency_list() != nullptr)
        check_hapl_freqs(*distanceMatrix, *call.frequency_list());
    call.freqListFromMatrix = true;
}

bool PopulDNA::ewens_watterson_section(DriverCall& call) {
    settings& s = call.run;
    const bool skip = numHaplotypes < 2;
    if (!get_B_num_mat() || skip) return true;
    FrequencyList& list = *call.frequency_list();
    if (s.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        fill_frequency_list_from_matrix(call);
    } else {
        for (long i = 0; i < haplotypes.count(); ++i) {
            const double count = haplotypes[i]->count;
            auto* entry = new (std::nothrow) AHaplFreq(count, count * count);
            const long before = list.count();
            if (entry != nullptr) list.Add(entry);
            if (entry == nullptr || list.count() == before) {
                delete entry;
                E.error(MEMORY, "PopulDNA::test_methods()", 0);
                return false;
            }
        }
    }
    EW_neutrality_tests(s, call.report(), list);
    return true;
}

bool PopulDNA::chakraborty_section(DriverCall& call) {
    settings& s = call.run;
    if (!get_B_num_mat()) return true;
    if (s.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        if (!call.freqListFromMatrix) fill_frequency_list_from_matrix(call);
        if (numHaplotypes >= 2) Chakraborty_neutr_test(call.report(), *call.frequency_list());
        call.freqListFromMatrix = true;
    } else {
        Chakraborty_neutr_test(call.report());
    }
    return true;
}

bool PopulDNA::fu_section(DriverCall& call) {
    settings& s = call.run;
    if (static_cast<int>(sampleSize) <= 1) {
        fuFs = 0.0;
        fuFsPValue = -1.0;
        return true;
    }
    if (!get_B_num_mat()) return true;
    call.check_data();
    call.evaluate_polymorphism();
    distanceMethod = 0;
    gammaA = 0.0;
    set_weights(s);
    compute_distance_matrix(nullptr, &s, 0);
    compute_molecular_diversity(s);
    theta_pi(meanPairwiseDiff);
    int k = numHaplotypes;
    if (s.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        if (!call.freqListFromMatrix) fill_frequency_list_from_matrix(call);
        k = static_cast<int>(call.frequency_list()->count());
    }
    if (k <= 1) {
        fuFs = 0.0;
        fuFsPValue = -1.0;
        return true;
    }
    return fu_null_distribution(call, k, NUCLEOTIDE_MUTATION, simulated_samples(s, true));
}

}  // namespace ombrecalc
