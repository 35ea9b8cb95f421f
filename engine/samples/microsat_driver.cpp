// The analysis driver of a microsatellite sample: the DNA driver's frame
// with a distance selected for every matrix (loci of different sizes, or
// squared size differences), only theta(Hom), a mismatch distribution
// without expansion fits or rows, and no Tajima or Fu test.
#include <iomanip>
#include <ostream>

#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/batch_rows.h"
#include "samples/driver_call.h"
#include "samples/popul_microsat.h"

namespace ombrecalc {

void PopulMicrosat::test_methods(settings& s) {
    DriverCall call(*this, s);
    auto matrix_of = [this](DriverCall& c, int method) {
        distanceMethod = method;
        compute_distance_matrix(nullptr, &c.run, 0);
    };
    DriverPlan plan = common_plan(call);
    plan.molecular = [this](DriverCall& c) { return molecular_diversity_section(c); };
    plan.mismatch = [this](DriverCall& c) { return mismatch_section(c); };
    plan.haplotypeText = "Computing haplotype frequencies ... ";
    plan.matrix = [matrix_of](DriverCall& c) { matrix_of(c, c.run.DistanceMethodAMOVA); };
    plan.listMatrix = [matrix_of](DriverCall& c) { matrix_of(c, 0); };
    run_driver(call, plan);
}

bool PopulMicrosat::molecular_diversity_section(DriverCall& call) {
    settings& s = call.run;
    call.check_data();
    call.evaluate_polymorphism();
    distanceMethod = 0;
    compute_distance_matrix(nullptr, &s, 0);
    compute_molecular_diversity(s);
    if (std::ofstream* row = batch_row(_MOLECULAR_DIVERSITY_, ofs_mol_div)) {
        write_allele_diversity_start(*row, allowedMissingLevel, numPolymorphicLoci, numUsableLoci);
        write_diversity_end(*row, meanPairwiseDiff, meanGeneDiversity);
    }
    // theta(Hom) only; the row shows thetaH whether or not it was computed
    // now.
    if ((s.ComputeTheta & 1) && distinct_haplotypes() != sampleSize) calc_theta_Hom();
    if (std::ofstream* row = batch_row(_THETA_, ofs_theta)) {
        write_row_prefix(*row, name);
        *row << std::setprecision(6) << thetaH << "\t(Hom)\t\n";
    }
    return true;
}

bool PopulMicrosat::mismatch_section(DriverCall& call) {
    settings& s = call.run;
    call.evaluate_polymorphism();
    distanceMethod = s.MismatchDistanceMethod;
    compute_distance_matrix(nullptr, &s, 0);
    std::fstream unopened;
    compute_mm_distr(unopened, s);
    return true;
}

}  // namespace ombrecalc
