// The analysis driver of a DNA sample: the sections that TaskNumber selects,
// in their fixed order, each with its gate, progress line and stop check.
// The drivers of the other data types are the same frame (DriverCall and
// its table of sections) with their differences; the sections every type
// has are PopGenetics rows, some of them calling the hooks of analyses of
// their own files: linkage disequilibrium (task bit 16) and, for unphased
// genotypes, the EM and Gibbs estimations (bit 8).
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
    DriverPlan plan = common_plan(call);
    plan.diversity = [this, shared = plan.diversity](DriverCall& c) {
        set_weights(c.run);
        return shared(c);
    };
    plan.molecularText = "Computing molecular diversity indices ...";
    plan.molecular = [this](DriverCall& c) { return molecular_diversity_section(c); };
    plan.mismatch = [this](DriverCall& c) { return mismatch_section(c); };
    plan.haplotypeText = "Computing haplotype frequencies ... \n";
    plan.matrix = [this](DriverCall& c) { distance_matrix_section(c); };
    plan.tajima = [this](DriverCall& c) { return tajima_section(c); };
    plan.fu = [this](DriverCall& c) { return fu_section(c); };
    plan.listMatrix = [this](DriverCall& c) { list_matrix(c); };
    run_driver(call, plan);
}

void PopulDNA::set_weights(const settings& s) {
    deletionWeight = s.DeletionWeight;
    transitionWeight = s.TransitionWeight;
    transversionWeight = s.TranversionWeight;
}

bool PopulDNA::molecular_diversity_section(DriverCall& call) {
    settings& s = call.run;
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

    section_thetas(s, numSubstitutionSites, 15, batch_row(_THETA_, ofs_theta));
    return true;
}

void PopulDNA::distance_matrix_section(DriverCall& call) {
    settings& s = call.run;
    set_weights(s);
    distanceMethod = s.DistanceMethodAMOVA;
    gammaA = s.GammaAValueAMOVA;
    compute_distance_matrix(nullptr, &s, s.DistanceMethodAMOVA != 0 ? 1 : 0);
}

}  // namespace ombrecalc
