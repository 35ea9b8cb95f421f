// The coalescent null distributions of Tajima's D and Fu's Fs: samples of
// the observed size simulated under the standard neutral model at the
// observed theta, each analysed as the observed sample is.
#include <climits>
#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/batch_rows.h"
#include "samples/driver_call.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

namespace {

void fixed_columns(std::ostream& row) { row << std::fixed << std::showpoint << std::right << std::setprecision(6); }

// The mutations a simulation of n gene copies at theta places on average:
// theta times the mean length of the genealogy, 2 (1 + 1/2 + ... + 1/(n-1)).
double expected_mutations(int n, double theta) {
    double a1 = 0.0;
    for (int i = 1; i < n; ++i) a1 += 1.0 / i;
    return theta * 2.0 * a1;
}

// A simulation counts its mutations in an int, and each one takes its own
// draws: at a theta that would place more, the simulations of a P-value
// could not be what they claim and would practically never end (a weight
// of 1e20 makes theta(pi) about 1e20). Such a run is refused before its
// batch row is begun. `origin` says where theta comes from.
void refuse_unplaceable(const my_string& sample, int n, int nsim, double theta, const char* test,
                        const std::string& origin) {
    const double expected = expected_mutations(n, theta);
    if (nsim < 1 || expected <= static_cast<double>(INT_MAX)) return;
    std::ostringstream text;
    text << "sample '" << sample.c_str() << "': " << test << ": each of the NumSimulFuTest=" << nsim
         << " simulations of its P-value would place about " << expected << " mutations (" << origin
         << "), more than the " << INT_MAX
         << " a simulation can place; NumSimulFuTest=0 computes the statistics without their P-values";
    throw std::runtime_error(text.str());
}

}  // namespace

bool PopGenetics::null_distribution(DriverCall& call, int nsim, double theta, const Mut_Type& model,
                                    const SimulatedAnalysis& analyse,
                                    const std::function<double(const SimulatedStatistics&)>& statistic, double observed,
                                    int& atMostObserved, int& atMostZero) {
    atMostObserved = atMostZero = 0;
    for (int j = 1; j <= nsim; ++j) {
        simulate_sample(theta, numUsableLoci, model, 0.0, 1.0, 1.0, 0.33);
        const double value = statistic(analyse());
        if (value <= observed) ++atMostObserved;
        if (value <= 0.0) ++atMostZero;
        // Progress every 50 simulations, and there the stop check.
        if (j % 50 == 0) {
            settings::global_work_done += 1.0;
            settings::print_message();
            if (call.stop_requested()) {
                TNode::hits.Flush();
                return false;
            }
        }
    }
    if (tree.sample_size > 0) TNode::hits.Flush();
    return true;
}

bool PopGenetics::tajima_null_distribution(DriverCall& call, int S, const Mut_Type& model,
                                           const SimulatedAnalysis& analyse) {
    settings& s = call.run;
    const int n = static_cast<int>(sampleSize);
    tree.allocate_tree(n);
    theta_S(n, S);
    {
        std::ostringstream origin;
        origin << "theta(S) " << thetaS << " of its " << S << " segregating sites";
        refuse_unplaceable(name, n, s.NumSimulFuTest, thetaS / 2.0, "Tajima's D", origin.str());
    }
    std::ofstream* row = batch_row(_TAJIMA_, ofs_tajima);
    if (row != nullptr) {
        write_row_prefix(*row, name);
        *row << n << "\t" << S << "\t";
        fixed_columns(*row);
        *row << thetaS << "\t" << meanPairwiseDiff << "\t" << tajimaD << "\t" << tajimaDPValue;
    }
    const int nsim = s.NumSimulFuTest;
    int countLE = 0, countNonPositive = 0;
    if (nsim >= 1 && call.stop_requested()) return false;
    PopGenetics sim;  // the simulated sample's statistics
    sim.sampleSize = n;
    auto D = [&](const SimulatedStatistics& simulated) {
        return *sim.fast_tajimaD(n, simulated.meanPairwiseDiff, simulated.segregatingSites);
    };
    if (!null_distribution(call, nsim, thetaS / 2.0, model, analyse, D, tajimaD, countLE, countNonPositive))
        return false;
    if (nsim >= 1) tajimaDPValue = static_cast<double>(countLE) / nsim;
    if (row != nullptr) {
        if (nsim > 1)
            *row << "\t" << static_cast<double>(countLE) / nsim << "\t" << static_cast<double>(countNonPositive) / nsim
                 << "\t" << nsim;
        *row << "\n";
    }
    return true;
}

bool PopGenetics::fu_null_distribution(DriverCall& call, int k, const Mut_Type& model,
                                       const SimulatedAnalysis& analyse) {
    settings& s = call.run;
    const int n = static_cast<int>(sampleSize);
    // Fs that cannot be computed (too large a sample, too many haplotypes,
    // no Stirling table) shows as 0 with no P-value.
    double Fs = std::numeric_limits<double>::quiet_NaN();
    Fu_Fs(thetaPi, k, Fs, true);
    const bool computed = !std::isnan(Fs);
    fuFs = computed ? Fs : 0.0;
    k_est(thetaPi, n);
    if (computed) {
        std::ostringstream origin;
        origin << "theta(pi) " << thetaPi << " of the differences between its gene copies";
        if (profile.DataType == DNA)
            origin << ", weighted by TransitionWeight=" << s.TransitionWeight
                   << ", TranversionWeight=" << s.TranversionWeight << " and DeletionWeight=" << s.DeletionWeight;
        refuse_unplaceable(name, n, s.NumSimulFuTest, thetaPi / 2.0, "Fu's Fs", origin.str());
    }
    std::ofstream* row = batch_row(_FU_FS_, ofs_fu_fs);
    if (row != nullptr) {
        write_row_prefix(*row, name);
        *row << n << "\t" << numHaplotypes << "\t";
        fixed_columns(*row);
        *row << thetaPi << "\t" << fuFs;
    }
    const int nsim = computed ? s.NumSimulFuTest : 0;
    int countLE = 0, countNonPositive = 0;
    tree.allocate_tree(n);
    PopGenetics sim;  // the simulated sample's statistics
    sim.sampleSize = n;
    auto simulatedFs = [&](const SimulatedStatistics& simulated) {
        sim.theta_pi(simulated.meanPairwiseDiff);
        // An Fs that cannot be computed stays not a number.
        double value = std::numeric_limits<double>::quiet_NaN();
        sim.Fu_Fs(sim.thetaPi, simulated.numHaplotypes, value, false);
        return value;
    };
    if (!null_distribution(call, nsim, thetaPi / 2.0, model, analyse, simulatedFs, fuFs, countLE, countNonPositive))
        return false;
    if (nsim == 0) {
        fuFsPValue = -1.0;
        if (row != nullptr) *row << "\n";
        return true;
    }
    fuFsPValue = static_cast<double>(countLE) / nsim;
    if (row != nullptr)
        *row << "\t" << fuFsPValue << "\t" << static_cast<double>(countNonPositive) / nsim << "\t" << nsim << "\n";
    return true;
}

void PopGenetics::read_tips_into(PopGenetics& sim, Haplo_DB& list, const Mut_Type& model, const settings& s) {
    sim.profile = profile;
    sim.profile.GenotypicData = 0;
    sim.read_simulated_sample(tree, list, model);
    sim.sampleSize = static_cast<int>(sampleSize);
    sim.check_data();
    sim.allowedMissingLevel = s.AllowedLevelOfMissingData;
}

PopGenetics::SimulatedStatistics PopGenetics::tip_statistics(double tw, double vw) {
    // Summed as the distance matrix and the molecular diversity sum them.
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

}  // namespace ombrecalc
