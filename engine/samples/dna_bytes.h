#ifndef OMBRECALC_DNA_BYTES_H
#define OMBRECALC_DNA_BYTES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Sixteen characters of a sequence at a time: the loops that look at every
// character of every sequence of a sample. Each has a plain version for
// machines without the vector instructions, and both give the same result.
namespace ombrecalc::dna_bytes {

// Bit i set where a[i] and b[i] differ, for i = 0 .. 15.
inline unsigned differing16(const char* a, const char* b) {
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xffffu;
#else
    unsigned mask = 0;
    for (unsigned i = 0; i < 16; ++i)
        if (a[i] != b[i]) mask |= 1u << i;
    return mask;
#endif
}

// The two bit planes of 16 characters all A, C, G or T: purine (A, G) or
// pyrimidine (C, T) in `across`, and which of the two in `within`, so that
// a transition differs in `within` only. False when some character is
// another one.
inline bool planes16(const char* s, unsigned& across, unsigned& within) {
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i plain = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('A')), _mm_cmpeq_epi8(x, _mm_set1_epi8('C'))),
                                       _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('G')), _mm_cmpeq_epi8(x, _mm_set1_epi8('T'))));
    if (_mm_movemask_epi8(plain) != 0xffff) return false;
    // A 01000001, C 01000011, G 01000111, T 01010100: bit 1 xor bit 2 tells
    // C and T from A and G, bit 2 then tells G from A and T from C.
    const __m128i bit2 = _mm_slli_epi16(x, 5), bit1 = _mm_slli_epi16(x, 6);
    across = static_cast<unsigned>(_mm_movemask_epi8(_mm_xor_si128(bit1, bit2)));
    within = static_cast<unsigned>(_mm_movemask_epi8(bit2));
    return true;
#else
    across = within = 0;
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c != 'A' && c != 'C' && c != 'G' && c != 'T') return false;
        across |= (((c >> 1) ^ (c >> 2)) & 1u) << i;
        within |= ((c >> 2) & 1u) << i;
    }
    return true;
#endif
}

// The numbers of C, T, A and G among the n characters.
inline std::array<long, 4> base_counts(const char* s, std::size_t n) {
    std::array<long, 4> counts{};
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i letters[4] = {_mm_set1_epi8('C'), _mm_set1_epi8('T'), _mm_set1_epi8('A'), _mm_set1_epi8('G')};
    while (i + 16 <= n) {
        // Byte counters, emptied before they can reach 256.
        __m128i tally[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
        for (int block = 0; block < 255 && i + 16 <= n; ++block, i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            for (int b = 0; b < 4; ++b) tally[b] = _mm_sub_epi8(tally[b], _mm_cmpeq_epi8(x, letters[b]));
        }
        for (int b = 0; b < 4; ++b) {
            const __m128i sums = _mm_sad_epu8(tally[b], _mm_setzero_si128());
            counts[static_cast<std::size_t>(b)] += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
        }
    }
#endif
    for (; i < n; ++i) switch (s[i]) {
            case 'C': ++counts[0]; break;
            case 'T': ++counts[1]; break;
            case 'A': ++counts[2]; break;
            case 'G': ++counts[3]; break;
            default: break;
        }
    return counts;
}

}  // namespace ombrecalc::dna_bytes

#endif
