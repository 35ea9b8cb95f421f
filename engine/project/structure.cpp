/*
 * Reads the section that sorts samples into groups, and copies, searches, projects onto one locus
 * and writes the result. The groups hold pointers to samples that belong to a Samples collection,
 * so names are resolved against that collection while reading. The number of groups must be known
 * before the first group, because make_groups sizes both arrays from nbGroups. From then on
 * groupSizes and nbSamplesInGroups are raised together with each member added, and the reader ends
 * by comparing the groups found with the number announced.
 */
#include "project/structure.h"

#include <istream>
#include <new>
#include <ostream>
#include <sstream>
#include <string>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/key_value.h"
#include "foundation/tokeniser.h"
#include "project/samples.h"

namespace ombrecalc {

namespace {

constexpr const char* reader = "Structure::NewReadStructure";

// A line that already begins with the sign passes without the further check. When this is false,
// the name and NbGroups branches skip the line, while a Group line fails the section.
bool has_equal_sign(const my_string& line, const char* key, int lineNumber) {
    return line.c_str()[0] == '=' || checkForPresenceOfEqualSign(line, key, lineNumber) > 0;
}

// A linear search that returns the first match, or null when no sample has the name. The pointer
// still belongs to the collection.
Population* sample_named(const Samples& samples, const my_string& name) {
    for (long i = 0; i < samples.count(); ++i)
        if (samples[i]->name == name) return samples[i];
    return nullptr;
}

bool read_line(std::istream& in, my_string& line, int& lineCounter) {
    return read_project_line(in, line, lineCounter, reader, "Project file");
}

// The groups a structure announces and those it defines differ.
int groups_disagree(int lineCounter, int announced, const std::string& found) {
    *_AOS_ << "\tProject file, Line #" << lineCounter << " : NbGroups announces " << announced << " group"
           << (announced == 1 ? "" : "s") << ", the [[Structure]] section has " << found << "\n";
    // The detail line goes out before the error itself. The constant 0 lets the reader return this
    // call directly as its failure.
    E.error(ERROR, reader, 47);
    return 0;
}

}  // namespace

// Works from nbGroups, which must be set beforehand. The nothrow form turns a failed allocation
// into null, so the caller chooses between a report and an exception. The empty parentheses start
// the sizes at zero. With no groups the result is true whatever the pointers are.
bool Structure::make_groups() {
    groups.reset(new (std::nothrow) TGroup[static_cast<std::size_t>(nbGroups)]);
    groupSizes.reset(new (std::nothrow) int[static_cast<std::size_t>(nbGroups)]());
    if (nbGroups > 0 && (groups == nullptr || groupSizes == nullptr)) return false;
    return true;
}

void Structure::reset() {
    // Frees the groups but not the samples, which they do not own.
    groups.reset();
    groupSizes.reset();
    nbSamplesInGroups = 0;
    nbGroups = 0;
}

int Structure::NewReadStructure(std::istream& in, ProfileSettings& project_profile, Samples& samples,
                                int& lineCounter, my_string& line, bool& nameMet, bool& nbGroupsMet,
                                bool& individualLevelMet, bool& groupMet) {
    // Must come first: a null groups pointer is how the code below recognises that no group has
    // been started.
    reset();
    profile = project_profile;
    // The index of the group being filled and, between groups, the number of groups completed.
    int g = 0;
    // Kept so that a shortfall noticed at the end of the section is reported at the NbGroups line
    // that announced it.
    int nbGroupsLine = 0;

    // Reads the names of a group's text into group g; 0 after a report.
    auto read_names = [&](std::string_view text) {
        // The braces matter: with parentheses this line would declare a function instead of a
        // stream.
        std::istringstream names{std::string(text)};
        for (my_string word; get_qstring(names, word);) {
            Population* sample = sample_named(samples, word);
            if (sample == nullptr) {
                E.error(ERROR, reader, 51);
                return 0;
            }
            // The range includes the current group g, so a name given twice in one group is
            // refused just like a name in two groups. Comparing pointers is enough because names
            // have already been resolved to samples.
            for (int k = 0; k <= g; ++k)
                for (long m = 0; m < groups[k].count(); ++m)
                    if (groups[k][m] == sample) {
                        E.error(ERROR, reader, 206);
                        return 0;
                    }
            if (groups[g].Add(sample) == 0) {
                E.error(ERROR, reader, 51);
                return 0;
            }
            ++groupSizes[g];
            ++nbSamplesInGroups;
        }
        return 1;
    };

    while (in.good()) {
        if (!read_line(in, line, lineCounter)) return 0;
        // The line keeps the header for the caller. Leaving the loop, rather than returning, still
        // puts the groups through the final count.
        if (has_keyword(line, "[MANTEL]")) break;
        // An earlier section here would go unread.
        if (section_out_of_order(line, lineCounter, ProjectSection::structure)) {
            E.error(ERROR, reader, 54);
            return 0;
        }
        if (has_keyword(line, "STRUCTURENAME")) {
            nameMet = true;
            if (!has_equal_sign(line, "StructureName", lineCounter)) continue;
            if (line.contains("EXTERN")) {
                E.error(ERROR, "Structure::NewReadStructure()", 195);
                break;
            }
            if (!getQuotedString(line, name, "StructureName", lineCounter)) {
                in.setstate(std::ios::failbit);
                E.error(WARNING, reader, 46);
            }
        } else if (has_keyword(line, "NBGROUPS")) {
            nbGroupsMet = true;
            if (!has_equal_sign(line, "NbGroups", lineCounter)) continue;
            // The groups are made for the number known at the first group.
            if (groups != nullptr) {
                // A larger number accepted now would let g run past the arrays: with NbGroups=2
                // and one group read, a later NbGroups=5 ends here.
                E.error(ERROR, reader, 47);
                return 0;
            }
            int value = 0;
            if (!getCount(line, value, "NbGroups", lineCounter)) {
                E.error(ERROR, reader, 47);
                return 0;
            }
            // Groups may neither be empty nor share a sample, so three groups of two samples could
            // not be filled. The test also bounds the number before it is used as an allocation
            // size.
            if (value > samples.count()) {
                *_AOS_ << "\tProject file, Line #" << lineCounter << " : NbGroups announces " << value
                       << " groups of the " << samples.count() << " samples\n";
                E.error(ERROR, reader, 47);
                return 0;
            }
            nbGroups = value;
            nbGroupsLine = lineCounter;
        } else if (has_keyword(line, "DISTMATLABEL")) {
            // Recognised but not stored.
            continue;
        } else if (has_keyword(line, "INDIVIDUALLEVEL")) {
            // Records that the key was present; its value is not read here.
            individualLevelMet = true;
        } else if (has_keyword(line, "GROUP")) {
            groupMet = true;
            // Covers both a missing NbGroups line and an announced number of zero.
            if (nbGroups == 0) {
                E.error(ERROR, reader, 49);
                return 0;
            }
            // The arrays are made once, at the first Group line, when the announced number can no
            // longer change.
            if (g == 0 && groups == nullptr && !make_groups()) {
                reset();
                E.error(MEMORY, reader, 0);
                return 1;
            }
            // A group beyond the number announced would be left out of
            // every analysis of the structure.
            if (g >= nbGroups) return groups_disagree(lineCounter, nbGroups, "a further Group line");
            if (!has_equal_sign(line, "Group", lineCounter)) {
                E.error(ERROR, reader, 205);
                return 0;
            }
            groupSizes[g] = 0;
            bool open = false;
            std::string_view text = after_opening_brace(line, open);
            // A group written on one line, such as Group={"a" "b"}, is complete here and the loop
            // below does not run.
            bool closed = line.contains('}');
            if (line.contains('"') && !read_names(text)) return 0;
            bool mantel = false;
            while (in.good() && !closed) {
                if (!read_line(in, line, lineCounter)) return 0;
                if (has_keyword(line, "[MANTEL]")) {
                    // A Mantel header ends a group that was not closed. The flag is needed because
                    // this break leaves the inner loop alone; without the second break the outer
                    // loop would read on and overwrite the header the caller expects in line.
                    mantel = true;
                    break;
                }
                bool brace_here = false;
                std::string_view taken = after_opening_brace(line, brace_here);
                // Stays true for the following lines, whereas brace_here tells about the current
                // line only.
                if (brace_here) open = true;
                if (line.contains('}')) {
                    if (!open) {
                        E.error(ERROR, reader, 50);
                        return 0;
                    }
                    closed = true;
                }
                // Runs after the closing brace is noticed, so names on the same line as that brace
                // are still taken. Quoted text before the opening brace is passed over.
                if (open && line.contains('"') && !read_names(taken)) return 0;
            }
            // Counts the members over the whole group, since the names may be spread over several
            // lines.
            if (groups[g].count() == 0) {
                E.error(ERROR, reader, 205);
                return 0;
            }
            // After two groups g is 2, so with NbGroups=2 a further Group line is refused before
            // any array is touched.
            ++g;
            if (mantel) break;
        }
    }
    // The end of the section, at the end of the file or at a Mantel header.
    if (nbGroups == g) return 1;
    // Reached with fewer groups than announced, since a surplus is refused in the loop. With
    // NbGroups=3 and one group, the message says it has 1 Group line.
    return groups_disagree(nbGroupsLine, nbGroups, std::to_string(g) + " Group line" + (g == 1 ? "" : "s"));
}

// Copies pointers, not samples: both structures then depend on the same collection.
Structure& Structure::operator=(const Structure& other) {
    if (this == &other) return *this;
    profile = other.profile;
    name = other.name;
    nbSamplesInGroups = other.nbSamplesInGroups;
    // Arrays of the right length are reused; otherwise new ones are made, and a failure is thrown
    // because an assignment has no result to report it with.
    if (nbGroups != other.nbGroups || groups == nullptr) {
        nbGroups = other.nbGroups;
        if (!make_groups()) throw std::bad_alloc();
    }
    for (int i = 0; i < nbGroups; ++i) {
        // The other structure can have a number of groups but no arrays yet, since the reader sets
        // the number before it allocates; its sizes then count as zero.
        groupSizes[i] = other.groupSizes == nullptr ? 0 : other.groupSizes[i];
        // The members belong to the collection, so the group is marked as not owning them before
        // its contents are assigned.
        groups[i].set_owns(false);
        if (other.groups != nullptr) groups[i] = other.groups[i];
    }
    return *this;
}

// Compares addresses, so a sample of the same name in another collection is not found. The null
// test covers a structure whose number of groups is set before its arrays exist.
int Structure::has_population(const Population* p) const {
    for (int i = 0; i < nbGroups && groups != nullptr; ++i) {
        // Takes the smaller of the recorded size and the actual count, so the loop cannot index
        // past the members present.
        const long members = groupSizes[i] < groups[i].count() ? groupSizes[i] : groups[i].count();
        for (long m = 0; m < members; ++m)
            if (groups[i][m] == p) return 1;
    }
    return 0;
}

// Matches by name because the one-locus samples are separate objects from those in source. Groups
// and members keep their order, and the source must have its arrays when its number of groups is
// above zero.
int Structure::build_one_loci_str(Samples* oneLocus, Structure* source) {
    profile = oneLocus->profile;
    name = source->name;
    nbGroups = source->nbGroups;
    nbSamplesInGroups = 0;
    if (!make_groups()) throw std::bad_alloc();
    // The sizes count the members placed, so that a structure left unfinished
    // never claims members it lacks.
    for (int i = 0; i < nbGroups; ++i) {
        for (long j = 0; j < source->groups[i].count(); ++j) {
            Population* counterpart = oneLocus->count() == 0 ? nullptr : sample_named(*oneLocus, source->groups[i][j]->name);
            // Stops at the first member without a counterpart and leaves the groups built so far
            // in place, so the caller must heed the 0.
            if (counterpart == nullptr || groups[i].Add(counterpart) == 0) return 0;
            ++groupSizes[i];
            ++nbSamplesInGroups;
        }
    }
    return 1;
}

// NbGroups is written ahead of the groups because the reader refuses a Group line that comes
// before it. Names go out in quotes, one to a line, the form in which the reader collects them.
// The groups array is indexed from 0 although the labels count from 1.
std::ostream& operator<<(std::ostream& out, Structure& structure) {
    if (structure.nbGroups == 0) return out;
    out << "\n\t[[Structure]]\n\n";
    out << "\t\tStructureName = \"" << structure.name << "\"\n";
    out << "\t\tNbGroups = " << structure.nbGroups << "\n";
    for (int k = 1; k <= structure.nbGroups; ++k) {
        out << "\t#Group" << k << "\n";
        out << "\t\tGroup={\n\t\t";
        const TGroup& group = structure.groups[k - 1];
        for (long m = 0; m < group.count(); ++m) out << "\"" << group[m]->name << "\"\n\t\t";
        out << "}\n" << std::endl;
    }
    return out;
}

}  // namespace ombrecalc
