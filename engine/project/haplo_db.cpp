/*
 * Keeps haplotype definitions in the order entered, with a map from identifier to position beside
 * them. `add` fills both, and they are emptied and exchanged together, since a position means
 * nothing without its own vector. NewReadHaplotypeList turns text lines into definitions;
 * associate_with1 and associate_with2 then set each definition's `number` to a matrix row, by
 * label or by order. HaploContentIndex is a separate lookup by content, which its user keeps
 * current through `added`.
 */
#include "project/haplo_db.h"

#include <ostream>
#include <utility>

#include "foundation/errors.h"
#include "foundation/key_value.h"
#include "foundation/tokeniser.h"
#include "project/dist_mat.h"

namespace ombrecalc {

namespace {

std::string key_of(const my_string& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

}  // namespace

Haplo_DB::Haplo_DB() : name("no_name") {}

bool Haplo_DB::add(HaploDef* def) {
    try {
        // If the vector cannot grow, this throws before a unique_ptr has taken the pointer, so the
        // caller still owns `def` and has to delete it.
        _definitions.emplace_back(def);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The definition is already appended, so its position is count() - 1: 0 for the first one.
    _by_id.emplace(key_of(def->id), count() - 1);  // keeps the first of an identifier
    return true;
}

void Haplo_DB::reserve_more(long n) {
    if (n <= 0) return;
    _definitions.reserve(_definitions.size() + static_cast<std::size_t>(n));
    _by_id.reserve(_by_id.size() + static_cast<std::size_t>(n));
}

HaploDef* Haplo_DB::find_id(std::string_view id) const {
    auto at = _by_id.find(id);
    return at == _by_id.end() ? nullptr : (*this)[at->second];
}

HaploDef* Haplo_DB::find(const my_string& content) const {
    // A linear scan in the order entered; HaploContentIndex serves repeated searches.
    for (const auto& def : _definitions)
        if (def->content == content) return def.get();
    return nullptr;
}

void Haplo_DB::delete_definitions() {
    _definitions.clear();
    _by_id.clear();
}

void Haplo_DB::reset() {
    name = "no_name";
    delete_definitions();
}

bool Haplo_DB::NewReadHaplotypeList(std::istream& in, ProfileSettings& profile, bool external, int& lineCounter) {
    constexpr const char* where = "Haplo_DB::NewReadHaplotypeList()";
    constexpr const char* where_items = "Population::NewReadHaplotypeList()";
    if (in.fail()) {
        *_AOS_ << "\tUnable to read haplotype list, aborting reading procedure" << std::endl;
        E.error(ERROR, where, 40);
        return false;
    }
    const char s = profile.LocusSeparator;
    int loci = -1;
    bool brace = false;
    my_string line;
    while (!in.fail() && !brace) {
        if (!read_project_line(in, line, lineCounter, where, external ? "Haplotype list file" : "Project file"))
            return false;
        // Another section's heading ends the list with `brace` still false, so an inline list is
        // then reported as unclosed below.
        if (has_keyword(line, "DISTANCEMATRIX") || has_keyword(line, "[SAMPLES]") || has_keyword(line, "[STRUCTURE]") ||
            has_keyword(line, "[MANTEL]"))
            break;
        Tokeniser tokens(line, field_tokens);
        std::string_view id;
        if (!tokens.next(id)) continue;
        if (id.front() == '}') {
            brace = true;
            break;
        }
        // A brace later in the line ends the list after it.
        if (cut_at_closing_brace(line)) {
            brace = true;
            // The cut changed the line, so its tokens are taken afresh. A definition in front of
            // the brace is still entered: "h1 ACGT }" adds h1 and then ends the loop.
            tokens = Tokeniser(line, field_tokens);
            if (!tokens.next(id)) break;
        }
        my_string id_text(std::string(id).c_str());
        if (find_id(id) != nullptr) {
            delete_definitions();
            *_AOS_ << "\tHaplotype \"" << id_text << "\" listed on line " << lineCounter
                   << " is already defined previously, aborting reading procedure..." << std::endl;
            E.error(ERROR, where, 31);
            return false;
        }
        std::string data;
        int tokens_counted = 0;
        // With a separator, each token is one locus and gets the separator in front: A and C with
        // '/' give "/A/C", 2 loci. Without one, the tokens are joined and each character is a
        // locus: AC and GT give "ACGT", 4 loci.
        for (std::string_view token; tokens.next(token);) {
            if (s != '\0') data += s;
            data.append(token);
            ++tokens_counted;
        }
        int line_loci = s != '\0' ? tokens_counted : static_cast<int>(data.size());
        // -1 means no definition has been read yet; the first one sets the number that the others
        // must match.
        if (loci < 0) {
            loci = line_loci;
        } else if (line_loci != loci) {
            *_AOS_ << "\tNumber of loci for haplotype \"" << id_text << "\" is different (" << line_loci
                   << ") from that previously defined (" << loci << ") on line " << lineCounter << std::endl;
            E.error(ERROR, where_items, 69);
            return false;
        }
        HaploDef* def = new HaploDef();
        def->id = id_text;
        // `add` runs only after a successful read_data. Whichever of them fails, the list has not
        // taken `def`, so deleting it here frees it once.
        if (!def->read_data(my_string(data.c_str()), profile) || !add(def)) {
            delete def;
            delete_definitions();
            *_AOS_ << "\tUnable to read haplotype definition on line " << lineCounter << ", aborting reading procedure"
                   << std::endl;
            E.error(ERROR, where_items, 33);
            return false;
        }
    }
    // An external list may simply end with its file; an inline one needs the brace.
    if (external || brace) return true;
    *_AOS_ << "\tMissing closing brace in Haplotype definition list, aborting reading procedure" << std::endl;
    E.error(ERROR, "Population::New_read_gametic_data()", 194);
    return false;
}

int Haplo_DB::associate_with1(const DistMat& matrix) {
    constexpr const char* where = "Haplo_DB::associate_with1()";
    // -1 marks a definition without a row and clears what an earlier association left, so the
    // check after the loop sees only this matrix.
    for (const auto& def : _definitions) def->number = -1;
    if (matrix.labels.empty()) {
        E.error(WARNING, where, 29);
        return 0;
    }
    int unmatched = 0;
    for (int k = 0; k < matrix.size && k < static_cast<int>(matrix.labels.size()); ++k) {
        const my_string& label = matrix.labels[static_cast<std::size_t>(k)];
        if (HaploDef* def = find_id(std::string_view(label.c_str(), static_cast<std::size_t>(label.length())))) {
            // If a label occurs twice, the later row replaces the earlier one.
            def->number = k;
            continue;
        }
        E.error(WARNING, where, 28);
        *_AOS_ << "\tHaplotype \"" << label << "\" defined in the labels of the user-defined\n"
               << "\tdistance matrix was not found in any population sample\n";
        ++unmatched;
    }
    // The two mismatches weigh differently: a label without a definition only warns, but a
    // definition without a label fails the association. Labels a, b, x with definitions a, b
    // return 1; labels a, b with definitions a, b, c return 0.
    for (const auto& def : _definitions)
        if (def->number == -1) {
            E.error(ERROR, where, 173);
            return 0;
        }
    if (unmatched > 0)
        *_AOS_ << "      During the association of the Distance matrix LABELS and \n"
               << "      the haplotype list, " << unmatched << " LABELS where found\n"
               << "      that did not correspond to any haplotype defined in the samples.\n"
               << "      To be sure that there is no error in the data input file\n"
               << "      check if all LABELS or Haplotype names are valid." << std::endl;
    return 1;
}

int Haplo_DB::associate_with2(const DistMat& matrix) {
    // In constant mode the size of the matrix does not matter, so any number of definitions is
    // accepted.
    if (matrix.size != count() && !matrix.matrix.constant_mode()) {
        E.error(ERROR, "Haplo_DB::associate_with2()", 30);
        return 0;
    }
    for (long i = 0; i < count(); ++i) (*this)[i]->number = static_cast<int>(i);
    return 1;
}

HaploContentIndex::HaploContentIndex(const Haplo_DB& list, long more) {
    _by_content.reserve(static_cast<std::size_t>(list.count() + (more > 0 ? more : 0)));
    // Entered in list order, and emplace keeps the first of equal contents, so `find` gives the
    // same definition as Haplo_DB::find.
    for (long i = 0; i < list.count(); ++i) added(list[i]);
}

HaploDef* HaploContentIndex::find(std::string_view content) const {
    auto at = _by_content.find(content);
    return at == _by_content.end() ? nullptr : at->second;
}

void HaploContentIndex::added(HaploDef* def) {
    // The key is a view into the definition's own content, so the definition must outlive its
    // entry here.
    _by_content.emplace(std::string_view(def->content.c_str(), static_cast<std::size_t>(def->content.length())), def);
}

void Haplo_DB::swap(Haplo_DB& other) noexcept {
    // Only the pointers to the definitions change hands, so a HaploDef* held elsewhere stays valid
    // but now belongs to the other list.
    _definitions.swap(other._definitions);
    _by_id.swap(other._by_id);
    std::swap(name, other.name);
}

}  // namespace ombrecalc
