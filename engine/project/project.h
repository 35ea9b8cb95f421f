#ifndef OMBRECALC_PROJECT_H
#define OMBRECALC_PROJECT_H

#include <memory>

#include "comparisons/mantel.h"
#include "project/allele_db.h"
#include "project/dist_mat.h"
#include "project/haplo_db.h"
#include "project/profile_settings.h"
#include "project/samples.h"
#include "project/structure.h"
#include "run/settings.h"

namespace ombrecalc {

// One project file in the engine: the data read from it (profile, haplotype
// list, distance matrix, samples, group structure, Mantel section, allele
// database) and the settings of its run.
class Project {
public:
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Reads the project file named by settings::input_file (normally the
    // cleaned copy) into the data model. 1 when it was read; 0 when it cannot
    // be opened (WARNING 126), a section cannot be read, or a required key
    // is missing at the end (ERROR 203).
    int newOpen();
    // Every haplotype definition's allele vector against the database, split
    // at the profile's locus separator.
    void build_all_vectors(TAlleleDB& db);

    ProfileSettings profile;
    Haplo_DB haploList;
    DistMat distMat;
    std::unique_ptr<Samples> samples;
    std::unique_ptr<Structure> structure;
    Mantel mantel;
    TAlleleDB alleleDB;
    // The sample a distance matrix is being computed from; owned while it is.
    std::unique_ptr<Population> workSample;
    int haploVectorsBuilt = 0;
    int phenotypesConverted = 0;
    // Set once a distance matrix has been computed for the data.
    int distMatComputed = 0;
    // 1 when the project may be run.
    int projectOpen = 0;
    settings runSettings;
};

}  // namespace ombrecalc

#endif
