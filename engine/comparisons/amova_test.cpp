/*
 * Runs the AMOVA on small data sets and compares what it leaves behind with a reference computed
 * from the same gene copies. A Data value is loaded into an AmovaInput by fill; run_amova then
 * picks the design and writes to the input's record, to SumStat and to the batch row, while
 * nested_amova works from copies_of the same Data. SumStat and the batch file outlive a single
 * case, so loops reopen the file and, where marks are checked, clear them before each run. Further
 * tests cover the choice of design, structures without a defined analysis, data without variation
 * and the population-specific indices.
 */
#include "comparisons/amova.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
using test_support::GeneCopy;
using test_support::Hierarchy;
using test_support::NestedAmova;
using test_support::ReportCapture;
using test_support::report_codes;
using test_support::ScratchDir;

// Unequal sizes everywhere, and no component near zero.
const Data oneGroupHaploid{0, 0, 0, {{0, 0, 1, 2, 1}, {2, 3, 3, 2, 1, 3, 4}, {4, 5, 5, 4}}, {{0, 1, 2}}};
const Data twoGroupsHaploid{
    0, 0, 0, {{0, 1, 0, 0}, {1, 2, 1}, {3, 3, 4, 2, 3}, {5, 4, 4, 5, 3, 5}, {4, 4, 5}}, {{0, 1}, {2, 3, 4}}};
// Diploid: individuals (0,1), (2,3)... of each sample.
const std::vector<std::vector<int>> diploid = {
    {0, 1, 1, 1, 0, 2}, {2, 3, 3, 3, 2, 2, 1, 3}, {4, 5, 5, 5}, {3, 4, 4, 4, 5, 4}, {5, 0, 4, 5, 5, 5, 4, 2}};
const Data oneGroupDiploid{1, 1, 1, {diploid[0], diploid[1], diploid[2]}, {{0, 1, 2}}};
const Data onePopulationDiploid{1, 1, 1, {{0, 1, 1, 1, 2, 3, 0, 0, 4, 1}}, {{0}}};
const Data twoGroupsDiploid{1, 1, 1, diploid, {{0, 1}, {2, 3, 4}}};

// Works on its own copy, so the shared constants stay unchanged and one data set can serve several
// designs. The recessive setting is not covered here; tests that need it set recessiveEM on the
// returned copy.
Data with(Data d, int phaseKnown, int individualLevel, int conventional) {
    d.phaseKnown = phaseKnown;
    d.individualLevel = individualLevel;
    d.conventionalFST = conventional;
    return d;
}

// Default stream formatting keeps six significant digits, so 1.23456789 becomes 1.23457. The batch
// row is compared as a string, hence its numbers must be written in this same format.
std::string text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// The tolerance is relative, with a floor of 1e-300 that avoids dividing by zero. An expected 0
// therefore has to be met practically exactly: 1e-17 against 0 gives a ratio of 1e283 and fails.
// NaN fails too, because its comparison is false.
void expect_relative(double actual, double expected, const std::string& what) {
    const double scale = std::max(std::fabs(expected), 1e-300);
    EXPECT_LE(std::fabs(actual - expected) / scale, 1e-12) << what << ": " << actual << " vs " << expected;
}

// The batch row of the designs' observed part: the twelve fields of their
// order after the file name.
std::vector<double> observed_row(int type, const NestedAmova& t) {
    // The fields are four degrees of freedom, four variance components and four indices, with 0
    // wherever a design has fewer. The order of the indices depends on the design: type 2 writes
    // FIT, FST, FIS, types 3 and 5 write FCT, FSC, FST, and type 4, the default branch, writes
    // FIT, FCT, FSC, FIS.
    switch (type) {
        case 1:
        case 7: return {double(t.df[0]), double(t.df[1]), 0, 0, t.var[0], t.var[1], 0, 0, t.fst, 0, 0, 0};
        case 2:
            return {double(t.df[0]), double(t.df[1]), double(t.df[2]), 0, t.var[0], t.var[1], t.var[2], 0,
                    t.fit, t.fst, t.fis, 0};
        case 6: return {double(t.df[0]), double(t.df[1]), 0, 0, t.var[0], t.var[1], 0, 0, t.fis, 0, 0, 0};
        case 3:
        case 5:
            return {double(t.df[0]), double(t.df[1]), double(t.df[2]), 0, t.var[0], t.var[1], t.var[2], 0,
                    t.fct, t.fsc, t.fst, 0};
        default:
            return {double(t.df[0]), double(t.df[1]), double(t.df[2]), double(t.df[3]), t.var[0], t.var[1],
                    t.var[2], t.var[3], t.fit, t.fct, t.fsc, t.fis};
    }
}

// Each analysis with the batch row going into a scratch file, SumStat's
// fixation indices selected and cleared, and the reporter capturing.
class AmovaRun : public ::testing::Test {
protected:
    ScratchDir dir;
    std::unique_ptr<for_tests::AmovaBatchFile> batch;

    void SetUp() override {
        // The scratch directory has to be entered before the batch file is created in it. TearDown
        // lets go of the file first, while the directory member still exists.
        dir.enter();
        SumStat.doGlobalFstat = true;
        clear_marks();
        batch = std::make_unique<for_tests::AmovaBatchFile>(dir.file("amovares.sum"));
    }
    void TearDown() override {
        batch.reset();
        SumStat.doGlobalFstat = false;
        clear_marks();
    }
    // Called before a case's run so that batch_text holds that case's row alone; the tests compare
    // the whole text with a single row.
    void open_batch() { batch->reopen(); }
    std::string batch_text() { return batch->text(); }
    // Clears the marks but not the values, so a value in SumStat means something only while its
    // mark is set.
    static void clear_marks() { SumStat.doFIS = SumStat.doFST = SumStat.doFCT = SumStat.doFSC = SumStat.doFIT = false; }
};

struct DesignCase {
    const char* name;
    Data data;
    int type;
    Hierarchy hierarchy;
    std::vector<bool> marks;  // FIS, FST, FCT, FSC, FIT
};

// Covers record types 1 to 7, some of them reached by more than one combination of settings. For
// example, one group of diploids with unknown phase gives type 2, but type 7 once conventional FST
// is asked for.
TEST_F(AmovaRun, EveryDesignGivesTheTextbookAnalysis) {
    const DesignCase cases[] = {
        {"AMOVA_1G_P_H", oneGroupHaploid, 1, Hierarchy::populations, {false, true, false, false, false}},
        {"AMOVA_1G_P_H, phase known, no individual level", with(oneGroupDiploid, 1, 0, 0), 1, Hierarchy::populations,
         {false, true, false, false, false}},
        {"AMOVA_1G_P_IH", with(oneGroupDiploid, 0, 0, 0), 7, Hierarchy::populations, {false, true, false, false, false}},
        {"AMOVA_1G_P_IH, conventional FST", with(oneGroupDiploid, 0, 1, 1), 7, Hierarchy::populations,
         {false, true, false, false, false}},
        {"AMOVA_1G_P_I", oneGroupDiploid, 2, Hierarchy::populationsIndividuals, {true, true, false, false, true}},
        {"AMOVA_1G_P_I, phase unknown", with(oneGroupDiploid, 0, 1, 0), 2, Hierarchy::populationsIndividuals,
         {true, true, false, false, true}},
        {"AMOVA_1G_1P_I", onePopulationDiploid, 6, Hierarchy::individuals, {true, false, false, false, false}},
        {"AMOVA_G_P_H", twoGroupsHaploid, 3, Hierarchy::groups, {false, true, true, true, false}},
        {"AMOVA_G_P_H, haploid with individual level", with(twoGroupsHaploid, 0, 1, 0), 3, Hierarchy::groups,
         {false, true, true, true, false}},
        {"AMOVA_G_P_IH", with(twoGroupsDiploid, 0, 0, 0), 5, Hierarchy::groups, {false, true, true, true, false}},
        {"AMOVA_G_P_I", twoGroupsDiploid, 4, Hierarchy::groupsIndividuals, {true, false, true, true, true}},
    };
    for (const DesignCase& c : cases) {
        SCOPED_TRACE(c.name);
        open_batch();
        clear_marks();
        AmovaInput in(6, differences);
        fill(in, c.data);
        in.run_amova();
        const NestedAmova t = test_support::nested_amova(copies_of(c.data), differences, c.hierarchy);
        const amova_results& r = in.record;
        EXPECT_EQ(r.type, c.type);
        const int dfs[4] = {r.df_1, r.df_2, r.df_3, r.df_4};
        const double ssds[4] = {r.ssd_1, r.ssd_2, r.ssd_3, r.ssd_4};
        const double vars[4] = {r.var_1, r.var_2, r.var_3, r.var_4};
        // All four levels are compared whatever the design. Where the reference holds 0 for a
        // level, the record must hold 0 as well, so leftovers in unused levels are noticed.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(dfs[k], t.df[k]) << "level " << k + 1;
            expect_relative(ssds[k], t.ssd[k], std::string("ssd of level ").append(std::to_string(k + 1)));
            expect_relative(vars[k], t.var[k], std::string("component of level ").append(std::to_string(k + 1)));
        }
        EXPECT_EQ(r.df_total, t.dfTotal);
        expect_relative(r.ssd_total, t.ssdTotal, "total ssd");
        expect_relative(r.var_total, t.varTotal, "total variance");
        expect_relative(r.index_fst, t.fst, "FST");
        expect_relative(r.index_fsc, t.fsc, "FSC");
        expect_relative(r.index_fct, t.fct, "FCT");
        expect_relative(r.index_fit, t.fit, "FIT");
        expect_relative(r.index_fis, t.fis, "FIS");

        const bool marks[5] = {SumStat.doFIS, SumStat.doFST, SumStat.doFCT, SumStat.doFSC, SumStat.doFIT};
        const double values[5] = {SumStat.fis, SumStat.fst, SumStat.fct, SumStat.fsc, SumStat.fit};
        const double expected[5] = {t.fis, t.fst, t.fct, t.fsc, t.fit};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(marks[k], c.marks[static_cast<std::size_t>(k)]) << "mark " << k;
            // Values are compared only under a set mark, since an unmarked one may stem from an
            // earlier case. The four-level design computes FST in the record but does not mark it
            // in SumStat.
            if (marks[k]) expect_relative(values[k], expected[k], std::string("SumStat index ").append(std::to_string(k)));
        }

        std::string row = "proj.omp\t";
        const std::vector<double> fields = observed_row(c.type, t);
        // Fields are separated by tabs and the twelfth is followed by the line end, not by another
        // tab.
        for (std::size_t k = 0; k < fields.size(); ++k) row += text(fields[k]) + (k + 1 < fields.size() ? "\t" : "\n");
        EXPECT_EQ(batch_text(), row);
    }
}

// Pins the mapping from data and settings to a design code. Haploid data ignore the individual,
// recessive and conventional flags, and the recessive setting counts only when the phase is
// unknown. The number of groups separates the one-group designs from the others, and the
// population count of the first group separates one population from several. A negative number of
// groups gives 0, no design.
TEST(AmovaDesignChoice, FollowsTheDataAndTheSettings) {
    struct Case {
        int genotypic, phase, individual, recessive, conventional, groups, first, design;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1, 1, 0},  {0, 0, 1, 1, 1, 1, 2, 3},  {0, 0, 0, 0, 0, 3, 1, 5},  {0, 0, 0, 0, 0, 0, 2, 0},
        {1, 1, 0, 0, 0, 1, 1, 0},  {1, 1, 0, 1, 1, 1, 4, 3},  {1, 1, 0, 0, 0, 2, 1, 5},  {1, 1, 1, 0, 0, 1, 0, 0},
        {1, 1, 1, 0, 0, 1, 1, 2},  {1, 1, 1, 1, 1, 1, 3, 4},  {1, 1, 1, 0, 0, 2, 1, 6},  {1, 0, 0, 1, 0, 1, 1, 0},
        {1, 0, 1, 1, 0, 1, 2, 9},  {1, 0, 0, 1, 1, 2, 2, 10}, {1, 0, 1, 0, 0, 1, 0, 2},  {1, 0, 1, 0, 0, 1, 1, 2},
        {1, 0, 1, 0, 0, 1, 2, 4},  {1, 0, 1, 0, 0, 2, 1, 6},  {1, 0, 1, 0, 1, 1, 1, 0},  {1, 0, 1, 0, 1, 1, 2, 7},
        {1, 0, 1, 0, 1, 2, 1, 8},  {1, 0, 0, 0, 0, 1, 1, 0},  {1, 0, 0, 0, 1, 1, 2, 7},  {1, 0, 0, 0, 0, 2, 2, 8},
        {1, 0, 1, 0, 0, -1, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Amova::choose_design(c.genotypic, c.phase, c.individual, c.recessive, c.conventional, c.groups, c.first),
                  c.design)
            << c.genotypic << c.phase << c.individual << c.recessive << c.conventional << " G=" << c.groups
            << " P1=" << c.first;
    // Design codes and record types are different numberings: code 3 is type 1, and codes 9 and 10
    // are types 9 and 8. Codes 0 and 1 share type 0. Code that reads a record must use the type,
    // not the design code.
    const int types[11] = {0, 0, 6, 1, 2, 3, 4, 7, 5, 9, 8};
    for (int code = 0; code <= 10; ++code) EXPECT_EQ(Amova::record_type(code), types[code]);
}

TEST_F(AmovaRun, TheRecessiveDesignsAndNoDesignLeaveTheRecordAsItWas) {
    struct Case {
        Data data;
        int type;
    };
    // The phase is set to unknown because the recessive designs are chosen only then; with known
    // phase the same data would get an ordinary design.
    Data oneGroupRecessive = with(oneGroupDiploid, 0, 1, 0);
    oneGroupRecessive.recessiveEM = 1;
    Data twoGroupsRecessive = with(twoGroupsDiploid, 0, 0, 0);
    twoGroupsRecessive.recessiveEM = 1;
    // Haploid data with a single population have no level to test, so no design is chosen and the
    // type keeps the -7 set below.
    Data onePopulationHaploid{0, 0, 0, {{0, 1, 2}}, {{0}}};
    for (const Case& c : {Case{oneGroupRecessive, 9}, Case{twoGroupsRecessive, 8}, Case{onePopulationHaploid, -7}}) {
        open_batch();
        clear_marks();
        AmovaInput in(6, differences);
        fill(in, c.data);
        // Permutations are requested on purpose: the null distribution must stay empty and the
        // samples' permCounts must be released even though no variance is analysed. The values -7
        // and 99 show whether the record was touched.
        in.run.NumPermutationsAMOVA = 100;
        in.record.type = -7;
        in.record.var_1 = 99;
        in.run_amova();
        EXPECT_EQ(in.record.type, c.type);
        EXPECT_EQ(in.record.var_1, 99);
        EXPECT_EQ(in.record.null_va.count(), 0);
        EXPECT_FALSE(SumStat.doFST || SumStat.doFIS || SumStat.doFCT);
        // The row is ended all the same.
        EXPECT_EQ(batch_text(), "proj.omp\t\n");
        // The permutation vectors are gone again.
        for (long i = 0; i < in.samples.count(); ++i) EXPECT_TRUE(in.samples[i]->permCounts.empty());
    }
}

TEST_F(AmovaRun, IllDefinedStructuresStopEveryDesignWithoutNumbersThatAreNotNumbers) {
    struct Case {
        const char* name;
        Data data;
    };
    // Most of these leave a level without degrees of freedom. Three populations of one gene copy
    // give N - P = 3 - 3 = 0, and two groups of one population each give P - G = 2 - 2 = 0, so a
    // mean square would be 0 / 0. A population without gene copies is refused even where degrees
    // of freedom remain.
    const Case cases[] = {
        {"one gene copy per population", {0, 0, 0, {{0}, {1}, {2}}, {{0, 1, 2}}}},
        {"one population per group, four levels", {1, 1, 1, {diploid[0], diploid[1]}, {{0}, {1}}}},
        {"one individual per population, four levels",
         {1, 1, 1, {{0, 1}, {2, 3}, {4, 5}, {1, 1}}, {{0, 1}, {2, 3}}}},
        {"one individual per population", {1, 1, 1, {{0, 1}, {2, 3}, {4, 5}}, {{0, 1, 2}}}},
        {"one individual", {1, 1, 1, {{0, 1}}, {{0}}}},
        {"a population without gene copies, groups", {0, 0, 0, {{0, 1, 0}, {}, {3, 4}, {4, 5}}, {{0, 1}, {2, 3}}}},
        {"a population without gene copies, four levels",
         {1, 1, 1, {diploid[0], {}, diploid[2], diploid[3]}, {{0, 1}, {2, 3}}}},
        {"a population without gene copies, one group", {0, 0, 0, {{0, 1, 0}, {}, {3, 4}}, {{0, 1, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_batch();
        clear_marks();
        ReportCapture capture;
        AmovaInput in(6, differences);
        fill(in, c.data);
        in.run.NumPermutationsAMOVA = 10;
        // A marker that must survive: the structure is rejected before anything is stored in the
        // record.
        in.record.var_total = 7;
        in.run_amova();
        // Exactly one report with code 2 is expected, so the ten requested permutations must not
        // repeat the message.
        EXPECT_EQ(report_codes(capture), std::vector<int>({2}));
        EXPECT_EQ(in.record.var_total, 7) << "nothing recorded";
        EXPECT_FALSE(SumStat.doFST || SumStat.doFIS || SumStat.doFCT || SumStat.doFSC || SumStat.doFIT);
        EXPECT_EQ(batch_text(), "proj.omp\t\n");
    }
}

// With no differences between gene copies the sums of squares are 0 and an index would be 0 / 0.
// The total is therefore recorded as 1e-18 and the indices as 0. The four data sets cover one
// group, several groups, the four-level design and a single population.
TEST_F(AmovaRun, IdenticalGeneCopiesGiveZeroIndicesAndATinyTotal) {
    for (const Data& d : {Data{0, 0, 0, {{2, 2, 2}, {2, 2}}, {{0, 1}}},
                          Data{0, 0, 0, {{2, 2, 2}, {2, 2}, {2, 2}}, {{0}, {1, 2}}},
                          Data{1, 1, 1, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1}, {1, 1, 1, 1}}, {{0, 1}, {2, 3}}},
                          Data{1, 1, 1, {{1, 1, 1, 1, 1, 1}}, {{0}}}}) {
        open_batch();
        AmovaInput in(6, differences);
        fill(in, d);
        in.run.PopSpecificFST = 1;
        in.run.PopSpecificFIS = 1;
        in.run_amova();
        EXPECT_EQ(in.record.var_total, 1e-18);
        for (double index : {in.record.index_fst, in.record.index_fsc, in.record.index_fct, in.record.index_fit,
                             in.record.index_fis})
            EXPECT_EQ(index, 0.0);
        // Population-specific values have their own results for this case: FST becomes 0, whereas
        // FIS becomes the marker -9.99999. The loops run over whatever count the design has
        // filled, which may be none.
        for (long i = 0; i < in.record.pop_fst_values.count(); ++i) EXPECT_EQ(in.record.pop_fst_values[i], 0.0);
        for (long i = 0; i < in.record.pop_fis_values.count(); ++i) EXPECT_EQ(in.record.pop_fis_values[i], -9.99999);
        EXPECT_EQ(batch_text().find("nan"), std::string::npos);
    }
}

TEST_F(AmovaRun, GroupsThatDifferOnlyBetweenThemselvesGiveAnFscOfZero) {
    // Every individual homozygous and alike within its group.
    AmovaInput in(6, differences);
    // Differences exist only between the groups, so Vb, Vc and Vd vanish while Va does not. FSC =
    // Vb / (Vb + Vc + Vd) and FIS = Vd's counterpart Vc / (Vc + Vd) then have zero denominators
    // although the total is positive, a case the guard on the total alone would not catch.
    fill(in, Data{1, 1, 1, {{1, 1, 1, 1}, {1, 1, 1, 1}, {4, 4, 4, 4}, {4, 4}}, {{0, 1}, {2, 3}}});
    in.run_amova();
    EXPECT_EQ(in.record.type, 4);
    EXPECT_EQ(in.record.index_fsc, 0.0);
    EXPECT_EQ(in.record.index_fis, 0.0);
    EXPECT_GT(in.record.index_fct, 0.99);
    EXPECT_EQ(batch_text().find("nan"), std::string::npos);
}

TEST(AmovaPopulationSpecific, IndicesFollowTheirFormulas) {
    AmovaInput haploid(6, differences);
    fill(haploid, oneGroupHaploid);
    haploid.run.PopSpecificFST = 1;
    haploid.run_amova(0);
    ASSERT_EQ(haploid.record.pop_fst_values.count(), 3);
    // FST of population p: (MSD among - N SSD_p / ((N - P) n_p)) / (n sigma2).
    const NestedAmova t = test_support::nested_amova(copies_of(oneGroupHaploid), differences, Hierarchy::populations);
    // N is 5 + 7 + 4 = 16, and n, the average size corrected for unequal samples, is (16 - 90 /
    // 16) / 2 = 5.1875. Sums of squares are stored by kind of level, so the among-population sum
    // is ssd[1] although its degrees of freedom are df[0].
    const double N = 16, msdAmong = t.ssd[1] / t.df[0], n = (N - (25 + 49 + 16) / N) / 2;
    const double sizes[3] = {5, 7, 4};
    for (int p = 0; p < 3; ++p) {
        std::vector<GeneCopy> own;
        for (const GeneCopy& c : copies_of(oneGroupHaploid))
            if (c.population == p) own.push_back(c);
        // Adding up the differences over pairs i < j and dividing by the number of copies gives
        // the sum of squares of a sample, without needing a mean haplotype. Counting pairs twice
        // would double it.
        double pairs = 0;
        for (std::size_t i = 0; i < own.size(); ++i)
            for (std::size_t j = i + 1; j < own.size(); ++j) pairs += differences(own[i].haplotype, own[j].haplotype);
        // The population's own sum of squares is scaled by N / ((N - P) n_p), for the first
        // population 16 / (13 x 5), before it is taken from the mean square among populations.
        const double expected = (msdAmong - (pairs / sizes[p]) * N / (t.df[1] * sizes[p])) / (n * t.varTotal);
        expect_relative(haploid.record.pop_fst_values[p], expected, "population FST");
    }

    // FIS of a population: (c / (c + w)), w its within-individual sum per
    // individual, c half the excess of its among-individual mean square.
    AmovaInput diploidIn(6, differences);
    fill(diploidIn, oneGroupDiploid);
    diploidIn.run.PopSpecificFIS = 1;
    diploidIn.run_amova(0);
    ASSERT_EQ(diploidIn.record.pop_fis_values.count(), 3);
    for (int p = 0; p < 3; ++p) {
        const std::vector<int>& s = oneGroupDiploid.samples[static_cast<std::size_t>(p)];
        const double m = s.size() / 2.0;
        double pairs = 0, within = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            for (std::size_t j = i + 1; j < s.size(); ++j) pairs += differences(s[i], s[j]);
        // Neighbouring entries are the two gene copies of one individual, hence the step of 2.
        // Half their difference is the sum of squares within that individual, by the same rule of
        // pairs divided by copies.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) within += differences(s[i], s[i + 1]) / 2;
        // The mean square among individuals contains w + 2c, since an individual carries two
        // copies; subtracting w and halving leaves c. The division by m - 1 needs at least two
        // individuals, and the samples here have 3, 4 and 2.
        const double w = within / m, c = ((pairs / s.size() - within) / (m - 1) - w) / 2;
        expect_relative(diploidIn.record.pop_fis_values[p], c / (c + w), "population FIS");
    }
    // A second run on the same record appends its values behind.
    diploidIn.run_amova(0);
    // Three populations in two runs make six values, and index 4 is population 1 of the second
    // run. A record that is used again therefore keeps its old values in front.
    EXPECT_EQ(diploidIn.record.pop_fis_values.count(), 6);
    EXPECT_EQ(diploidIn.record.pop_fis_values[4], diploidIn.record.pop_fis_values[1]);
}

}  // namespace
