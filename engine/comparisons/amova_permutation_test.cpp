/*
 * Checks the permutation tests of the AMOVA designs and the files they write. The first half
 * enumerates every arrangement a shuffling scheme can reach, computes each one's variance
 * component with the separate nested_amova(), and compares the exact P-value with the one the
 * engine samples. The second half runs the engine in a scratch directory and reads back the
 * summary rows and the null distribution files. It covers the number of permutations made,
 * repeatability under a seed, the order of the tests within a design, and runs that are refused or
 * stopped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "comparisons/amova.h"
#include "comparisons/amova_for_tests.h"
#include "foundation/random_numbers.h"
#include "run/batch_streams.h"
#include "run/sum_stat.h"
#include "support/nested_amova.h"
#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using for_tests::AmovaInput;
using for_tests::copies_of;
using for_tests::Data;
using for_tests::differences;
using for_tests::fill;
using for_tests::seed_ran3;
using test_support::GeneCopy;
using test_support::Hierarchy;
using test_support::NestedAmova;
using test_support::ReportCapture;
using test_support::report_codes;
using test_support::ScratchDir;

// What a permutation scheme moves, and where to: gene copies among the
// populations of a domain, gene copies among the individuals of a domain,
// individuals among populations, or populations among the groups.
enum class Moves { copiesToPopulations, copiesToIndividuals, individualsToPopulations, populationsToGroups };

// Every arrangement a scheme can reach, each as likely as under a uniform
// permutation of the units of each domain (the groups, or every population,
// or everything): the distinct sequences of destination labels.
class Arrangements {
public:
    // Splits each domain into units, the things that move, and labels, the places they can go.
    // Units keep their order for good; an arrangement is one ordering of the labels, with unit i
    // going to labels[i]. Since the labels are only reordered, each destination receives as many
    // units as it had at first, and sample sizes stay as observed.
    Arrangements(const Data& data, Moves moves, const std::vector<std::vector<int>>& domains)
        : _data(data), _moves(moves) {
        for (const std::vector<int>& members : domains) {
            Domain d;
            for (int s : members) {
                const std::vector<int>& sample = data.samples[static_cast<std::size_t>(s)];
                switch (moves) {
                    case Moves::copiesToPopulations:
                        for (int h : sample) d.units.push_back({h}), d.labels.push_back(s);
                        break;
                    case Moves::copiesToIndividuals:
                        // The label packs sample and individual into one number: copy 5 of sample
                        // 2 gets 2 * 100 + 2 = 202, and build() finds the sample again as 202 /
                        // 100 = 2. This holds while a sample has at most 200 copies.
                        for (std::size_t k = 0; k < sample.size(); ++k)
                            d.units.push_back({sample[k]}), d.labels.push_back(s * 100 + static_cast<int>(k / 2));
                        break;
                    case Moves::individualsToPopulations:
                        // Two neighbouring copies form one individual and travel as one unit, so
                        // their pairing survives the move.
                        for (std::size_t k = 0; k + 1 < sample.size(); k += 2)
                            d.units.push_back({sample[k], sample[k + 1]}), d.labels.push_back(s);
                        break;
                    // Here the units are the populations themselves, not their copies; they are
                    // collected below from data.groups.
                    case Moves::populationsToGroups: break;
                }
            }
            // The member list is not used for this move, so the cases pass {{}}: one empty list,
            // which still makes the one domain that takes in all groups. An empty outer list would
            // make no domain and leave only the observed arrangement.
            if (moves == Moves::populationsToGroups)
                for (std::size_t g = 0; g < data.groups.size(); ++g)
                    for (int s : data.groups[g]) d.units.push_back({s}), d.labels.push_back(static_cast<int>(g));
            std::sort(d.labels.begin(), d.labels.end());
            _domains.push_back(d);
        }
    }

    // Calls f once for each distinct ordering of labels, the observed one included. The Data it
    // gets is a temporary, so f must not keep a reference to it.
    void each(const std::function<void(const Data&)>& f) { visit(0, f); }

private:
    struct Domain {
        std::vector<std::vector<int>> units;
        std::vector<int> labels;
    };

    // Level k runs through the orderings of domain k and, for each, through all those of the later
    // domains, so the counts multiply. Samples {0, 1}, {1, 2} in one domain give 6 orderings and
    // {3, 4}, {4, 5, 5} in another give 10, together 60 calls of f.
    void visit(std::size_t k, const std::function<void(const Data&)>& f) {
        if (k == _domains.size()) {
            f(build());
            return;
        }
        std::vector<int>& labels = _domains[k].labels;
        // next_permutation() reaches every distinct sequence only from the sorted start, and this
        // domain is entered again for each ordering of the one before it. Equal labels are not
        // told apart: 0 0 0 1 1 1 2 2 has 8! / (3! 3! 2!) = 560 sequences, each standing for the
        // same 72 permutations of units, so plain counting gives the right weights.
        std::sort(labels.begin(), labels.end());
        do visit(k + 1, f);
        while (std::next_permutation(labels.begin(), labels.end()));
    }

    // Puts the units where the current labels send them, on a copy of the observed data. Samples
    // that belong to no domain keep their observed copies.
    Data build() const {
        Data d = _data;
        if (_moves == Moves::populationsToGroups) {
            // The lists are emptied but not removed, because the labels index them by group.
            for (std::vector<int>& g : d.groups) g.clear();
            for (const Domain& domain : _domains)
                for (std::size_t i = 0; i < domain.units.size(); ++i)
                    d.groups[static_cast<std::size_t>(domain.labels[i])].push_back(domain.units[i][0]);
            return d;
        }
        for (const Domain& domain : _domains) {
            // The map is ordered by label, so the copies of individual 200 come out directly
            // before those of 201. Joined into one sample below, each two neighbours are again one
            // individual, as nested_amova() and the engine's input take them to be.
            std::map<int, std::vector<int>> placed;
            for (std::size_t i = 0; i < domain.units.size(); ++i)
                for (int h : domain.units[i]) placed[domain.labels[i]].push_back(h);
            std::map<int, std::vector<int>> bySample;
            for (auto& [label, haplotypes] : placed) {
                const int s = _moves == Moves::copiesToIndividuals ? label / 100 : label;
                bySample[s].insert(bySample[s].end(), haplotypes.begin(), haplotypes.end());
            }
            for (auto& [s, haplotypes] : bySample) d.samples[static_cast<std::size_t>(s)] = haplotypes;
        }
        return d;
    }

    Data _data;
    Moves _moves;
    std::vector<Domain> _domains;
};

// A design whose every permutation test is checked against its exact
// permutation distribution.
struct ExactCase {
    const char* name;
    Data data;
    Hierarchy hierarchy;
    // One permutation test of the design: the component tested, how its units move, and the field
    // of the results that receives its P-value.
    struct Test {
        // Indexes the variance components of nested_amova() and, with the same number, the null
        // vectors of the record.
        int component;
        // True when small values are the extreme ones. This is the case for the innermost
        // component, whose decrease means more differentiation above it.
        bool lower;
        Moves moves;
        // Units move only inside a domain: {{0}, {1}, {2}} keeps them in their own sample, {{0, 1,
        // 2}} lets them go anywhere.
        std::vector<std::vector<int>> domains;
        double amova_results::*pValue;
    };
    std::vector<Test> tests;
};

TEST(AmovaPermutations, PValuesLieNearTheExactPermutationPValues) {
    using T = ExactCase::Test;
    // Samples are kept very small because the number of arrangements grows factorially; this one
    // already has 560 for its single test.
    const Data oneGroup{0, 0, 0, {{0, 0, 1}, {2, 3, 3}, {4, 1}}, {{0, 1, 2}}};
    const Data twoGroups{0, 0, 0, {{0, 1}, {1, 2}, {3, 4}, {4, 5, 5}}, {{0, 1}, {2, 3}}};
    // Few enough individuals to enumerate every pairing of their gene copies.
    const Data individuals{1, 1, 1, {{0, 1, 1, 2}, {3, 4}, {5, 0}}, {{0, 1, 2}}};
    const Data fourLevels{1, 1, 1, {{0, 1, 1, 3}, {2, 1}, {4, 5}}, {{0, 1}, {2}}};
    const Data unphased{1, 0, 0, {{0, 1, 1, 1}, {2, 3, 0, 2}, {4, 5, 4, 4}}, {{0, 1, 2}}};
    const Data unphasedGroups{1, 0, 0, {{0, 1, 1, 1}, {2, 3}, {4, 5, 4, 4}, {3, 5}}, {{0, 1}, {2, 3}}};
    // The domains state what each test holds fixed. Vb of AMOVA_1G_P_I re-pairs copies inside each
    // sample, which gives only 6 arrangements here, while its Vc mixes the copies of all samples
    // and has 8! / 2^4 = 2520.
    const ExactCase cases[] = {
        {"AMOVA_1G_P_H", oneGroup, Hierarchy::populations,
         {T{0, false, Moves::copiesToPopulations, {{0, 1, 2}}, &amova_results::p_fst}}},
        {"AMOVA_G_P_H", twoGroups, Hierarchy::groups,
         {T{2, true, Moves::copiesToPopulations, {{0, 1, 2, 3}}, &amova_results::p_fst},
          T{1, false, Moves::copiesToPopulations, {{0, 1}, {2, 3}}, &amova_results::p_fsc},
          T{0, false, Moves::populationsToGroups, {{}}, &amova_results::p_fct}}},
        {"AMOVA_1G_P_I", individuals, Hierarchy::populationsIndividuals,
         {T{1, false, Moves::copiesToIndividuals, {{0}, {1}, {2}}, &amova_results::p_fis},
          T{0, false, Moves::individualsToPopulations, {{0, 1, 2}}, &amova_results::p_fst},
          T{2, true, Moves::copiesToIndividuals, {{0, 1, 2}}, &amova_results::p_fit}}},
        {"AMOVA_G_P_I", fourLevels, Hierarchy::groupsIndividuals,
         {T{3, true, Moves::copiesToIndividuals, {{0, 1, 2}}, &amova_results::p_fit},
          T{2, false, Moves::copiesToIndividuals, {{0}, {1}, {2}}, &amova_results::p_fis},
          T{1, false, Moves::individualsToPopulations, {{0, 1}, {2}}, &amova_results::p_fsc},
          T{0, false, Moves::populationsToGroups, {{}}, &amova_results::p_fct}}},
        {"AMOVA_1G_P_IH", unphased, Hierarchy::populations,
         {T{0, false, Moves::individualsToPopulations, {{0, 1, 2}}, &amova_results::p_fst}}},
        {"AMOVA_G_P_IH", unphasedGroups, Hierarchy::groups,
         {T{2, true, Moves::individualsToPopulations, {{0, 1, 2, 3}}, &amova_results::p_fst},
          T{1, false, Moves::individualsToPopulations, {{0, 1}, {2, 3}}, &amova_results::p_fsc},
          T{0, false, Moves::populationsToGroups, {{}}, &amova_results::p_fct}}},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With a fixed seed for every case the sampled P-values are the same on each run, so the
        // statistical bound below cannot fail now and then by chance.
        seed_ran3(4711);
        AmovaInput in(6, differences);
        fill(in, c.data);
        in.run.NumPermutationsAMOVA = 1000;
        in.run_amova(0);
        // The observed component comes from the reference computation too, so the exact P-value
        // owes nothing to the engine.
        const NestedAmova observed = test_support::nested_amova(copies_of(c.data), differences, c.hierarchy);
        for (const ExactCase::Test& test : c.tests) {
            SCOPED_TRACE(std::string("component ").append(std::to_string(test.component)));
            const double obs = observed.var[test.component];
            std::vector<double> reachable;
            long extreme = 0, all = 0;
            Arrangements(c.data, test.moves, test.domains).each([&](const Data& arranged) {
                const double v =
                    test_support::nested_amova(copies_of(arranged), differences, c.hierarchy).var[test.component];
                reachable.push_back(v);
                ++all;
                // Arrangements with equal variance can differ in the last bits through the order
                // of summation. The tolerance counts them as ties, and ties count as extreme, so
                // the observed arrangement itself is always among them and exact is never 0.
                if (std::fabs(v - obs) < 1e-10 || (test.lower ? v < obs : v > obs)) ++extreme;
            });
            std::sort(reachable.begin(), reachable.end());
            const double exact = static_cast<double>(extreme) / static_cast<double>(all);
            // The number of permutations made for the 1000 requested.
            const double P = 1023;
            const double p = in.record.*test.pValue;
            EXPECT_EQ(std::round(p * P), p * P) << "a multiple of 1/P'";
            // The binomial standard error of a proportion from P draws. For exact = 0.25 it is
            // about 0.0135, so p may be off by 0.054. The floor of 1 / P matters when exact is 1
            // or close to it, where the error would shrink to nothing.
            const double se = std::max(std::sqrt(exact * (1 - exact) / P), 1 / P);
            EXPECT_LE(std::fabs(p - exact), 4 * se) << "exact " << exact << " over " << all << " arrangements";
            // Every permuted value is one that an arrangement gives.
            const MY_TArrayAsVector<double>& nulls = in.record.null_vector(test.component);
            ASSERT_EQ(nulls.count(), 1023);
            for (long i = 0; i < nulls.count(); ++i) {
                // Finds the first reachable value not below the null value by more than 1e-9, then
                // checks that it is not above it by more than that. A scheme moving the wrong
                // units could still give a plausible P-value, but would produce values that match
                // no arrangement.
                auto near = std::lower_bound(reachable.begin(), reachable.end(), nulls[i] - 1e-9);
                ASSERT_TRUE(near != reachable.end() && *near <= nulls[i] + 1e-9) << "value " << nulls[i];
            }
        }
    }
}

}  // namespace

namespace {

// The rows of "amovares.sum" and the reporter, for the tests that read them.
class AmovaFiles : public ::testing::Test {
protected:
    // Declared before batch, so it is destroyed after it.
    ScratchDir dir;
    std::unique_ptr<for_tests::AmovaBatchFile> batch;

    void SetUp() override {
        // Entered before anything is opened, because the engine writes its null distribution files
        // under bare names such as ".va", which the tests look for in this directory.
        dir.enter();
        batch = std::make_unique<for_tests::AmovaBatchFile>(dir.file("amovares.sum"));
    }
    // Lets go of the batch file while the scratch directory still exists.
    void TearDown() override { batch.reset(); }
    void open_rows() { batch->reopen(); }
    std::string rows() { return batch->text(); }
    // The fields of the last row after its observed part.
    std::vector<std::string> permutation_fields() {
        // The observed part takes 13 fields. min() keeps the start inside a shorter row, which
        // then gives an empty list. ASSERT macros cannot be used in a function that returns a
        // value, hence the EXPECT followed by a plain return.
        test_support::Table table = test_support::splitTable(rows());
        EXPECT_FALSE(table.empty());
        if (table.empty()) return {};
        const test_support::Row& row = table.back();
        return std::vector<std::string>(row.begin() + std::min<std::size_t>(13, row.size()), row.end());
    }
};

const Data oneGroupData{0, 0, 0, {{0, 0, 1, 2, 1}, {2, 3, 3, 2, 1, 3, 4}, {4, 5, 5, 4}}, {{0, 1, 2}}};
// Sample sizes are even in the data sets with individuals, as neighbouring copies are paired: 6,
// 8, 4 and 6 copies make 12 individuals.
const Data fourLevelData{1, 1, 1, {{0, 1, 1, 1, 0, 2}, {2, 3, 3, 3, 2, 2, 1, 3}, {4, 5, 5, 5}, {3, 4, 4, 4, 5, 4}},
                         {{0, 1}, {2, 3}}};
const Data oneGroupIndividuals{1, 1, 1, {{0, 1, 1, 1, 0, 2}, {2, 3, 3, 3, 2, 2, 1, 3}, {4, 5, 5, 5}}, {{0, 1, 2}}};
const Data groupsOnCopies{0, 0, 0, {{0, 1, 0, 0}, {1, 2, 1}, {3, 3, 4, 2, 3}, {5, 4, 4, 5, 3, 5}}, {{0, 1}, {2, 3}}};

TEST_F(AmovaFiles, PermutationsComeInWholeBlocks) {
    struct Case {
        long requested, made;
    };
    // The counts fit r * (n / r + 1) in whole numbers, with r the square root of n rounded down:
    // 1000 gives 31 * 33 = 1023, 10 gives 3 * 4 = 12, and 2 gives 1 * 3 = 3. A perfect square
    // gains a block as well, 100 giving 10 * 11 = 110, so more permutations are made than were
    // requested in each case.
    for (const Case& c : {Case{1000, 1023}, Case{100, 110}, Case{1, 2}, Case{2, 3}, Case{10, 12}}) {
        AmovaInput in(6, differences);
        fill(in, fourLevelData);
        in.run.NumPermutationsAMOVA = c.requested;
        in.run_amova();
        for (int component = 0; component < 4; ++component)
            EXPECT_EQ(in.record.null_vector(component).count(), c.made) << c.requested;
        const std::vector<std::string> fields = permutation_fields();
        // The count of permutations followed by four P-values.
        ASSERT_EQ(fields.size(), 5u);
        EXPECT_EQ(fields[0], std::to_string(c.made));
        // P(Va), P(Vb), P(Vc), P(Vd): the tests of FCT, FSC, FIS and FIT.
        const double pValues[4] = {in.record.p_fct, in.record.p_fsc, in.record.p_fis, in.record.p_fit};
        for (int k = 0; k < 4; ++k) {
            // Each P-value is a count divided by the permutations made, not by those requested.
            EXPECT_EQ(std::round(pValues[k] * c.made), pValues[k] * c.made);
            // Formats with the default stream precision, so the comparison is with the rounded
            // text in the row and not with the full double.
            std::ostringstream text;
            text << pValues[k];
            EXPECT_EQ(fields[static_cast<std::size_t>(k) + 1], text.str());
        }
    }
}

TEST_F(AmovaFiles, EveryDesignEndsItsRowWithItsPermutationPart) {
    struct Case {
        const char* name;
        Data data;
        // In the order of the row's columns. A nullptr stands for a column the design leaves at 0.
        // AMOVA_1G_P_I has only two entries although it runs three tests, since its row is written
        // before the Vc test.
        double amova_results::*pValues[4];
        double progress;  // per 1000 permutations requested
    };
    const Case cases[] = {
        {"AMOVA_1G_P_H", oneGroupData, {&amova_results::p_fst, nullptr, nullptr, nullptr}, 33},
        {"AMOVA_1G_P_I", oneGroupIndividuals, {&amova_results::p_fst, &amova_results::p_fis, nullptr, nullptr}, 33},
        {"AMOVA_G_P_H", groupsOnCopies, {&amova_results::p_fct, &amova_results::p_fsc, &amova_results::p_fst, nullptr}, 33},
        {"AMOVA_G_P_I",
         fourLevelData,
         {&amova_results::p_fct, &amova_results::p_fsc, &amova_results::p_fis, &amova_results::p_fit},
         44},
        {"AMOVA_1G_1P_I", {1, 1, 1, {{0, 1, 1, 1, 2, 3, 0, 0, 4, 1}}, {{0}}}, {&amova_results::p_fis, nullptr, nullptr, nullptr}, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is global and would carry the progress of the previous case into this one.
        settings::global_work_done = 0;
        AmovaInput in(6, differences);
        fill(in, c.data);
        in.run.NumPermutationsAMOVA = 1000;
        in.run_amova(0);
        // Progress depends on the weights handed to permutation_test(): AMOVA_1G_P_H passes 3.0f
        // for its one test and AMOVA_1G_P_I passes 1.0f for each of three, so both end at 33.
        EXPECT_EQ(settings::global_work_done, c.progress);
        // Without the report flag the row holds no observed part.
        test_support::Table table = test_support::splitTable(rows());
        ASSERT_FALSE(table.empty());
        const test_support::Row& row = table.back();
        // Project name, an empty field, the number of permutations and four P-values.
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(row[0], "proj.omp");
        EXPECT_EQ(row[1], "");
        EXPECT_EQ(row[2], "1023");
        for (int k = 0; k < 4; ++k) {
            std::ostringstream text;
            text << (c.pValues[k] != nullptr ? in.record.*c.pValues[k] : 0.0);
            EXPECT_EQ(row[static_cast<std::size_t>(k) + 3], text.str());
        }
    }
}

TEST_F(AmovaFiles, ASeededGeneratorGivesTheSameTestsTwice) {
    // Seeds the generator, runs the four-level design and hands back all that depends on the
    // random numbers: the null values in the order they were drawn, the P-values, and the lines of
    // the four files.
    auto run = [&](long seedValue, std::vector<std::vector<double>>& nulls, std::vector<double>& pValues,
                   std::vector<std::string>& files) {
        seed_ran3(seedValue);
        AmovaInput in(6, differences);
        fill(in, fourLevelData);
        in.run.NumPermutationsAMOVA = 100;
        in.run.KeepNullDistrib = 1;
        in.run_amova();
        nulls.clear();
        for (int component = 0; component < 4; ++component) {
            const MY_TArrayAsVector<double>& v = in.record.null_vector(component);
            // The elements are copied, because the record they belong to ends with this call.
            nulls.emplace_back(&v[0], &v[0] + v.count());
        }
        pValues = {in.record.p_fct, in.record.p_fsc, in.record.p_fis, in.record.p_fit};
        files.clear();
        for (const char* name : {".va", ".vb", ".vc", ".vd"}) {
            std::vector<std::string> lines = test_support::splitLines(dir.read(name));
            // The date and the time taken differ from run to run.
            lines.erase(lines.begin() + 4);
            lines.erase(lines.begin());
            for (const std::string& line : lines) files.push_back(line);
        }
    };
    std::vector<std::vector<double>> first, second, other;
    std::vector<double> p1, p2, p3;
    std::vector<std::string> f1, f2, f3;
    run(12345, first, p1, f1);
    run(12345, second, p2, f2);
    run(54321, other, p3, f3);
    EXPECT_EQ(first, second);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(f1, f2);
    // Guards against a generator that ignores its seed, which the three comparisons above would
    // not notice.
    EXPECT_NE(first, other);
}

TEST_F(AmovaFiles, TheOneGroupNullDistributionFile) {
    AmovaInput in(6, differences);
    fill(in, oneGroupData);
    in.run.NumPermutationsAMOVA = 10;
    in.run.KeepNullDistrib = 1;
    in.run_amova();
    const std::vector<std::string> lines = test_support::splitLines(dir.read(".va"));
    // One line for the creation time and the 16 of head come before the values; 10 requested
    // permutations make 12.
    ASSERT_EQ(lines.size(), 17u + 12u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("File creation time    \\d\\d/\\d\\d/\\d{4} at \\d\\d:\\d\\d:\\d\\d\\)")))
        << lines[0];
    const std::vector<std::string> head = {"===============================================",
                                           "",
                                           "Number of permutations : 12",
                                           "",
                                           "",
                                           "Results : Va",
                                           "============",
                                           "",
                                           "",
                                           "List of populations:",
                                           "",
                                           "   1 : pop1",
                                           "   2 : pop2",
                                           "   3 : pop3",
                                           "",
                                           ""};
    EXPECT_TRUE(std::regex_match(lines[4], std::regex("Time for computation   : \\d+ ms"))) << lines[4];
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (i == 3) continue;  // the time taken
        EXPECT_EQ(lines[i + 1], head[i]) << "line " << i + 2;
    }
    // The file lists the values in ascending order while the record keeps them as drawn, so a copy
    // is sorted before comparing.
    std::vector<double> sorted(&in.record.null_va[0], &in.record.null_va[0] + 12);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 12; ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%+.10f", sorted[static_cast<std::size_t>(i)]);
        EXPECT_EQ(lines[17 + static_cast<std::size_t>(i)], expected);
        // Sign, one digit, the point and ten decimals make 13 characters.
        EXPECT_EQ(lines[17 + static_cast<std::size_t>(i)].size(), 13u);
    }
}

TEST_F(AmovaFiles, TheGroupedNullDistributionFileNamesArrangementsByPopulationIndex) {
    // The groups list the samples out of their order: C and A, then B and D.
    const Data data{0, 0, 0, {{0, 1, 0, 0}, {3, 3, 4, 2, 3}, {1, 2, 1}, {5, 4, 4, 5, 3, 5}}, {{2, 0}, {1, 3}}};
    AmovaInput in(6, differences);
    fill(in, data);
    in.run.NumPermutationsAMOVA = 20;
    in.run.KeepNullDistrib = 1;
    in.run_amova();
    const std::vector<std::string> lines = test_support::splitLines(dir.read(".va"));
    ASSERT_GE(lines.size(), 20u);
    // Populations are numbered in the order the groups name them, not in sample order, so sample 2
    // comes first as number 1. The list starts at the same line as in the one-group file.
    const std::vector<std::string> list = {"List of populations:", "", "   1 : pop3", "   2 : pop1", "   3 : pop2",
                                           "   4 : pop4"};
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(lines[10 + i], list[i]);
    // Each value is the Va of the arrangement the line names; population
    // number i is the sample of index i - 1.
    const int sampleOfIndex[4] = {2, 0, 1, 3};
    // Each line gives the population numbers of both groups, two tabs and the value. "[1,3],[2,4]"
    // stands for samples 2 and 1 in one group and 0 and 3 in the other.
    const std::regex arrangement("\\[(\\d),(\\d)\\],\\[(\\d),(\\d)\\]\t\t([+-]\\d\\.\\d{10})");
    double previous = -1e300;
    std::size_t values = 0;
    // One population more than in the one-group file moves the first value from line index 17 to
    // 18.
    for (std::size_t i = 18; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, arrangement)) << lines[i];
        Data arranged = data;
        arranged.groups = {{sampleOfIndex[std::stoi(m[1]) - 1], sampleOfIndex[std::stoi(m[2]) - 1]},
                           {sampleOfIndex[std::stoi(m[3]) - 1], sampleOfIndex[std::stoi(m[4]) - 1]}};
        const double value = std::stod(m[5]);
        // Ten printed decimals can be off by 5e-11 through rounding; the bound leaves a little
        // room above that.
        EXPECT_NEAR(value, test_support::nested_amova(copies_of(arranged), differences, Hierarchy::groups).var[0], 6e-11);
        EXPECT_GE(value, previous);
        previous = value;
        ++values;
    }
    // 20 requested permutations make 4 * 6 = 24. Counting them makes sure the loop above did check
    // values.
    EXPECT_EQ(values, 24u);
}

// An engine whose constructor ran no design but kept its work arrays,
// with the observed gene copies laid out again: a design can then be run
// by hand on settings the constructor did not rebuild.
std::unique_ptr<Amova> engine_without_design(AmovaInput& in) {
    const long task = in.run.TaskNumber;
    in.run.TaskNumber = 0;
    in.run.ComputePairwiseFST = 1;
    auto engine = std::make_unique<Amova>(in.run, &in.structure, &in.samples, &in.matrix, &in.list, nullptr, nullptr,
                                          1, 0, &in.record);
    // Both settings are put back once the constructor is done, so that the design called later
    // sees the values the caller chose.
    in.run.TaskNumber = task;
    in.run.ComputePairwiseFST = 0;
    // The permutation vectors are created before the index vector is loaded, and both before a
    // design is called.
    for (Population* p : engine->pops) p->CreatePermutationVectors(in.matrix.size);
    engine->load_HaplotypeIndexVector();
    return engine;
}

// The order of the tests is shown by making one of them fail. A blank file name ends the design
// with 0 at that component, so the files present are those of the tests that ran before it. With
// Va blanked, AMOVA_1G_P_I leaves only ".vb": Vb ran first, and Vc was never reached.
TEST_F(AmovaFiles, EachDesignWritesTheFilesOfItsTestsInOrder) {
    struct Case {
        const char* name;
        Data data;
        int (Amova::*design)();
        int blanked;                    // the name of this component is missing
        std::vector<std::string> made;  // the files written
        // The code is 4 plus the number of the blanked component, and -1 when no warning is
        // expected.
        int code;                       // the warning on the missing name
    };
    const Case cases[] = {
        {"AMOVA_1G_P_H", oneGroupData, &Amova::AMOVA_1G_P_H, -1, {".va"}, -1},
        {"AMOVA_1G_P_I", oneGroupIndividuals, &Amova::AMOVA_1G_P_I, -1, {".va", ".vb", ".vc"}, -1},
        {"AMOVA_1G_P_I: Vb, then Va, then Vc", oneGroupIndividuals, &Amova::AMOVA_1G_P_I, 0, {".vb"}, 4},
        {"AMOVA_1G_P_I without the Vc name", oneGroupIndividuals, &Amova::AMOVA_1G_P_I, 2, {".va", ".vb"}, 6},
        {"AMOVA_1G_P_I without the Vb name", oneGroupIndividuals, &Amova::AMOVA_1G_P_I, 1, {}, 5},
        {"AMOVA_G_P_H", groupsOnCopies, &Amova::AMOVA_G_P_H, -1, {".va", ".vb", ".vc"}, -1},
        {"AMOVA_G_P_H: Vc, then Vb, then Va", groupsOnCopies, &Amova::AMOVA_G_P_H, 1, {".vc"}, 5},
        {"AMOVA_G_P_H without the Va name", groupsOnCopies, &Amova::AMOVA_G_P_H, 0, {".vb", ".vc"}, 4},
        {"AMOVA_G_P_I", fourLevelData, &Amova::AMOVA_G_P_I, -1, {".va", ".vb", ".vc", ".vd"}, -1},
        {"AMOVA_G_P_I: Vd, Vc, Vb, then Va", fourLevelData, &Amova::AMOVA_G_P_I, 1, {".vc", ".vd"}, 5},
        {"AMOVA_G_P_I without the Vd name", fourLevelData, &Amova::AMOVA_G_P_I, 3, {}, 7},
        {"AMOVA_1G_1P_I", {1, 1, 1, {{0, 1, 1, 1, 2, 3, 0, 0}}, {{0}}}, &Amova::AMOVA_1G_1P_I, -1, {".va"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one directory, so files left by the previous case would be taken for
        // files of this one.
        for (const char* name : {".va", ".vb", ".vc", ".vd"}) std::filesystem::remove(dir / name);
        AmovaInput in(6, differences);
        fill(in, c.data);
        in.run.NumPermutationsAMOVA = 10;
        in.run.KeepNullDistrib = 1;
        // Blanked before the engine is built on these settings.
        if (c.blanked >= 0) in.run.sigmHistoFileNames[c.blanked] = "";
        std::unique_ptr<Amova> engine = engine_without_design(in);
        ReportCapture capture;
        EXPECT_EQ(((*engine).*c.design)(), c.blanked < 0 ? 1 : 0);
        // Gathered in the order of the names, not of writing, so the expected lists are
        // alphabetical too.
        std::vector<std::string> made;
        for (const char* name : {".va", ".vb", ".vc", ".vd"})
            if (dir.exists(name)) made.push_back(name);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(report_codes(capture), c.code < 0 ? std::vector<int>() : std::vector<int>({c.code}));
        // Only the Va file lists the populations.
        for (const std::string& name : made)
            EXPECT_EQ(dir.read(name).find("List of populations") != std::string::npos, name == ".va") << name;
    }
    // Without permutations, or without KeepNullDistrib, no file.
    for (const char* name : {".va", ".vb", ".vc", ".vd"}) std::filesystem::remove(dir / name);
    // Each round lacks one of the two conditions: the first asks for 10 permutations without
    // keeping the values, the second keeps them but asks for none.
    for (int keep : {0, 1}) {
        AmovaInput in(6, differences);
        fill(in, fourLevelData);
        in.run.NumPermutationsAMOVA = keep ? 0 : 10;
        in.run.KeepNullDistrib = keep;
        in.run_amova();
    }
    for (const char* name : {".va", ".vb", ".vc", ".vd"}) EXPECT_FALSE(dir.exists(name)) << name;
}

TEST_F(AmovaFiles, PermutationCountsThatCannotBeMadeAreRefused) {
    {
        // A negative count: no square root of it, no test, the row ended;
        // it is reported as memory that cannot be had (which a reporter
        // with its log open throws).
        {
            // While the capture is in place the report throws. The same input is run again below
            // without it, to see what the engine leaves behind when the report returns.
            ReportCapture capture;
            AmovaInput reported(6, differences);
            fill(reported, oneGroupData);
            reported.run.NumPermutationsAMOVA = -5;
            EXPECT_THROW(reported.run_amova(), ExceptionType);
            EXPECT_EQ(report_codes(capture), std::vector<int>({0}));
            // The rows are opened again after the run that threw, before the next one writes.
            open_rows();
        }
        AmovaInput in(6, differences);
        fill(in, oneGroupData);
        in.run.NumPermutationsAMOVA = -5;
        in.run_amova();
        // The observed analysis is complete and stored before the count is turned down.
        EXPECT_GT(in.record.index_fst, 0);
        EXPECT_EQ(in.record.null_va.count(), 0);
        EXPECT_EQ(rows().back(), '\n');
        // Only the 13 observed fields, with no permutation part after them.
        EXPECT_EQ(test_support::splitTable(rows()).back().size(), 13u);
    }
    {
        // More than memory can hold: the run fails as out of memory.
        AmovaInput in(6, differences);
        fill(in, oneGroupData);
        // The number itself fits a 64-bit long, but as many doubles would need 3.2e19 bytes, more
        // than 64 bits can address.
        in.run.NumPermutationsAMOVA = 4000000000000000000L;
        EXPECT_THROW(in.run_amova(), std::bad_alloc);
    }
    {
        // A stop request ends the tests at their first progress step.
        AmovaInput in(6, differences);
        fill(in, groupsOnCopies);
        in.run.NumPermutationsAMOVA = 1000;
        in.run.stopRequested = 1;
        in.run_amova();
        // Vc is the first test of this design. It stops after one value, Vb never starts, and no
        // P-value is set.
        EXPECT_EQ(in.record.null_vc.count(), 1);
        EXPECT_EQ(in.record.null_vb.count(), 0);
        EXPECT_EQ(in.record.p_fst, 0);
        AmovaInput individuals(6, differences);
        fill(individuals, oneGroupIndividuals);
        individuals.run.stopRequested = 1;
        // A marker that no run stores by chance: AMOVA_1G_P_I returns on the stop request before
        // it reaches set_amova_results(), so the 5 has to survive.
        individuals.record.var_1 = 5;
        individuals.run_amova();
        EXPECT_EQ(individuals.record.var_1, 5) << "nothing computed";
    }
}

}  // namespace
