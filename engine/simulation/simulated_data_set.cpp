// One simulated data set of the selection scan in place of the project's
// current samples: genealogy, mutations, samples read from the tips, and the
// scan's copy of the structure pointed at them.
#include <cstring>

#include "project/project.h"

namespace ombrecalc {

namespace {

Population* sample_named(Samples& samples, const my_string& name, bool lastMatch) {
    Population* found = nullptr;
    for (long i = 0; i < samples.count(); ++i)
        if (std::strcmp(samples[i]->name.c_str(), name.c_str()) == 0) {
            found = samples[i];
            if (!lastMatch) break;
        }
    return found;
}

// The current structure's members become the simulated samples of the same
// names as the given structure's, group by group and place by place.
void point_structure(Structure& current, const Structure& given, Samples& simulated, bool lastMatch) {
    for (int g = 0; g < given.nbGroups && g < current.nbGroups; ++g)
        for (long m = 0; m < given.groups[g].count() && m < current.groups[g].count(); ++m)
            if (Population* p = sample_named(simulated, given.groups[g][m]->name, lastMatch))
                current.groups[g][m] = p;
}

}  // namespace

long Project::simulateSample(double theta, int numSites, Mut_Type model, double gammaA, double fastRate,
                             double fastFraction, double ratio, int range, double F, Samples* observed,
                             Structure* given, int numDemes, bool genotypic) {
    Samples& simulated = *samples;
    if (!simulated.tree.build_tree_struct_pop(*observed, 0.0, F, numDemes)) return -1;
    const long mutations =
        simulated.sprinkle_mutations(theta / 2, numSites, model, gammaA, fastRate, fastFraction, ratio, range);
    simulated.readPopDataFromSims(*observed, haploList, &alleleDB, model, genotypic);
    simulated.totalNbHaplotypes = static_cast<int>(haploList.count());
    simulated.tree.cleanDemes();
    // With samples of one name the last of them is met.
    if (given != nullptr && structure) point_structure(*structure, *given, simulated, true);
    return mutations;
}

long Project::simulateSample(double theta, int numSites, Mut_Type model, double gammaA, double fastRate,
                             double fastFraction, double ratio, int range, double FST, double FCT,
                             Samples* observed, Structure* given, int D, int G, bool genotypic) {
    Samples& simulated = *samples;
    if (given == nullptr || !simulated.tree.build_tree_struct_pop(*observed, *given, 0.0, FST, FCT, D, G)) return -1;
    const long mutations =
        simulated.sprinkle_mutations(theta / 2, numSites, model, gammaA, fastRate, fastFraction, ratio, range);
    simulated.readPopDataFromSims(*observed, *given, haploList, &alleleDB, model, genotypic);
    simulated.totalNbHaplotypes = static_cast<int>(haploList.count());
    simulated.tree.cleanDemes();
    if (structure) point_structure(*structure, *given, simulated, false);
    return mutations;
}

}  // namespace ombrecalc
