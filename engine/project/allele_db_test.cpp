#include "project/allele_db.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace ombrecalc;

TEST(AlleleDatabase, InsertingSumsTheWeightsOfAnAllele) {
    TAlleleDB db;
    EXPECT_EQ(db.InsertAllPos(0, my_string("A"), 1.0), 0);
    EXPECT_EQ(db.InsertAllPos(0, my_string("A"), 2.0), 0);
    EXPECT_EQ(db.InsertAllPos(0, my_string("G"), 0.5), 1);
    ASSERT_EQ(db.count(), 1);
    const TLocus& locus = *db[0];
    EXPECT_EQ(locus.name, "Locus 0");
    ASSERT_EQ(locus.count(), 2);
    EXPECT_EQ(locus[0]->name, "A");
    EXPECT_DOUBLE_EQ(locus[0]->total, 3.0);
    EXPECT_DOUBLE_EQ(locus[0]->frequency, 0.0);  // the relative frequency is a field apart
    EXPECT_EQ(locus[0]->selected, 1);
    EXPECT_DOUBLE_EQ(locus[1]->total, 0.5);
}

// Names of every length (one character, short, at and past the size kept
// on the stack, long) are entered whole and found again at their position,
// through each way in.
TEST(AlleleDatabase, NamesOfEveryLengthAreEnteredWholeAndFoundAgain) {
    TAlleleDB db;
    const std::string names[] = {"A", "101", std::string(63, 'x'), std::string(64, 'y'), std::string(200, 'z'), "10"};
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < std::size(names); ++i) {
            EXPECT_EQ(db.InsertAllPos(3, std::string_view(names[i]), 1.0), static_cast<int>(i)) << names[i];
            EXPECT_EQ(db.enter(3, names[i], 0.5), (*db[3])[static_cast<long>(i)]);
        }
    ASSERT_EQ(db.count(), 4);
    ASSERT_EQ(db[3]->count(), static_cast<long>(std::size(names)));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const TAllele& allele = *(*db[3])[static_cast<long>(i)];
        EXPECT_EQ(std::string(allele.name.c_str()), names[i]);
        EXPECT_DOUBLE_EQ(allele.total, 3.0);
        EXPECT_EQ(allele.locus_number, 3);
    }
    EXPECT_EQ(db[3]->find_allele_index("1"), -1);
    EXPECT_EQ(db[3]->find_allele_index("10"), 5);
}

TEST(AlleleDatabase, ALocusBeyondTheLastAppendsEveryLocusUpToIt) {
    TAlleleDB db;
    db.InsertAllPos(0, my_string("A"), 1.0);
    db.InsertAllPos(1, my_string("A"), 1.0);
    EXPECT_EQ(db.InsertAllPos(5, my_string("T"), 1.0), 0);
    ASSERT_EQ(db.count(), 6);
    for (long l = 2; l < 5; ++l) {
        EXPECT_EQ(db[l]->name, (std::string("Locus ") + std::to_string(l)).c_str());
        EXPECT_EQ(db[l]->count(), 0);
    }
    EXPECT_EQ(db[5]->name, "Locus 5");
    EXPECT_EQ((*db[5])[0]->locus_number, 5);
    EXPECT_EQ(db.InsertAllPos(-1, my_string("T"), 1.0), -1);
}

// Random entries through enter() and InsertAllPos() at loci in any order,
// beyond the last or negative, into databases made small or large: every
// locus named by its index, every allele once in the order first entered,
// with the sum of its weights, as a plain list per locus gives.
TEST(AlleleDatabase, RandomEntriesMatchAListOfNamesPerLocus) {
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        TAlleleDB db(round % 3 == 0 ? 1 : 120);
        std::vector<std::vector<std::pair<std::string, double>>> model;
        const int loci = 1 + static_cast<int>(random() % 300);
        const char* names[] = {"A", "C", "G", "T", "?", "-", "101", "10", "1"};
        for (int e = 0; e < 900; ++e) {
            const int locus = static_cast<int>(random() % static_cast<unsigned>(loci + 2)) - 2;
            const std::string name = names[random() % std::size(names)];
            const double weight = static_cast<double>(random() % 5);
            const bool byPosition = random() % 3 == 0;
            long position = -1;
            if (byPosition) {
                position = db.InsertAllPos(locus, std::string_view(name), weight);
            } else if (const TAllele* a = db.enter(locus, name, weight)) {
                position = (*db[locus]).get_allele_index(a);
                EXPECT_EQ(a->locus_number, locus);
            }
            if (locus < 0) {
                EXPECT_EQ(position, -1);
                continue;
            }
            if (static_cast<int>(model.size()) <= locus) model.resize(static_cast<std::size_t>(locus) + 1);
            auto& alleles = model[static_cast<std::size_t>(locus)];
            long expected = 0;
            while (expected < static_cast<long>(alleles.size()) && alleles[static_cast<std::size_t>(expected)].first != name)
                ++expected;
            if (expected == static_cast<long>(alleles.size())) alleles.emplace_back(name, 0.0);
            alleles[static_cast<std::size_t>(expected)].second += weight;
            ASSERT_EQ(position, expected) << round << " " << e;
        }
        ASSERT_EQ(db.count(), static_cast<long>(model.size()));
        for (std::size_t l = 0; l < model.size(); ++l) {
            const TLocus& locus = *db[static_cast<long>(l)];
            EXPECT_EQ(std::string(locus.name.c_str()), "Locus " + std::to_string(l));
            ASSERT_EQ(locus.count(), static_cast<long>(model[l].size()));
            for (std::size_t a = 0; a < model[l].size(); ++a) {
                EXPECT_EQ(std::string(locus[static_cast<long>(a)]->name.c_str()), model[l][a].first);
                EXPECT_EQ(locus[static_cast<long>(a)]->total, model[l][a].second);
            }
        }
    }
}

// Loci made many at once are named as when made one by one, the index's
// digits carried over every power of ten.
TEST(AlleleDatabase, LociMadeAtOnceAreNamedByTheirIndex) {
    for (int start : {0, 1, 9, 98, 999}) {
        TAlleleDB db;
        if (start > 0) db.make_loci_up_to(start - 1);
        db.make_loci_up_to(1234);
        db.make_loci_up_to(1000);
        ASSERT_EQ(db.count(), 1235);
        for (long l = 0; l < db.count(); ++l) {
            ASSERT_EQ(std::string(db[l]->name.c_str()), "Locus " + std::to_string(l)) << start;
            ASSERT_EQ(db[l]->count(), 0);
        }
    }
}

TEST(AlleleDatabase, FindingAlleles) {
    TAlleleDB db;
    db.InsertAllPos(0, my_string("A"), 1.0);
    db.InsertAllPos(1, my_string("C"), 1.0);
    const TLocus& first = *db[0];
    EXPECT_EQ(first.find_allele_by_name(my_string("A")), first[0]);
    EXPECT_EQ(first.find_allele_by_name(my_string("C")), nullptr);
    EXPECT_EQ(first.get_allele_index(first[0]), 0);
    EXPECT_EQ(first.get_allele_index((*db[1])[0]), -1);
    std::ostringstream out;
    out << *first[0];
    EXPECT_EQ(out.str(), "A");
}

TEST(AlleleDatabase, PolymorphicLoci) {
    struct Case {
        std::vector<const char*> alleles;
        int polymorphic;
    };
    const Case cases[] = {
        {{"A", "G"}, 0}, {{"?", "A", "G"}, 0}, {{"A", "G", "T"}, 1}, {{"A", "G", "?", "T"}, 1}, {{}, 0},
    };
    for (const Case& c : cases) {
        TAlleleDB db;
        db.InsertAllPos(0, my_string("x"), 0.0);  // a locus that the cases refill
        db[0]->Flush();
        for (const char* a : c.alleles) db.InsertAllPos(0, my_string(a), 1.0);
        EXPECT_EQ(db[0]->is_polymorph('?'), c.polymorphic) << c.alleles.size();
    }
}

TEST(AlleleDatabase, FrequencyArraysKeepTheirOwnLength) {
    TAlleleDB db;
    db.InsertAllPos(0, my_string("A"), 1.0);
    db.InsertAllPos(0, my_string("G"), 1.0);
    db.create_pop_freq_vector(3);
    EXPECT_EQ(TAllele::numPop, 3);
    TAllele& a = *(*db[0])[0];
    ASSERT_TRUE(a.pop_freqs.has_value());
    EXPECT_EQ(*a.pop_freqs, std::vector<double>({0, 0, 0}));
    (*a.pop_freqs)[2] = 0.75;
    db.create_group_freq_vector(2);

    // Arrays made for another number of samples still copy whole.
    TAlleleDB other;
    other.InsertAllPos(0, my_string("T"), 1.0);
    other.create_pop_freq_vector(5);
    TAlleleDB copy;
    copy = db;
    ASSERT_EQ(copy.count(), 1);
    const TAllele& c = *(*copy[0])[0];
    EXPECT_NE(&c, &a);
    EXPECT_EQ(*c.pop_freqs, std::vector<double>({0, 0, 0.75}));
    EXPECT_EQ(c.group_freqs->size(), 2u);
    EXPECT_DOUBLE_EQ(c.total, 1.0);

    db.reset_all_pop_freqs();
    EXPECT_FALSE(a.pop_freqs.has_value());
    EXPECT_EQ(TAllele::numPop, 5);
    db.create_pop_freq_vector(0);
    EXPECT_TRUE(a.pop_freqs->empty());
    EXPECT_EQ(TAllele::numPop, 0);
}

TEST(AlleleDatabase, ResizeAndDestroyEmptyTheDatabase) {
    TAlleleDB db;
    for (int l = 0; l < 10; ++l) db.InsertAllPos(l, my_string("A"), 1.0);
    db.resize(4);
    EXPECT_EQ(db.count(), 0);
    EXPECT_EQ(db.capacity(), 5);
    db.InsertAllPos(0, my_string("A"), 1.0);
    db.destroy();
    EXPECT_EQ(db.count(), 0);
    EXPECT_EQ(db.not_found.name, "Allele not found");
}

// A locus's AMOVA results and heterozygosities, and an allele's working
// values, are kept apart until written: a locus or allele without them reads
// zeros, and every copy carries them (or their absence) along.
TEST(AlleleDatabase, ResultsKeptApartReadZerosUntilWrittenAndCopyAlong) {
    TAlleleDB db;
    db.InsertAllPos(0, my_string("A"), 1.0);
    db.InsertAllPos(1, my_string("C"), 1.0);
    TLocus& written = *db[0];
    const TLocus& untouched = *db[1];
    EXPECT_FALSE(untouched.results.made());
    for (double v : untouched.results.get().amova) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(untouched.results.get().meanHetWithinSamples, 0.0);
    EXPECT_EQ(untouched.results.get().meanHetWithinGroups, 0.0);
    EXPECT_FALSE(untouched.results.made()) << "reading makes no record";

    LocusResults& r = written.results.make();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r.amova[i], 0.0) << "made zeroed";
    for (int i = 0; i < 10; ++i) r.amova[i] = 0.5 + i;
    r.meanHetWithinSamples = 0.25;
    r.meanHetWithinGroups = 0.125;
    EXPECT_EQ(&written.results.make(), &r) << "made once";

    TAlleleDB copy;
    copy = db;
    ASSERT_EQ(copy.count(), 2);
    const LocusResults& c = copy[0]->results.get();
    EXPECT_NE(&c, &r);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c.amova[i], 0.5 + i);
    EXPECT_EQ(c.meanHetWithinSamples, 0.25);
    EXPECT_EQ(c.meanHetWithinGroups, 0.125);
    EXPECT_FALSE(copy[1]->results.made());

    // The copy is its own: writing the source afterwards leaves it alone.
    r.amova[6] = -2.0;
    EXPECT_EQ(c.amova[6], 6.5);
    // Assigning a locus without results over one with them leaves zeros.
    *copy[0] = untouched;
    EXPECT_FALSE(copy[0]->results.made());
    EXPECT_EQ(copy[0]->results.get().amova[6], 0.0);
    // And one with results over one that has its own takes the source's.
    TLocus target;
    target.results.make().amova[0] = 9.0;
    target = written;
    EXPECT_EQ(target.results.get().amova[0], 0.5);
    EXPECT_EQ(target.results.get().amova[6], -2.0);
}

}  // namespace
