#ifndef OMBRECALC_HAPLO_DB_H
#define OMBRECALC_HAPLO_DB_H

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"
#include "project/haplo_def.h"
#include "project/profile_settings.h"

namespace ombrecalc {

class DistMat;

// Hashes texts so that maps keyed by std::string are searched with a view.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// The project's haplotype list: the [[HaplotypeDefinition]] section and every
// haplotype the samples define, in the order entered, identifiers unique.
// It owns its definitions; a definition's identifier does not change while
// it is in the list.
class Haplo_DB {
public:
    Haplo_DB();
    Haplo_DB(const Haplo_DB&) = delete;
    Haplo_DB& operator=(const Haplo_DB&) = delete;

    long count() const { return static_cast<long>(_definitions.size()); }
    HaploDef* operator[](long i) const { return i >= 0 && i < count() ? _definitions[static_cast<std::size_t>(i)].get() : nullptr; }
    // Appends a definition the list is to own; false (and the definition
    // not taken) when the list cannot grow.
    bool add(HaploDef* def);
    // Room for n more definitions, so that entering them moves nothing.
    void reserve_more(long n);
    // The definition of that identifier, or null.
    HaploDef* find_id(std::string_view id) const;
    // The first definition whose content equals the text, or null.
    HaploDef* find(const my_string& content) const;

    // Name "no_name", no definitions.
    void reset();
    // The two lists exchange their definitions (which keep their
    // addresses), names and profiles.
    void swap(Haplo_DB& other) noexcept;
    void delete_definitions();

    // Reads definitions, one a line (identifier, then the content as in a
    // sample data line), up to a closing brace or the end of an external
    // file; the counter grows by one per line read. False on a repeated
    // identifier (ERROR 31) or an unreadable definition (ERROR 33), both
    // emptying the list; on a different number of loci (ERROR 69); on an
    // inline list without closing brace (ERROR 194).
    bool NewReadHaplotypeList(std::istream& in, ProfileSettings& profile, bool external, int& lineCounter);
    // Definition k gets the matrix row of the label equal to its identifier.
    int associate_with1(const DistMat& matrix);
    // Definition k gets row k, when the sizes agree or the matrix is constant.
    int associate_with2(const DistMat& matrix);

    ProfileSettings profile;
    my_string name;

private:
    // Lists of many thousand haplotypes grow by doubling, so that entering
    // them costs linear time.
    std::vector<std::unique_ptr<HaploDef>> _definitions;
    TextMap<long> _by_id;
};

// Finds definitions by content as Haplo_DB::find does, in constant time, as
// long as the list grows only by definitions recorded here and no content
// changes meanwhile (the index keeps views of the contents).
class HaploContentIndex {
public:
    // Room for `more` definitions beyond those of the list.
    explicit HaploContentIndex(const Haplo_DB& list, long more = 0);
    HaploDef* find(std::string_view content) const;
    void added(HaploDef* def);

private:
    std::unordered_map<std::string_view, HaploDef*> _by_content;
};

}  // namespace ombrecalc

#endif
