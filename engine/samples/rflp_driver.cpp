// The analysis driver of an RFLP sample: the DNA driver's sections with the
// RFLP distances (differing sites or their proportion), the deletion weight
// as the only weight, and two-state null distributions. The site scan of a
// section takes the weight the sample holds: sections 1, 2, 4 and 2048 scan
// before they set it, section 64 after.
#include <cmath>
#include <string>

#include "project/haplo_db.h"
#include "run/settings.h"
#include "samples/driver_call.h"
#include "samples/kept_diversity.h"
#include "samples/popul_rflp.h"

namespace ombrecalc {

namespace {

// The whole part of a weight reduced modulo 2^32 and read as unsigned: 0
// for a value strictly between -1 and 1 or not finite, -1 a positive weight.
double whole_part_weight(double w) {
    if (!std::isfinite(w)) return 0.0;
    constexpr double two32 = 4294967296.0;
    double t = std::fmod(std::trunc(w), two32);
    if (t < 0.0) t += two32;
    return t + 0.0;
}

}  // namespace

void PopulRFLP::test_methods(settings& s) {
    DriverCall call(*this, s);
    DriverPlan plan = common_plan(call);
    plan.molecular = [this](DriverCall& c) { return molecular_diversity_section(c); };
    plan.mismatch = [this](DriverCall& c) { return mismatch_section(c); };
    plan.haplotypeText = "Computing  haplotype frequencies ...\n";
    plan.matrix = [this](DriverCall& c) {
        matrix_of(c.run, c.run.DistanceMethodAMOVA, c.run.DeletionWeight, c.run.DistanceMethodAMOVA != 0);
    };
    plan.tajima = [this](DriverCall& c) { return tajima_section(c); };
    plan.fu = [this](DriverCall& c) { return fu_section(c); };
    plan.listMatrix = [this](DriverCall& c) { matrix_of(c.run, 0, 1.0, 0); };
    run_driver(call, plan);
}

void PopulRFLP::matrix_of(settings& s, int method, double weight, int scaleByLoci) {
    distanceMethod = method;
    deletionWeight = weight;
    compute_distance_matrix(nullptr, &s, scaleByLoci);
}

bool PopulRFLP::molecular_diversity_section(DriverCall& call) {
    settings& s = call.run;
    call.check_data();
    call.evaluate_polymorphism();
    matrix_of(s, s.DistanceMethod, whole_part_weight(s.DeletionWeight), 0);
    compute_molecular_diversity(s);
    // No batch rows: neither molecular diversity nor theta.
    section_thetas(s, numSubstitutionSites, 15, nullptr);
    return true;
}

bool PopulRFLP::mismatch_section(DriverCall& call) {
    settings& s = call.run;
    call.evaluate_polymorphism();
    matrix_of(s, s.MismatchDistanceMethod, s.DeletionWeight, 1);
    mismatch_analysis(s, call.report(),
                      [this](std::ostream& row) { write_mismatch_distance_columns(row, distanceMethod); });
    return true;
}

bool PopulRFLP::tajima_section(DriverCall& call) {
    settings& s = call.run;
    const KeptDiversity kept(*this);
    distanceMethod = 0;
    deletionWeight = s.DeletionWeight;
    call.evaluate_polymorphism();
    compute_distance_matrix(nullptr, &s, 0);
    compute_molecular_diversity(s);
    // D counts deletion polymorphisms among the segregating sites; theta(S),
    // the row and the simulations only substitutions.
    compute_tajimaD(static_cast<int>(sampleSize), meanPairwiseDiff, numPolymorphicLoci);
    return tajima_null_distribution(call, numSubstitutionSites, TWO_STATE_MUTATION, simulated_samples(s));
}

bool PopulRFLP::fu_section(DriverCall& call) {
    const KeptDiversity kept(*this);
    auto observed = [this](DriverCall& c) {
        matrix_of(c.run, 0, c.run.DeletionWeight, 0);
        compute_molecular_diversity(c.run);
    };
    return fu_test(call, observed, [this](DriverCall& c) { matrix_of(c.run, 0, 1.0, 0); }, TWO_STATE_MUTATION,
                   simulated_samples(call.run));
}

PopGenetics::SimulatedStatistics PopulRFLP::analyse_simulated_sample(settings& s) {
    Haplo_DB list;
    PopulRFLP sim;
    read_tips_into(sim, list, TWO_STATE_MUTATION, s);
    if (sim.build_arbitrary_haplotype()) sim.compare_RFLP_haplotypes();
    sim.compute_distance_matrix(nullptr, &s, 0);
    sim.compute_molecular_diversity(s);
    return {sim.numSubstitutionSites, sim.meanPairwiseDiff, sim.numHaplotypes};
}

PopGenetics::SimulatedAnalysis PopulRFLP::simulated_samples(settings& s) {
    // A missing-data or separator character among the simulated states
    // would change the sites: then the sample is read and analysed in full.
    const std::string states = "01";
    auto plain = [&](char c) { return c == '\0' || states.find(c) == std::string::npos; };
    if (plain(profile.MissingData) && plain(profile.LocusSeparator)) return [this] { return tip_statistics(1.0, 1.0); };
    return [this, &s] { return analyse_simulated_sample(s); };
}

}  // namespace ombrecalc
