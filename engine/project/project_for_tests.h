#ifndef OMBRECALC_PROJECT_FOR_TESTS_H
#define OMBRECALC_PROJECT_FOR_TESTS_H

// Reading project files into the data model as a run does, for the tests and
// benchmarks of the engine. Not part of the library.

#include <filesystem>
#include <sstream>
#include <string>

#include "project/cleaner.h"
#include "project/project.h"
#include "run/settings.h"

namespace ombrecalc::for_tests {

// Cleans the project file, points the reader at the cleaned copy and reads
// it. The project's folder is where its external files are looked for.
inline int read_project(Project& project, const std::string& path) {
    cleaner clean;
    if (!clean.execute(' ', path.c_str())) return 0;
    settings::input_file = clean.get_clean_proj() != nullptr ? clean.get_clean_proj() : path.c_str();
    std::string folder = std::filesystem::path(path).parent_path().string();
    project.runSettings.projectDirectory = folder.empty() ? "" : (folder + "/").c_str();
    project.profile.initialize();
    project.profile.run_settings = &project.runSettings;
    std::istringstream copy(clean.clean_copy());
    int read = clean.get_clean_proj() != nullptr ? project.newOpen(copy) : project.newOpen();
    clean.rm_clean_files();
    return read;
}

// The preparations that follow a read, in the order of a run: upper-cased
// DNA, separators removed, the recessive allele and the allele vectors
// entered into the project's allele database, the data checked, and the
// phenotypes of phased or haplotype-counted data turned into gametes. 0 when
// the check fails.
inline int prepare_project(Project& project) {
    Samples& samples = *project.samples;
    ProfileSettings& profile = project.profile;
    samples.convert_dna_upper();
    if ((profile.DataType == DNA || profile.DataType == RFLP) && profile.LocusSeparator != '\0') {
        samples.rm_separators();
        profile.LocusSeparator = '\0';
        project.haploList.profile.LocusSeparator = '\0';
        project.distMat.profile.LocusSeparator = '\0';
        project.structure->profile.LocusSeparator = '\0';
    }
    const char separator = profile.LocusSeparator;
    project.runSettings.alleleDatabase = &project.alleleDB;
    samples.init_all_pointers(&project.alleleDB);
    if (samples.count() == 0) return 0;
    samples[0]->make_all_blanks(separator);
    const bool genotypic = samples.profile.GenotypicData != 0;
    if (genotypic) samples.build_all_vectors(separator);
    if (!genotypic) {
        project.build_all_vectors(project.alleleDB);
        project.haploVectorsBuilt = 1;
    }
    if (!samples.verify_data()) return 0;
    if (genotypic && profile.GameticPhase) {
        samples.phen_to_gam(&project.haploList, &profile, &project.runSettings);
        project.phenotypesConverted = 1;
        project.build_all_vectors(project.alleleDB);
        project.haploVectorsBuilt = 1;
    }
    return 1;
}

}  // namespace ombrecalc::for_tests

#endif
