#ifndef OMBRECALC_STRUCTURE_H
#define OMBRECALC_STRUCTURE_H

#include <iosfwd>
#include <memory>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"
#include "project/profile_settings.h"
#include "samples/population.h"

namespace ombrecalc {

class Samples;

// One group: samples of a collection, in the order the group lists them.
// It owns none of them.
class TGroup : public MY_TIArrayAsVector<Population> {
public:
    TGroup() : MY_TIArrayAsVector<Population>(10, 10) { set_owns(false); }
};

// The genetic structure of a project: its samples partitioned into named
// groups. The groups point into a sample collection, so a structure must be
// reset before that collection is emptied.
class Structure {
public:
    Structure() = default;
    Structure(const Structure&) = delete;
    // The same groups of the same samples.
    Structure& operator=(const Structure& other);

    // No groups; the name and the profile stay.
    void reset();
    // Reads the [[Structure]] section after its header line; `line` ends up
    // holding the line at which it stopped. 0 on a group of unknown samples
    // (ERROR 51), a sample in two groups (206), an empty group (205), a
    // closing brace before the opening one (50), a Group line before
    // NbGroups (49), or a number of groups that is negative, above the number
    // of samples, given after the first group, or not reached (47).
    int NewReadStructure(std::istream& in, ProfileSettings& profile, Samples& samples, int& lineCounter,
                         my_string& line, bool& nameMet, bool& nbGroupsMet, bool& individualLevelMet, bool& groupMet);
    int has_population(const Population* p) const;
    // This (empty) structure as the image of source over the one-locus
    // samples of the same names; 0 when a member has no counterpart.
    int build_one_loci_str(Samples* oneLocus, Structure* source);

    ProfileSettings profile;
    my_string name;
    int nbSamplesInGroups = 0;
    int nbGroups = 0;
    std::unique_ptr<int[]> groupSizes;
    std::unique_ptr<TGroup[]> groups;

private:
    // Groups and sizes for nbGroups groups; false when they cannot be had.
    bool make_groups();
};

// The [[Structure]] section; nothing at all without groups.
std::ostream& operator<<(std::ostream& out, Structure& structure);

}  // namespace ombrecalc

#endif
