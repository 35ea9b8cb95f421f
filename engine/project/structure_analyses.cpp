#include "foundation/errors.h"
#include "project/project.h"

namespace ombrecalc {

int Project::IsAmovaStructure() {
    constexpr const char* where = "Project::IsAmovaStructure()";
    const int memberships = structure->nbSamplesInGroups;
    const int groups = structure->nbGroups;
    bool fit = true;
    if (memberships == 0) {
        E.error(WARNING, where, 123);
        fit = false;
    }
    if (groups == 0) {
        E.error(WARNING, where, 124);
        fit = false;
    }
    if (groups == memberships && groups != 1) {
        E.error(WARNING, where, 125);
        return 0;
    }
    return fit ? 1 : 0;
}

// The structure analyses and their distance matrices come with the
// population comparisons; until then a level has none.
void Project::GenStructCalculations(std::fstream*) {}

int Project::calc_dist_matrix(const int& method, const double& gammaA) {
    return calc_dist_matrix(haploList, method, gammaA);
}

int Project::calc_dist_matrix(Haplo_DB&, const int&, const double&) { return 0; }

}  // namespace ombrecalc
