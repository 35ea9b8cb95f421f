#ifndef OMBRECALC_POPUL_RFLP_H
#define OMBRECALC_POPUL_RFLP_H

#include <ostream>
#include <vector>

#include "samples/pop_genetics.h"

namespace ombrecalc {

// A sample of RFLP haplotypes: sites present (1) or absent (0).
class PopulRFLP : public PopGenetics {
public:
    PopulRFLP();
    // The leaf of a sample just read, all of its data taken over.
    explicit PopulRFLP(const Population& source);

    // The fits of the mismatch distribution, as for DNA samples.
    int est_demog_mis(settings* s, std::fstream& report);
    int est_spatial_mis(settings* s, std::fstream& report);
    // The distance and gamma columns of the mismatch rows: "Proportion of
    // difference" for method 1, "Pairwise difference" otherwise, then " inf"
    // (no gamma correction), each followed by a tab.
    static void write_mismatch_distance_columns(std::ostream& row, int distanceMethod);

    double meanGeneDiversity = 0.0;
    double meanGeneDiversitySd = 0.0;
    double deletionWeight = 1.0;
    int numSites = 0;
    int numIndels = 0;
    int numIndelSites = 0;
    int numSubstitutionSites = 0;
    std::vector<int> substitutionSiteFlags;
    std::vector<int> indelSiteFlags;
    int lastNumDifferences = 0;
    int lastNumComparedSites = 0;
    double lastDistance = 0.0;
    double lastDistanceVariance = 0.0;
    int distanceMethod = 0;
    // The comparison selected by distanceMethod; none until chosen.
    int (PopulRFLP::*distanceFunction)(const char* first, const char* second) = nullptr;

private:
    void initialize_RFLP();
};

}  // namespace ombrecalc

#endif
