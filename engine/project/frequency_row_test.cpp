#include "project/frequency_row.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "project/allele_db.h"

namespace {

using namespace ombrecalc;

TEST(FrequencyRow, BorrowedOwnedAndAbsentRows) {
    FrequencyRow row;
    EXPECT_FALSE(row.has_value());
    EXPECT_FALSE(static_cast<bool>(row));

    double block[3] = {0.0, 0.0, 0.0};
    row.borrow(block, 3);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->size(), 3u);
    (*row)[1] = 0.5;
    EXPECT_EQ(block[1], 0.5);  // the values are the block's

    FrequencyRow copy = row;  // a copy keeps its own values
    (*copy)[1] = 0.25;
    EXPECT_EQ(block[1], 0.5);
    EXPECT_TRUE(copy == std::vector<double>({0.0, 0.25, 0.0}));
    EXPECT_FALSE(copy == std::vector<double>({0.0, 0.25}));

    copy = std::vector<double>{1.0, 2.0};
    EXPECT_TRUE(copy == std::vector<double>({1.0, 2.0}));
    copy = FrequencyRow();
    EXPECT_FALSE(copy);

    FrequencyRow empty;
    empty = std::vector<double>{};
    EXPECT_TRUE(empty);  // present with no values, as a row made for no sample
    EXPECT_TRUE(empty->empty());

    row.reset();
    EXPECT_FALSE(row);
    EXPECT_EQ(row.size(), 0u);
    EXPECT_EQ(block[1], 0.5);
}

// The rows a database makes in one block behave as one separate array per
// allele: random databases, values written through the rows and checked
// against a plain array per allele, through remaking, added alleles,
// exchange and copying (the sanitizer build catches a row left pointing
// into a block that went).
TEST(FrequencyRow, DatabaseRowsActAsOneArrayPerAllele) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        auto db = std::make_unique<TAlleleDB>();
        const int loci = 1 + static_cast<int>(rng() % 30);
        for (int l = 0; l < loci; ++l)
            for (int a = static_cast<int>(rng() % 6); a >= 0; --a)
                db->InsertAllPos(l, my_string(std::string(1, static_cast<char>('A' + rng() % 8)).c_str()), 1.0);
        const int n = static_cast<int>(rng() % 5);
        db->create_pop_freq_vector(n);
        EXPECT_EQ(TAllele::numPop, n);

        std::map<const TAllele*, std::vector<double>> plain;
        for (long l = 0; l < db->count(); ++l)
            for (long a = 0; a < (*db)[l]->count(); ++a) {
                TAllele* allele = (*(*db)[l])[a];
                ASSERT_TRUE(allele->pop_freqs);
                ASSERT_EQ(allele->pop_freqs->size(), static_cast<std::size_t>(n));
                EXPECT_FALSE(allele->group_freqs);
                std::vector<double>& values = plain[allele];
                values.assign(static_cast<std::size_t>(n), 0.0);
                for (int k = 0; k < n; ++k) {
                    const double v = static_cast<double>(rng() % 1000) / 1000.0;
                    (*allele->pop_freqs)[static_cast<std::size_t>(k)] = v;
                    values[static_cast<std::size_t>(k)] = v;
                }
            }
        auto check = [&](const TAlleleDB& d, const char* when) {
            for (long l = 0; l < d.count(); ++l)
                for (long a = 0; a < d[l]->count(); ++a) {
                    const TAllele* allele = (*d[l])[a];
                    auto found = plain.find(allele);
                    if (found == plain.end()) {
                        EXPECT_FALSE(allele->pop_freqs) << when;
                        continue;
                    }
                    EXPECT_TRUE(allele->pop_freqs == found->second) << when << " locus " << l;
                }
        };
        check(*db, "made");

        // An allele entered afterwards has no row until the rows are remade.
        db->InsertAllPos(loci, my_string("late"), 1.0);
        check(*db, "entered");

        TAlleleDB other;
        other.swap(*db);
        check(other, "exchanged");

        TAlleleDB copy;
        copy = other;
        other.destroy();
        std::map<const TAllele*, std::vector<double>> copied;
        for (long l = 0; l < copy.count(); ++l)
            for (long a = 0; a < copy[l]->count(); ++a) {
                const TAllele* allele = (*copy[l])[a];
                if (allele->pop_freqs) copied[allele] = std::vector<double>(allele->pop_freqs->size(), 0.0);
            }
        EXPECT_EQ(copied.size(), plain.size());
        plain.clear();

        // Remade rows are zeros of the new width, the late allele's too, and
        // group rows are apart from sample rows.
        const int m = 1 + static_cast<int>(rng() % 4);
        copy.create_pop_freq_vector(m);
        copy.create_group_freq_vector(2);
        for (long l = 0; l < copy.count(); ++l)
            for (long a = 0; a < copy[l]->count(); ++a) {
                TAllele* allele = (*copy[l])[a];
                ASSERT_TRUE(allele->pop_freqs);
                EXPECT_TRUE(allele->pop_freqs == std::vector<double>(static_cast<std::size_t>(m), 0.0));
                ASSERT_TRUE(allele->group_freqs);
                (*allele->group_freqs)[1] = 1.0;
                EXPECT_EQ((*allele->pop_freqs)[static_cast<std::size_t>(m - 1)], 0.0);
            }
        copy.reset_all_pop_freqs();
        for (long l = 0; l < copy.count(); ++l)
            for (long a = 0; a < copy[l]->count(); ++a) {
                EXPECT_FALSE((*copy[l])[a]->pop_freqs);
                EXPECT_EQ((*(*copy[l])[a]->group_freqs)[1], 1.0);
            }
    }
}

}  // namespace
