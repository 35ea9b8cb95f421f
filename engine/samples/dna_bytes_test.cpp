/*
 * Checks the byte routines against plain loops that work out the same answers one character at a
 * time. The seeds are fixed, so every run sees the same texts and a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "samples/dna_bytes.h"

namespace {

using namespace ombrecalc;

// Random texts of every byte value, or mostly bases, against the character
// by character answers.
std::string random_text(std::mt19937& random, std::size_t n, bool bases) {
    std::string text(n, '\0');
    for (char& c : text) c = bases && random() % 8 != 0 ? "ACGT"[random() % 4] : static_cast<char>(random() % 256);
    return text;
}

TEST(DnaBytes, SixteenCharactersAsOneByOne) {
    std::mt19937 random(36);
    for (int round = 0; round < 2000; ++round) {
        const std::string a = random_text(random, 16, round % 2 == 0);
        std::string b = a;
        // A replacement can happen to equal the old character, so the expected mask is taken from
        // the finished texts.
        for (char& c : b)
            if (random() % 4 == 0) c = static_cast<char>(random() % 256);
        unsigned differing = 0;
        for (unsigned i = 0; i < 16; ++i)
            if (a[i] != b[i]) differing |= 1u << i;
        EXPECT_EQ(dna_bytes::differing16(a.data(), b.data()), differing);

        // Bases only, one other character among bases, or anything.
        std::string s(16, 'A');
        for (char& c : s) c = "ACGT"[random() % 4];
        // The random byte may itself be a base, which is why plain is worked out again below.
        if (round % 3 == 1) s[random() % 16] = static_cast<char>(random() % 256);
        if (round % 3 == 2) s = a;
        bool plain = true;
        unsigned across = 0, within = 0;
        for (unsigned i = 0; i < 16; ++i) {
            const char c = s[i];
            plain = plain && (c == 'A' || c == 'C' || c == 'G' || c == 'T');
            // C sets only across, G only within, T both and A neither.
            if (c == 'C' || c == 'T') across |= 1u << i;
            if (c == 'G' || c == 'T') within |= 1u << i;
        }
        unsigned gotAcross = 0, gotWithin = 0;
        ASSERT_EQ(dna_bytes::planes16(s.data(), gotAcross, gotWithin), plain) << s;
        // The masks are compared only after a true result, since a refused text need not fill
        // them.
        if (plain) {
            EXPECT_EQ(gotAcross, across) << s;
            EXPECT_EQ(gotWithin, within) << s;
        }
    }
}

TEST(DnaBytes, BaseCountsOfAnyLength) {
    std::mt19937 random(36);
    // The lengths surround the block size of 16 and the 255 blocks, 4080 characters, after which
    // the byte counters are emptied; 4079 leaves 15 characters to the single-character loop.
    for (std::size_t n : {0, 1, 15, 16, 17, 255, 4079, 4080, 4081, 4096, 10000, 70001}) {
        const std::string text = random_text(random, n, n % 2 == 1);
        std::array<long, 4> expected{};
        for (char c : text) {
            // The letters stand in the order of the counts, so the position found is the index.
            const auto at = std::string("CTAG").find(c);
            if (at != std::string::npos) ++expected[at];
        }
        EXPECT_EQ(dna_bytes::base_counts(text.data(), n), expected) << n;
    }
    // More than 255 blocks of one base: the byte counters are emptied in time.
    const std::string same(100000, 'G');
    // The text makes 6250 blocks, which take 24 full rounds of 255 and a last one of 130.
    EXPECT_EQ(dna_bytes::base_counts(same.data(), same.size()), (std::array<long, 4>{0, 0, 0, 100000}));
}

}  // namespace
