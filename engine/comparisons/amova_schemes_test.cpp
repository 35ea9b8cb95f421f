#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "comparisons/amova.h"
#include "comparisons/amova_for_tests.h"
#include "foundation/random_numbers.h"
#include "support/report_capture.h"
#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;
using for_tests::next_ran3;
using for_tests::seed_ran3;
using for_tests::AmovaInput;

// Every gene copy its own haplotype, so that the schemes can be followed
// copy by copy.
double one(int, int) { return 1.0; }


// Samples of consecutive haplotype ids of the given sizes; the engine is
// built without a design and keeps its work arrays.
struct Laid {
    AmovaInput in;
    std::unique_ptr<Amova> engine;

    Laid(const std::vector<int>& sizes, const std::vector<std::vector<int>>& groups, bool diploid)
        : in(total(sizes), one) {
        if (diploid) in.genotypic(false);
        int next = 0;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            std::vector<int> copies;
            for (int k = 0; k < sizes[i]; ++k) copies.push_back(next++);
            in.add_sample(std::string("s").append(std::to_string(i)), copies);
        }
        in.set_groups(groups);
        in.run.TaskNumber = 0;
        in.run.ComputePairwiseFST = 1;
        engine = std::make_unique<Amova>(in.run, &in.structure, &in.samples, &in.matrix, &in.list, nullptr, nullptr, 1,
                                         0, &in.record);
    }
    static int total(const std::vector<int>& sizes) {
        int n = 0;
        for (int s : sizes) n += s;
        return n;
    }
    std::vector<int> copies() const { return engine->HaplotypeIndexVector; }
};

TEST(AmovaSchemes, IndividualsMoveWhole) {
    // Two groups of individuals; gene copies 2m and 2m + 1 are one
    // individual.
    Laid laid({4, 6, 2, 4}, {{0, 1}, {2, 3}}, true);
    auto pairs_of = [](const std::vector<int>& v, int from, int to) {
        std::set<std::pair<int, int>> pairs;
        for (int k = from; k < to; k += 2) pairs.insert({v[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k) + 1]});
        return pairs;
    };
    const std::vector<int> observed = laid.copies();
    seed_ran3(3);
    for (int round = 0; round < 200; ++round) laid.engine->PIAPWG();
    const std::vector<int> within = laid.copies();
    // Every individual is whole, and stays in its group.
    EXPECT_EQ(pairs_of(within, 0, 10), pairs_of(observed, 0, 10));
    EXPECT_EQ(pairs_of(within, 10, 16), pairs_of(observed, 10, 16));
    EXPECT_NE(within, observed);
    for (int round = 0; round < 200; ++round) laid.engine->PIAPAG();
    const std::vector<int> among = laid.copies();
    EXPECT_EQ(pairs_of(among, 0, 16), pairs_of(observed, 0, 16));
    EXPECT_NE(pairs_of(among, 0, 10), pairs_of(observed, 0, 10)) << "individuals cross the groups";
    // Gene copies among individuals of a population break individuals up
    // but stay in the population.
    for (int round = 0; round < 50; ++round) laid.engine->PHAIWP();
    std::vector<int> broken = laid.copies();
    for (auto [from, to] : {std::pair{0, 4}, std::pair{4, 10}, std::pair{10, 12}, std::pair{12, 16}}) {
        std::vector<int> now(broken.begin() + from, broken.begin() + to), before(among.begin() + from, among.begin() + to);
        std::sort(now.begin(), now.end());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(now, before);
    }
}

TEST(AmovaSchemes, GeneCopiesStayInTheirBlocks) {
    Laid laid({3, 5, 2, 4, 1}, {{0, 1}, {2, 3, 4}}, false);
    const std::vector<int> observed = laid.copies();
    seed_ran3(8);
    for (int round = 0; round < 100; ++round) laid.engine->PHAPWG();
    std::vector<int> within = laid.copies();
    std::sort(within.begin(), within.begin() + 8);
    std::sort(within.begin() + 8, within.begin() + 15);
    EXPECT_EQ(std::vector<int>(within.begin(), within.begin() + 15), std::vector<int>(observed.begin(), observed.begin() + 15));
    for (int round = 0; round < 100; ++round) laid.engine->PHAPAG();
    std::vector<int> among = laid.copies();
    EXPECT_NE(std::vector<int>(among.begin(), among.begin() + 8), std::vector<int>(observed.begin(), observed.begin() + 8));
    std::sort(among.begin(), among.begin() + 15);
    EXPECT_EQ(std::vector<int>(among.begin(), among.begin() + 15), std::vector<int>(observed.begin(), observed.begin() + 15));
    // The populations among the groups: the first group's size stays.
    for (int round = 0; round < 20; ++round) {
        laid.engine->PPAG();
        laid.engine->distribute_populations();
        ASSERT_EQ(laid.engine->group_pops[0].size(), 2u);
        ASSERT_EQ(laid.engine->group_pops[1].size(), 3u);
    }
}

TEST(AmovaSchemes, BlocksOfOneUnitDrawNothing) {
    struct Case {
        const char* name;
        std::vector<int> sizes;
        std::vector<std::vector<int>> groups;
        void (Amova::*scheme)();
    };
    const Case cases[] = {
        {"gene copies within groups of one population", {3, 4}, {{0}, {1}}, &Amova::PHAPWG},
        {"individuals within groups of one population", {4, 6}, {{0}, {1}}, &Amova::PIAPWG},
        {"gene copies among the individuals of one-individual populations", {2, 2, 2}, {{0, 1, 2}}, &Amova::PHAIWP},
        {"populations of one group", {2, 3, 4}, {{0, 1, 2}}, &Amova::PPAG},
        {"everything in the first population", {5}, {{0}}, &Amova::PHAPAG},
    };
    for (const Case& c : cases) {
        Laid laid(c.sizes, c.groups, true);
        const std::vector<int> observed = laid.copies();
        seed_ran3(21);
        ((*laid.engine).*c.scheme)();
        const double after = next_ran3();
        seed_ran3(21);
        EXPECT_EQ(after, next_ran3()) << c.name;
        EXPECT_EQ(laid.copies(), observed) << c.name;
    }
}

TEST(AmovaSchemes, OddAndFractionalSamplesStayInTheirBlocks) {
    // A sample whose size claims more gene copies than its list lays out,
    // one of an odd number of gene copies, and an unknown haplotype: every
    // design on individuals runs with permutations within the bounds of
    // its arrays (the sanitizers watch), and the unknown copy counts for
    // nothing.
    test_support::ScratchDir dir;
    dir.enter();
    for (int groups : {1, 2}) {
        AmovaInput in(4, [](int a, int b) { return std::abs(a - b) * 1.0; });
        in.genotypic(true);
        in.add_sample("a", {0, 1, 1, 1, 2});
        in.add_sample("b", {2, 3, 3, 3, 0, 2}).sampleSize = 6.5;
        in.add_sample("c", {3, 3, 1, 2});
        in.add_sample("d", {0, 0, 1, 7});
        in.set_groups(groups == 1 ? std::vector<std::vector<int>>{{0, 1, 2, 3}} : std::vector<std::vector<int>>{{0, 1}, {2, 3}});
        in.run.IncludeIndividualLevel = 1;
        in.run.NumPermutationsAMOVA = 50;
        in.run.KeepNullDistrib = 1;
        in.run_amova();
        EXPECT_EQ(in.record.type, groups == 1 ? 2 : 4);
        EXPECT_EQ(in.record.null_va.count(), 56);
        EXPECT_TRUE(std::isfinite(in.record.var_total));
    }
    // The unknown id is reported (a reporter with its log open throws on
    // memory reports).
    test_support::ReportCapture capture;
    AmovaInput in(2, one);
    HaploDef stray;
    stray.number = 9;
    in.add_sample("a", {0, 1}).haplotypes.Add(new PHaploDef{&stray, 1});
    in.samples[0]->sampleSize += 1;
    in.add_sample("b", {1, 1});
    in.set_groups({{0, 1}});
    EXPECT_THROW(in.run_amova(), ExceptionType);
    EXPECT_EQ(test_support::report_codes(capture), std::vector<int>({1}));
}

}  // namespace
