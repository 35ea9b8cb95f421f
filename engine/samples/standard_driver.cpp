// The analysis driver of a standard or frequency sample: the
// microsatellite driver with the allele-identity matrix, theta(Hom) and
// theta(k) without a theta row, and, for frequency data, no distance-based
// sections.
#include <iomanip>
#include <ostream>

#include "project/profile_settings.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/batch_rows.h"
#include "samples/driver_call.h"
#include "samples/popul_standard.h"

namespace ombrecalc {

bool PopulStandard::frequency_data() const { return profile.DataType == FREQUENCY; }

void PopulStandard::test_methods(settings& s) {
    DriverCall call(*this, s);
    auto matrix = [this](DriverCall& c) { compute_distance_matrix(nullptr, &c.run, 0); };
    DriverPlan plan = common_plan(call);
    // Recessive data show the progress line and honour a stop, but nothing
    // is computed.
    plan.diversityGate = true;
    plan.diversity = [this](DriverCall& c) {
        if (c.run.RecessiveAllelesEM != 0) return true;
        return diversity_indices(c, c.run.InferHaplotypeDefinitionFromDistanceMatrix != 0 &&
                                        profile.GenotypicData == 0 && !frequency_data());
    };
    plan.molecular = [this](DriverCall& c) { return molecular_diversity_section(c); };
    plan.mismatchGate = call.phased_or_haploid() && !frequency_data();
    plan.mismatch = [this](DriverCall& c) { return mismatch_section(c); };
    plan.haplotypeText = "Computing ML haplotype frequencies ... ";
    plan.matrix = matrix;
    plan.ewensWattersonStopCheck = false;
    plan.listMatrix = matrix;
    run_driver(call, plan);
}

bool PopulStandard::molecular_diversity_section(DriverCall& call) {
    settings& s = call.run;
    call.check_data();
    call.evaluate_polymorphism();
    const bool frequencies = frequency_data();
    if (!frequencies) {
        compute_distance_matrix(nullptr, &s, 0);
        compute_molecular_diversity(s);
    }
    if (std::ofstream* row = batch_row(_MOLECULAR_DIVERSITY_, ofs_mol_div)) {
        write_allele_diversity_start(*row, allowedMissingLevel, numPolymorphicLoci, numUsableLoci);
        if (frequencies)
            *row << std::setprecision(6) << "none\tnone\n";
        else
            write_diversity_end(*row, meanPairwiseAlleleDiff, meanGeneDiversity);
    }
    // theta(Hom) and theta(k), without a row.
    section_thetas(s, 0, 1 | 4, nullptr);
    return true;
}

bool PopulStandard::mismatch_section(DriverCall& call) {
    settings& s = call.run;
    call.evaluate_polymorphism();
    compute_distance_matrix(nullptr, &s, 0);
    std::fstream unopened;
    compute_mm_distr(unopened, s);
    return true;
}

}  // namespace ombrecalc
