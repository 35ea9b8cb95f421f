// Any bytes as a project file, of whatever data type it declares: cleaned,
// read into the model and, when it reads, prepared, written back and pooled
// into its groups. Every step may refuse; none may crash, hang or touch
// memory it does not own.

#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzz_workspace.h"
#include "project/project.h"
#include "project/project_for_tests.h"
#include "samples/sample_kinds.h"

namespace {

// The samples of each group pooled as the group level pools them.
void pool_groups(ombrecalc::Project& project) {
    const ombrecalc::Structure& structure = *project.structure;
    for (int g = 0; g < structure.nbGroups; ++g) {
        ombrecalc::Population* pooled = ombrecalc::new_sample_of_type(project.profile.DataType);
        pooled->profile = project.samples->profile;
        for (long m = 0; m < structure.groups[g].count(); ++m) *pooled += *structure.groups[g][m];
        delete pooled;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz::input_file(data, size, "input.omp");
    ombrecalc::Project project;
    if (!ombrecalc::for_tests::read_project(project, path)) return 0;
    std::ostringstream written;
    written << project.profile << *project.samples << *project.structure;
    if (!ombrecalc::for_tests::prepare_project(project)) return 0;
    written << *project.samples;
    pool_groups(project);
    project.samples->evaluate_work(project.runSettings);
    return 0;
}
