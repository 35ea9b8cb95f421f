// The mismatch distribution of a sample, its moment estimates under a sudden
// expansion, the least-squares fits of the expansion models and the rows of
// the mismatch batch files.
#include <climits>
#include <cmath>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "foundation/errors.h"
#include "foundation/machine_memory.h"
#include "foundation/numeric.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/batch_rows.h"
#include "samples/driver_call.h"
#include "samples/pop_genetics.h"
#include "samples/popul_dna.h"
#include "samples/popul_rflp.h"
#include "simulation/ann_missmatch.h"
#include "simulation/mismatch_spatial_expansion.h"

namespace ombrecalc {

namespace {

// The class of a distance: its whole part; -1 outside the classes.
long class_of(double d, long classes) {
    // The test comes before the cast because converting a double beyond the range of long is
    // undefined. Written as a negated comparison, it also turns away NaN, which a plain d < 0
    // would let through. With 5 classes, 2.7 goes to class 2 and 5.0 gives -1.
    if (!(d >= 0.0) || d >= static_cast<double>(classes)) return -1;
    return static_cast<long>(d);
}

// What the sample hands to a fit besides its starting values; only the
// number of replicates changes what the fit computes.
void hand_over(ann_missmatch& fit, const PopGenetics& sample, const settings& s) {
    // The bootstrap keeps three values of each replicate: lists beyond the
    // machine would end the run killed, with nothing said.
    const double bytes = 3.0 * sizeof(double) * (static_cast<double>(s.NumBootExpDem) + 1.0);
    // With 999999 replicates the lists take 3 * 8 * 1000000 bytes, about 23 MB. Zero replicates
    // means no bootstrap, so nothing is checked. The sum is done in double so that a huge setting
    // can't overflow an integer.
    if (s.NumBootExpDem > 0 && !machine_can_hold(bytes)) {
        std::ostringstream text;
        text << "NumBootExpDem = " << s.NumBootExpDem << ": the bootstrap of the mismatch fit of sample '"
             << sample.name.c_str() << "' keeps " << static_cast<long long>(bytes / 1048576.0)
             << " MB of replicate values, more than the " << static_cast<long long>(machine_memory() / 1048576.0)
             << " MB of this machine";
        throw std::runtime_error(text.str());
    }
    // Both callers run init_data first and then this, so the values set here are the ones in place
    // when the solver starts.
    fit.sample_name = sample.name;
    fit.mutation_model = 2;
    fit.confidence_level = 0.05;
    fit.rate_fraction = 0.33;
    fit.num_replicates = s.NumBootExpDem;
    fit.num_polymorphic_sites = sample.numPolymorphicLoci;
}

// A distance in the millions (a weight of 1e9, microsatellite alleles far
// apart) gives as many classes, each counted and expected: more than the
// machine holds would end the process, or end it killed, with nothing said;
// and a distance at the top of the int (whole_distance) would fall outside
// every class, its pairs counted nowhere.
void refuse_unclassable(const PopGenetics& sample, const settings& s, long classes) {
    // This case is refused whatever the memory: at the top of the int the distance is only a lower
    // bound, which is why the message adds "or more".
    const bool beyond = sample.maxPairwiseDiff >= INT_MAX;
    // Each class costs one observed count and one expected value, so the estimate covers both
    // vectors that compute_mm_distr is about to allocate.
    const double bytes = static_cast<double>(classes) * (sizeof(long) + sizeof(double));
    if (!beyond && machine_can_hold(bytes)) return;
    std::ostringstream text;
    text << "sample '" << sample.name.c_str() << "': its largest distance between gene copies, "
         << sample.maxPairwiseDiff << (beyond ? " or more" : "") << " (MismatchDistanceMethod="
         << s.MismatchDistanceMethod;
    if (sample.profile.DataType == DNA)
        text << ", TransitionWeight=" << s.TransitionWeight << ", TranversionWeight=" << s.TranversionWeight
             << ", DeletionWeight=" << s.DeletionWeight;
    text << "), ";
    if (beyond)
        text << "is beyond the classes of the mismatch distribution (TaskNumber bit 4), one a whole distance below "
             << INT_MAX;
    else
        text << "gives the mismatch distribution (TaskNumber bit 4) " << classes << " classes, "
             << static_cast<long long>(bytes / 1048576.0) << " MB, more than the "
             << static_cast<long long>(machine_memory() / 1048576.0) << " MB of this machine";
    throw std::runtime_error(text.str());
}

}  // namespace

// Needs maxPairwiseDiff, the haplotype counts and distanceMatrix as compute_distance_matrix left
// them. Returns 0 when memory runs out or there are no haplotypes, and 1 otherwise, even on early
// exits that leave the classes empty or at zero. An unclassable distance throws instead.
int PopGenetics::compute_mm_distr(std::fstream&, settings& s) {
    // Cleared before any exit, so that no path can leave the classes of an earlier section behind.
    mmObserved.clear();
    mmExpected.clear();
    const long Q = maxPairwiseDiff;
    // No two copies differ, so there is nothing to classify. The vectors stay empty, and
    // mismatch_analysis takes that as the sign to write the plain number of pairs.
    if (Q <= 0) {
        mmMean = mmVariance = mmTheta0 = mmTau = 0.0;
        return 1;
    }
    // Observed pairs end at class Q; the classes above it give the expected curve room to tail
    // off. Q = 6 gives 13 classes, 0 to 12.
    const long classes = 2 * Q + 1;
    refuse_unclassable(*this, s, classes);
    try {
        mmObserved.assign(static_cast<std::size_t>(classes), 0L);
        mmExpected.assign(static_cast<std::size_t>(classes), 0.0);
    } catch (const std::bad_alloc&) {
        // Both are emptied together: the first vector may have been allocated before the second
        // failed, and readers expect the two to have the same size.
        mmObserved.clear();
        mmExpected.clear();
        E.error(MEMORY, "PopGenetics::compute_mm_distr()", 0);
        return 0;
    }
    const long k = haplotypes.count();
    if (k == 0) {
        E.error(ERROR, "PopGenetics::compute_mm_distr()", 108);
        return 0;
    }
    // From here the classes exist but hold zeros. Leaving now keeps the moments at whatever values
    // they had before the call.
    if (distanceMatrix == nullptr) return 1;
    if (haplotypes[0]->haploDef == nullptr || haplotypes[0]->haploDef->content.is_null()) {
        E.error(ERROR, "PopGenetics::compute_mm_distr(ofstream ofs)", 122);
        return 1;
    }

    // Every pair of gene copies once, in the class of its haplotypes'
    // distance. A distance outside the classes (the matrices never give one)
    // counts nowhere.
    RectMat& d = *distanceMatrix;
    for (long i = 0; i < k; ++i) {
        const long ci = haplotypes[i]->count;
        if (ci <= 0) continue;
        long c = class_of(d(static_cast<int>(i), static_cast<int>(i)), classes);
        // The pairs within one haplotype go to the class of the diagonal entry. Three copies give
        // 3 * 2 / 2 = 3 pairs, and a single copy gives none.
        if (c >= 0) mmObserved[static_cast<std::size_t>(c)] += ci * (ci - 1) / 2;
        // Only entries below the diagonal are read, so a matrix filled in its lower triangle is
        // enough. Haplotypes with 3 and 1 copies add 3 * 1 pairs to their class.
        for (long j = 0; j < i; ++j) {
            const long cj = haplotypes[j]->count;
            if (cj <= 0) continue;
            c = class_of(d(static_cast<int>(i), static_cast<int>(j)), classes);
            if (c >= 0) mmObserved[static_cast<std::size_t>(c)] += ci * cj;
        }
    }

    // The moments use class numbers, not the distances themselves, so a distance of 2.7 weighs as
    // 2.
    double N = 0.0, sum = 0.0, sum2 = 0.0;
    for (long i = 0; i <= Q; ++i) {
        const double o = static_cast<double>(mmObserved[static_cast<std::size_t>(i)]);
        N += o;
        sum += static_cast<double>(i) * o;
        sum2 += static_cast<double>(i) * static_cast<double>(i) * o;
    }
    if (N > 0.0) {
        mmMean = sum / N;
        // Pairs at 0, 1, 5 and 6 numbering 2, 4, 2 and 2 give N = 10, sum = 26 and sum2 = 126:
        // mean 2.6, variance (126 - 67.6) / 9 = 6.489. The divisor N - 1 is why a single pair gets
        // variance 0.
        mmVariance = N > 1.0 ? (sum2 - sum * sum / N) / (N - 1.0) : 0.0;
        // A variance below the mean would need the root of a negative number, so theta0 becomes 0
        // and the whole mean goes to tau. In the example above theta0 is the root of 3.889, about
        // 1.972, and tau is about 0.628.
        mmTheta0 = mmVariance >= mmMean ? std::sqrt(mmVariance - mmMean) : 0.0;
        // When theta0 exceeds the mean, tau stops at 0 and can't go negative; the expected curve
        // then takes the geometric branch below.
        mmTau = mmTheta0 <= mmMean ? mmMean - mmTheta0 : 0.0;
    } else {
        mmMean = mmVariance = mmTheta0 = mmTau = 0.0;
    }

    // Expected pairs after a sudden expansion at the moment estimates:
    // Poisson(tau) steps after the expansion, geometric ones before it.
    const double theta = mmTheta0, tau = mmTau;
    const double r = theta / (1.0 + theta);
    mmLastClass = 0;
    // Both must be positive, since the logarithms of tau and theta are taken. With tau above 0 and
    // theta 0 neither branch runs and the expected classes keep their zeros.
    if (tau > 0.0 && theta > 0.0) {
        const double lnStep = std::log(tau * (1.0 + theta) / theta);
        const double lnR = std::log(r);
        double S = 0.0;
        for (long i = 0; i < classes; ++i) {
            // S carries over from class to class: class i adds only the term x^i / i!, with x =
            // tau * (1 + theta) / theta. Power and factorial are subtracted as logarithms, so
            // neither overflows alone at a large i.
            S += std::exp(static_cast<double>(i) * lnStep - factln(static_cast<int>(i)));
            const double e = N * std::exp(-tau) * std::exp(static_cast<double>(i) * lnR) / (1.0 + theta) * S;
            mmExpected[static_cast<std::size_t>(i)] = e;
            // Overwritten each time, so it ends as the highest class still expecting more than
            // 1e-5 pairs. It stays 0 when this loop doesn't run.
            if (e > 1e-5) mmLastClass = static_cast<int>(i);
        }
    } else if (tau <= 0.0) {
        for (long i = 0; i < classes; ++i)
            mmExpected[static_cast<std::size_t>(i)] = N * std::pow(r, static_cast<double>(i)) / (1.0 + theta);
    }
    return 1;
}

// Expects the observed classes to be filled already. The fit's results are copied into the dem
// fields, and its three parameters are appended to the row that mismatch_analysis has begun; no
// line end is written here.
int PopGenetics::fit_sudden_expansion(settings* s, std::fstream& report) {
    ann_missmatch fit(this, s);
    fit.init_data(0.0, 0.0, 0.0, 1.0);
    hand_over(fit, *this, *s);
    fit.solve_least_square_rh(report);
    if (std::ofstream* row = batch_row(_MISMATCH_, ofs_mismatch))
        *row << fit.theta0 << "\t" << fit.tau << "\t" << fit.theta1 << "\t";
    demTau = fit.tau;
    demTheta0 = fit.theta0;
    demTheta1 = fit.theta1;
    demSSD = fit.res_ssd;
    demSSDPValue = fit.res_p_ssd;
    demRaggedness = fit.res_raggedness;
    demRaggednessPValue = fit.res_p_raggedness;
    // The order of each table is the order of the fit's percentile arrays: slot 0 goes to the Q025
    // field and slot 3 to the Q975 field. Reordering one would silently swap the limits.
    double* tauPoints[4] = {&demTauQ025, &demTauQ05, &demTauQ95, &demTauQ975};
    double* theta0Points[4] = {&demTheta0Q025, &demTheta0Q05, &demTheta0Q95, &demTheta0Q975};
    double* theta1Points[4] = {&demTheta1Q025, &demTheta1Q05, &demTheta1Q95, &demTheta1Q975};
    for (int q = 0; q < 4; ++q) {
        *tauPoints[q] = fit.res_tau_pct[q];
        *theta0Points[q] = fit.res_theta0_pct[q];
        *theta1Points[q] = fit.res_theta1_pct[q];
    }
    return fit.error_flag;
}

// Works like the sudden expansion fit, with a migration parameter added and the solver chosen by
// MismatchSpatialExpNumParams.
int PopGenetics::fit_spatial_expansion(settings* s, std::fstream& report) {
    mismatchSpatialExpansion fit(this, s);
    fit.init_data(0.0, 0.0, 0.0, 0.0, 1.0);
    hand_over(fit, *this, *s);
    switch (s->MismatchSpatialExpNumParams) {
    case 3:
        fit.solve_least_square_spatial_expansion_3_par(report);
        break;
    case 4:
        fit.solve_least_square_spatial_expansion_4_par(report);
        break;
    // Both solvers run on the same fit object, so the fields and the row end up with the
    // 3-parameter result.
    case 2:
        fit.solve_least_square_spatial_expansion_4_par(report);
        fit.solve_least_square_spatial_expansion_3_par(report);
        break;
    // No solver runs, but the copying below still does: the fields and the four columns get the
    // values init_data left, and the row keeps its width.
    default:
        break;
    }
    if (std::ofstream* row = batch_row(_MISMATCH_, ofs_mismatch_sp3))
        *row << fit.theta0 << "\t" << fit.tau << "\t" << fit.theta1 << "\t" << fit.mig_m << "\t";
    spaTau = fit.tau;
    spaTheta = fit.theta0;
    spaM = fit.mig_m;
    spaSSD = fit.res_ssd;
    spaSSDPValue = fit.res_p_ssd;
    spaRaggedness = fit.res_raggedness;
    spaRaggednessPValue = fit.res_p_raggedness;
    double* tauPoints[4] = {&spaTauQ025, &spaTauQ05, &spaTauQ95, &spaTauQ975};
    double* thetaPoints[4] = {&spaThetaQ025, &spaThetaQ05, &spaThetaQ95, &spaThetaQ975};
    double* mPoints[4] = {&spaMQ025, &spaMQ05, &spaMQ95, &spaMQ975};
    for (int q = 0; q < 4; ++q) {
        *tauPoints[q] = fit.res_tau_pct[q];
        *thetaPoints[q] = fit.res_theta0_pct[q];
        *mPoints[q] = fit.res_m_pct[q];
    }
    return fit.error_flag;
}

// Each row is built piece by piece, and the order of the writes is the order of the columns:
// prefix, distance columns, mean and variance, fit parameters, then class counts. The fits write
// their own columns in between, so moving a step shifts columns.
void PopGenetics::mismatch_analysis(settings& s, std::fstream& report,
                                    const std::function<void(std::ostream&)>& distanceColumns) {
    std::fstream listing;
    listing.open("", std::ios::out);  // never open: the listing is not kept
    compute_mm_distr(listing, s);

    // A null pointer means that file is not being written, hence the test before each write.
    std::ofstream* mismatch = batch_row(_MISMATCH_, ofs_mismatch);
    std::ofstream* sp3 = batch_row(_MISMATCH_, ofs_mismatch_sp3);
    std::ofstream* sp4 = batch_row(_MISMATCH_, ofs_mismatch_sp4);
    std::ofstream* only = batch_row(_MISMATCH_, ofs_only_mismatch);
    for (std::ofstream* row : {mismatch, sp3, sp4}) {
        if (row == nullptr) continue;
        write_row_prefix(*row, name);
        distanceColumns(*row);
    }
    // The 4-parameter file gets no fit columns: one line per sample.
    if (sp4 != nullptr) *sp4 << "\n" << std::flush;

    if (s.MismatchDemogExp) {
        if (mismatch != nullptr) *mismatch << mmMean << "\t" << mmVariance << "\t";
        // With hardly any spread no fit is run. Its columns are then left out, not filled with
        // zeros, so such a row is shorter.
        if (mmVariance > 1e-7) fit_sudden_expansion(&s, report);
    }
    if (s.MismatchSpatialExp) {
        if (sp3 != nullptr) *sp3 << mmMean << "\t" << mmVariance << "\t";
        if (mmVariance > 1e-7) fit_spatial_expansion(&s, report);
    }

    if (only != nullptr) write_row_prefix(*only, name);
    if (!mmObserved.empty() && !mmExpected.empty()) {
        // Only classes 0 to the largest distance are written; the upper ones exist for the
        // expected curve.
        for (long i = 0; i <= maxPairwiseDiff; ++i)
            for (std::ofstream* row : {mismatch, sp3, only})
                if (row != nullptr) *row << mmObserved[static_cast<std::size_t>(i)] << "\t";
    } else {
        // One number replaces the classes: 4 identical copies give 4 * 3 / 2 = 6. The file of bare
        // distributions gets its prefix alone.
        const long pairs = static_cast<long>(sampleSize * (sampleSize - 1.0) / 2.0);
        for (std::ofstream* row : {mismatch, sp3})
            if (row != nullptr) *row << pairs;
    }
    for (std::ofstream* row : {mismatch, sp3, only})
        if (row != nullptr) *row << "\n" << std::flush;
}

bool PopulDNA::mismatch_section(DriverCall& call) {
    settings& s = call.run;
    call.evaluate_polymorphism();
    // Method, gamma and weights must be set before the matrix is computed, and the matrix before
    // the analysis, which reads its largest distance.
    distanceMethod = s.MismatchDistanceMethod;
    gammaA = s.MismatchGammaAValue;
    set_weights(s);
    compute_distance_matrix(nullptr, &s, 1);
    mismatch_analysis(s, call.report(),
                      [this](std::ostream& row) { write_distance_columns(row, distanceMethod, gammaA); });
    return true;
}

int PopulDNA::est_demog_mis(settings* s, std::fstream& report) { return fit_sudden_expansion(s, report); }

int PopulDNA::est_spatial_mis(settings* s, std::fstream& report) { return fit_spatial_expansion(s, report); }

int PopulRFLP::est_demog_mis(settings* s, std::fstream& report) { return fit_sudden_expansion(s, report); }

int PopulRFLP::est_spatial_mis(settings* s, std::fstream& report) { return fit_spatial_expansion(s, report); }

// Method 1 is named as a proportion and any other value as a pairwise difference. The gamma column
// is fixed at inf.
void PopulRFLP::write_mismatch_distance_columns(std::ostream& row, int method) {
    row << (method == 1 ? "Proportion of difference\t" : "Pairwise difference\t") << " inf\t";
}

}  // namespace ombrecalc
