#include "project/haplo_def.h"

#include <ostream>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/owned_append.h"
#include "foundation/tokeniser.h"

namespace ombrecalc {

namespace {

void renew_alleles(MY_TIArrayAsVector<TAllele>& alleles, long room, long growth) {
    alleles.MY_TIArrayAsVector<TAllele>::operator=(MY_TIArrayAsVector<TAllele>(room - 1, growth));
    if (alleles.capacity() < room) array_detail::out_of_memory("HaploDef: allele list");
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters a data type allows in a content, and the report of a
// refused one.
struct ContentRule {
    bool (*allowed)(char);
    int code;
};

bool dna_character(char c) { return is_letter(c) || c == '-'; }
bool rflp_character(char c) { return c == '0' || c == '1' || c == '-'; }

}  // namespace

HaploDef::HaploDef() : alleles(10, 10) { alleles.set_owns(false); }

HaploDef::HaploDef(const HaploDef& other) : HaploDef() { *this = other; }

HaploDef& HaploDef::operator=(const HaploDef& other) {
    if (this == &other) return *this;
    id = other.id;
    number = other.number;
    content = other.content;
    totalCount = other.totalCount;
    renew_alleles(alleles, other.alleles.count() + 1, 10);
    for (long l = 0; l < other.alleles.count(); ++l) append_or_end(alleles, other.alleles[l], "HaploDef::operator=()");
    return *this;
}

int HaploDef::read_data(const my_string& line, const ProfileSettings& profile) {
    ContentRule rule{nullptr, 0};
    switch (profile.DataType) {
        case DNA: rule = {dna_character, 26}; break;
        case RFLP: rule = {rflp_character, 25}; break;
        case MICROSAT: rule = {is_digit, 27}; break;
        case STANDARD: content = line; break;
        case FREQUENCY: content = ""; return 1;
        default: break;
    }
    if (rule.allowed != nullptr) {
        const char s = profile.LocusSeparator;
        const char m = profile.MissingData;
        std::string kept;
        kept.reserve(static_cast<std::size_t>(line.length()));
        bool stopped = false;
        for (const char* p = line.c_str(); *p != '\0' && *p != '\n'; ++p) {
            const char c = *p;
            if (rule.allowed(c) || (c == s && s != '\0') || c == m) {
                if (!stopped) kept += c;
            } else if (c == '#') {
                stopped = true;
            } else if (c != ' ') {
                E.error(ERROR, "HaploDef::read_data()", rule.code);
                return 0;
            }
        }
        if (kept.empty()) return 0;
        content = kept.c_str();
    }
    int n = content.length();
    if (n > 0 && content.c_str()[n - 1] == ' ') {
        while (n > 0 && (content.c_str()[n - 1] == ' ' || content.c_str()[n - 1] == '\t')) --n;
        content.remove(n, content.length() - n);
    }
    return 1;
}

void HaploDef::build_haplovect(TAlleleDB* db, const char& separator, int, double weight) {
    if (db == nullptr) return;
    std::string_view text(content.c_str(), static_cast<std::size_t>(content.length()));
    // One slot per locus: the database always holds the locus it was asked
    // for, so the fallback only guards against a position it did not give.
    auto enter = [&](int locus, std::string_view name) {
        int position = db->InsertAllPos(locus, name, weight);
        TLocus& l = *(*db)[locus];
        TAllele* allele = position >= 0 && position < l.count() ? l[position] : &db->not_found;
        append_or_end(alleles, allele, "HaploDef::build_haplovect()");
    };
    if (separator == '\0') {
        renew_alleles(alleles, static_cast<long>(text.size()) + 1, 10);
        for (std::size_t p = 0; p < text.size(); ++p) enter(static_cast<int>(p), text.substr(p, 1));
        return;
    }
    renew_alleles(alleles, db->count() + 1, 10);
    Tokeniser pieces(text, locus_tokens(separator));
    int locus = 0;
    for (std::string_view piece; pieces.next(piece);) enter(locus++, piece);
}

int HaploDef::hasSameAllelicContent(const HaploDef& other) const {
    for (long l = 0; l < alleles.count(); ++l)
        if (l >= other.alleles.count() || other.alleles[l] != alleles[l]) return 0;
    return 1;
}

std::ostream& operator<<(std::ostream& out, const HaploDef& def) {
    if (def.content.is_null()) return out << ' ' << def.id;
    return out << def.id << '\t' << def.content;
}

}  // namespace ombrecalc
