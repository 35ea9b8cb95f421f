#include "project/haplo_def.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/errors.h"
#include "foundation/owned_append.h"
#include "foundation/tokeniser.h"
#include "samples/dna_bytes.h"

namespace ombrecalc {

namespace {

void renew_alleles(MY_TIArrayAsVector<TAllele>& alleles, long room, long growth) {
    if (!alleles.Renew(room, growth) || alleles.capacity() < room) array_detail::out_of_memory("HaploDef: allele list");
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What a data type makes of each character of a content: kept, passed
// over, the comment that stops the content, or refused.
enum Treatment : unsigned char { refused, kept, passed, stops };

struct ContentRule {
    Treatment treatment[256];
    int code;
    // Every letter is kept (DNA): sixteen or eight letters in a row are
    // taken at once.
    bool letters_kept;
};

// True when the eight characters at p are all letters.
bool eight_letters(const char* p) {
    const std::uint64_t ones = 0x0101010101010101ULL;
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // Letters, folded to lower case, lie from 'a' to 'z': no byte below 'a',
    // none above 'z' (a byte of 128 or more counts as above).
    const std::uint64_t x = w | ones * 0x20;
    const std::uint64_t below = (x - ones * 'a') & ~x;
    const std::uint64_t above = (x + ones * (127 - 'z')) | x;
    return ((below | above) & ones * 0x80) == 0;
}

// True when the sixteen characters at p are all letters.
bool sixteen_letters(const char* p) {
#if defined(__SSE2__)
    // Folded to lower case, as above; a byte of 128 or more is negative and
    // so below 'a'.
    const __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(0x20));
    const __m128i in = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('z' + 1)));
    return _mm_movemask_epi8(in) == 0xffff;
#else
    return eight_letters(p) && eight_letters(p + 8);
#endif
}

ContentRule rule_for(int type, char separator, char missing) {
    ContentRule rule{};
    rule.code = type == DNA ? 26 : type == RFLP ? 25 : 27;
    rule.letters_kept = type == DNA;
    for (int c = 0; c < 256; ++c) {
        char ch = static_cast<char>(c);
        bool allowed = type == DNA    ? is_letter(ch) || ch == '-'
                       : type == RFLP ? ch == '0' || ch == '1' || ch == '-'
                                      : ch >= '0' && ch <= '9';
        rule.treatment[c] = allowed ? kept : ch == '#' ? stops : ch == ' ' ? passed : refused;
    }
    if (separator != '\0') rule.treatment[static_cast<unsigned char>(separator)] = kept;
    if (missing != '\0') rule.treatment[static_cast<unsigned char>(missing)] = kept;
    return rule;
}

// Each microsatellite locus of a content is a size of digits that an int
// holds, or the missing-data character alone: "??" or "1?" would read as
// size 0 or 1, and a larger size would wrap. Reports the locus refused.
bool microsat_loci_fit(std::string_view text, char separator, char missing) {
    if (separator == '\0') return true;  // one character per locus
    Tokeniser pieces(text, locus_tokens(separator));
    for (std::string_view piece; pieces.next(piece);) {
        if (piece.empty() || (piece.size() == 1 && piece[0] == missing)) continue;
        long long size = 0;
        bool fits = true;
        for (char c : piece) {
            if (c < '0' || c > '9') {
                fits = false;
                break;
            }
            size = size * 10 + (c - '0');
            if (size > INT_MAX) {
                fits = false;
                break;
            }
        }
        if (fits) continue;
        report_bad_input("microsatellite allele '" + std::string(piece) +
                         "' is not a size of digits up to 2147483647 nor the missing-data character");
        return false;
    }
    return true;
}

// The allele of that name at a locus, entered with the weight. The database
// always holds the locus it was asked for, so the fallback only guards
// against a position it did not give.
TAllele* enter_allele(TAlleleDB& db, int locus, std::string_view name, double weight) {
    TAllele* allele = db.enter(locus, name, weight);
    return allele != nullptr ? allele : &db.not_found;
}

// The same for one character, a call apart from the definition's walk.
[[gnu::noinline]] TAllele* enter_site(TAlleleDB& db, long locus, char c, double weight) {
    return enter_allele(db, static_cast<int>(locus), std::string_view(&c, 1), weight);
}

}  // namespace

// The allele list gets its room when it is built.
HaploDef::HaploDef() : alleles(-1, 10) { alleles.set_owns(false); }

HaploDef::HaploDef(const HaploDef& other) : HaploDef() { *this = other; }

HaploDef& HaploDef::operator=(const HaploDef& other) {
    if (this == &other) return *this;
    id = other.id;
    number = other.number;
    content = other.content;
    totalCount = other.totalCount;
    haplotypeClass = other.haplotypeClass;
    renew_alleles(alleles, other.alleles.count() + 1, 10);
    for (long l = 0; l < other.alleles.count(); ++l) append_or_end(alleles, other.alleles[l], "HaploDef::operator=()");
    return *this;
}

namespace {

// Room for a text of n characters and its zero byte. One buffer serves
// every line read: it grows to the longest.
std::string& text_buffer(std::size_t n) {
    thread_local std::string buffer;
    if (buffer.size() < n + 1) buffer.resize(n + 1);
    return buffer;
}

}  // namespace

int HaploDef::read_data(std::string_view line, const ProfileSettings& profile) {
    switch (profile.DataType) {
        case DNA:
        case RFLP:
        case MICROSAT: {
            // One rule serves every line of a project.
            thread_local ContentRule rule = rule_for(DNA, '\0', '\0');
            thread_local int ruleKey = DNA << 16;
            const int key = profile.DataType << 16 | static_cast<unsigned char>(profile.LocusSeparator) << 8 |
                            static_cast<unsigned char>(profile.MissingData);
            if (key != ruleKey) {
                rule = rule_for(profile.DataType, profile.LocusSeparator, profile.MissingData);
                ruleKey = key;
            }
            char* const kept_text = text_buffer(line.size()).data();
            char* w = kept_text;
            bool stopped = false;
            const char* const end = line.data() + line.size();
            for (const char* p = line.data(); p != end && *p != '\0' && *p != '\n'; ++p) {
                // Runs of kept characters, most of a line (the zero byte is
                // never kept).
                if (!stopped) {
                    if (rule.letters_kept) {
                        for (; end - p >= 16 && sixteen_letters(p); p += 16, w += 16) std::memcpy(w, p, 16);
                        for (; end - p >= 8 && eight_letters(p); p += 8, w += 8) std::memcpy(w, p, 8);
                    }
                    while (p != end && rule.treatment[static_cast<unsigned char>(*p)] == kept && *p != '\n')
                        *w++ = *p++;
                    if (p == end || *p == '\0' || *p == '\n') break;
                }
                switch (rule.treatment[static_cast<unsigned char>(*p)]) {
                    case kept:
                        *w = *p;
                        w += stopped ? 0 : 1;
                        break;
                    case stops: stopped = true; break;
                    case passed: break;
                    case refused: E.error(ERROR, "HaploDef::read_data()", rule.code); return 0;
                }
            }
            const std::string_view kept_view(kept_text, static_cast<std::size_t>(w - kept_text));
            if (kept_view.empty()) return 0;
            if (profile.DataType == MICROSAT &&
                !microsat_loci_fit(kept_view, profile.LocusSeparator, profile.MissingData)) {
                E.error(ERROR, "HaploDef::read_data()", rule.code);
                return 0;
            }
            *w = '\0';
            content = kept_text;
            break;
        }
        case STANDARD: {
            std::string& whole = text_buffer(line.size());
            std::memcpy(whole.data(), line.data(), line.size());
            whole[line.size()] = '\0';
            content = whole.data();
            break;
        }
        case FREQUENCY: content = ""; return 1;
        default: break;
    }
    int n = content.length();
    if (n > 0 && content.c_str()[n - 1] == ' ') {
        while (n > 0 && (content.c_str()[n - 1] == ' ' || content.c_str()[n - 1] == '\t')) --n;
        content.remove(n, content.length() - n);
    }
    return 1;
}

void HaploDef::build_haplovect(TAlleleDB* db, const char& separator, int, double weight, const HaploDef* previous) {
    if (db == nullptr) return;
    std::string_view text(content.c_str(), static_cast<std::size_t>(content.length()));
    // One slot per locus.
    auto enter = [&](int locus, std::string_view name) { return enter_allele(*db, locus, name, weight); };
    if (separator == '\0') {
        const long n = static_cast<long>(text.size());
        // Definitions mostly share their characters: where the previous one
        // has this character, its allele is the one the database finds, the
        // first of that name at the locus.
        const char* like = nullptr;
        TAllele* const* likeAlleles = nullptr;
        long shared = 0;
        if (previous != nullptr && previous != this) {
            like = previous->content.c_str();
            likeAlleles = previous->alleles.data();
            shared = std::min<long>(previous->content.length(), previous->alleles.count());
        }
        const char* chars = text.data();
        const TAllele* notFound = &db->not_found;
        const long common = std::min(shared, n);
        // Sites holding the previous definition's character take its
        // alleles; only the others go through the search, a call apart.
        auto write = [=](TAllele** slots, long& made) {
            auto enter_at = [&](long p) {
                made = p;
                slots[p] = enter_site(*db, p, chars[p], weight);
            };
            auto take = [&](long from, long to) {
                for (long p = from; p < to; ++p) {
                    TAllele* allele = likeAlleles[p];
                    if (allele == notFound) {
                        enter_at(p);
                        continue;
                    }
                    allele->total += weight;
                    slots[p] = allele;
                }
            };
            long p = 0;
            for (; p + 16 <= common; p += 16) {
                long from = p;
                for (unsigned mask = dna_bytes::differing16(like + p, chars + p); mask != 0; mask &= mask - 1) {
                    const long at = p + __builtin_ctz(mask);
                    take(from, at);
                    enter_at(at);
                    from = at + 1;
                }
                take(from, p + 16);
            }
            for (; p < common; ++p)
                if (like[p] == chars[p])
                    take(p, p + 1);
                else
                    enter_at(p);
            for (; p < n; ++p) enter_at(p);
            made = n;
        };
        if (!alleles.RenewWritten(n + 1, 10, n, write)) array_detail::out_of_memory("HaploDef: allele list");
        return;
    }
    renew_alleles(alleles, db->count() + 1, 10);
    Tokeniser pieces(text, locus_tokens(separator));
    int locus = 0;
    // The list owns nothing and has its room: Add only fails when out of
    // memory.
    for (std::string_view piece; pieces.next(piece);)
        if (alleles.Add(enter(locus++, piece)) == 0) array_detail::out_of_memory("HaploDef::build_haplovect()");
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
