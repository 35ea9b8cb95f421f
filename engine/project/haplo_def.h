#ifndef OMBRECALC_HAPLO_DEF_H
#define OMBRECALC_HAPLO_DEF_H

#include <cstddef>
#include <iosfwd>
#include <string_view>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"
#include "project/allele_db.h"
#include "project/profile_settings.h"

namespace ombrecalc {

// One haplotype of a project's haplotype list: its identifier, its allelic
// content as text and, once the allele database is built, one allele per
// locus (pointers into the database, not owned).
class HaploDef {
public:
    HaploDef();
    HaploDef(const HaploDef& other);
    HaploDef& operator=(const HaploDef& other);

    // Takes a data text as the content, by the profile's data type: DNA
    // keeps letters, '-', the separator and the missing-data character
    // (ERROR 26 for anything else), RFLP 0, 1, '-', separator and missing
    // character (ERROR 25), MICROSAT digits, separator and missing character
    // (ERROR 27; with a separator, each locus all digits up to INT_MAX or
    // the missing character alone); a '#' stops the content; blanks are passed over. STANDARD
    // takes the text whole, FREQUENCY an empty content. Trailing blanks go.
    // 0 on a refused character or an empty DNA, RFLP or MICROSAT content.
    // DNA, RFLP and MICROSAT texts also end at a zero byte or a line end.
    int read_data(std::string_view line, const ProfileSettings& profile);
    int read_data(const my_string& line, const ProfileSettings& profile) {
        return read_data(std::string_view(line.c_str(), static_cast<std::size_t>(line.length())), profile);
    }
    // Cuts the content into loci at the separator (each character is one
    // locus without one), enters every allele into the database with the
    // weight and keeps a pointer per locus. `previous`, when given, is a
    // definition built into the same database before, with nothing removed
    // from the database since; its alleles then serve where its content
    // holds the same character.
    void build_haplovect(TAlleleDB* db, const char& separator, int extra, double weight,
                         const HaploDef* previous = nullptr);
    // 1 when the other holds the same allele object at every locus of this
    // definition.
    int hasSameAllelicContent(const HaploDef& other) const;

    MY_TIArrayAsVector<TAllele> alleles;
    // Its row and column in the distance matrix; -1 until associated.
    int number = -1;
    my_string id;
    my_string content;
    // The gene copies it stands for over all samples read: each sample's
    // fit an int, their sum need not.
    long long totalCount = 0;
    // With haplotypes inferred from their distances, its class of identical
    // haplotypes (what K and H count); -1 otherwise.
    int haplotypeClass = -1;
};

// The identifier, a tab and the content; a blank and the identifier when the
// content is empty.
std::ostream& operator<<(std::ostream& out, const HaploDef& def);

}  // namespace ombrecalc

#endif
