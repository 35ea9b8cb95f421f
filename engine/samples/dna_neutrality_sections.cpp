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

PopGenetics::SimulatedStatistics PopulDNA::simulated_sample_statistics(settings& s, bool) {
    // The simulated sequences have neither missing data nor gaps: every site
    // is usable, a site is a substitution site when some sequence differs
    // from the first one there (the reference), and the pairwise difference
    // of two sequences is their weighted transitions plus transversions,
    // summed as the distance matrix and the molecular diversity sum them.
    SimulatedStatistics result;
    if (tree.nodes == nullptr || tree.sample_size < 1) return result;
    const int L = tree.nodes[0].num_sites;
    if (L == 0) return result;
    tree.compute_hapl_freq();
    std::vector<const int*> states;
    std::vector<int> counts;
    for (int tip = 0; tip < tree.sample_size; ++tip) {
        const TNode& node = tree.nodes[tip];
        if (!node.is_distinct || node.states == nullptr || node.num_sites != L) continue;
        states.push_back(node.states->data);
        counts.push_back(node.freq);
    }
    const long k = static_cast<long>(states.size());
    result.numHaplotypes = static_cast<int>(k);
    // Only the sites a mutation hit can differ.
    std::vector<int> varying;
    for (int site = 0; site < L; ++site) {
        if (site < TNode::hits.count() && TNode::hits[site] == 0) continue;
        const int first = states[0][site];
        for (long t = 1; t < k; ++t)
            if (states[static_cast<std::size_t>(t)][site] != first) {
                varying.push_back(site);
                break;
            }
    }
    result.segregatingSites = static_cast<int>(varying.size());
    const double tw = s.TransitionWeight, vw = s.TranversionWeight;
    auto distance = [&](long a, long b) {
        int transitions = 0, transversions = 0;
        const int* x = states[static_cast<std::size_t>(a)];
        const int* y = states[static_cast<std::size_t>(b)];
        for (int site : varying) {
            const int u = x[site] < 0 || x[site] > 3 ? 0 : x[site];
            const int v = y[site] < 0 || y[site] > 3 ? 0 : y[site];
            if (u == v) continue;
            // A, G and C, T: the transition pairs.
            if (u / 2 == v / 2)
                ++transitions;
            else
                ++transversions;
        }
        double dts = 0.0, dtv = 0.0;
        if (tw > 0.0) dts += transitions * tw;
        if (vw > 0.0) dtv += transversions * vw;
        return dts + dtv + 0.0;
    };
    double S = 0.0;
    for (long i = 1; i < k; ++i) {
        double row = 0.0;
        for (long j = 0; j < i; ++j) row += counts[static_cast<std::size_t>(j)] * distance(i, j);
        S += static_cast<double>(counts[static_cast<std::size_t>(i)]) * row;
    }
    const double n = static_cast<int>(sampleSize);
    result.meanPairwiseDiff = n <= 1.0 ? 0.0 : S / (n * (n - 1.0) / 2.0);
    return result;
}

PopGenetics::SimulatedAnalysis PopulDNA::simulated_samples(settings& s, bool fuWeights) {
    // A missing-data character among the simulated letters would make sites
    // missing: then the sample is read and analysed in full.
    const char missing = profile.MissingData;
    const bool direct = std::string("ACGT").find(missing) == std::string::npos || missing == '\0';
    if (direct) return [this, &s, fuWeights] { return simulated_sample_statistics(s, fuWeights); };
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
