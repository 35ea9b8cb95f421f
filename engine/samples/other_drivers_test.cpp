// The drivers of RFLP, microsatellite, standard and frequency samples:
// their differences from the DNA driver, section by section.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "samples/driver_run_for_tests.h"
#include "samples/popul_microsat.h"
#include "samples/popul_rflp.h"
#include "samples/popul_standard.h"
#include "samples/samples_for_tests.h"
#include "support/batch_files.h"
#include "support/console_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::Entry;
using for_tests::reseed;
using for_tests::SampleData;
using test_support::BatchFiles;

// A haploid sample of the data type and the settings of its run, without
// simulations, random configurations or bootstraps.
template <class Sample>
struct DriverRun {
    // The run settings live here and the sample in the next member; fill() joins the two, and
    // run() hands data.run to the sample's driver.
    SampleData data;
    Sample sample;
    std::string console;

    // The profile and name are set before fill(), so the data type and the missing-data sign are
    // in place when the entries go in. The separator has to match the entries: '\0' for RFLP
    // strings with one character per site, a blank for entries written as " 10 20".
    DriverRun(const std::vector<Entry>& entries, int dataType, char separator) {
        sample.profile.DataType = dataType;
        sample.profile.GenotypicData = 0;
        sample.profile.MissingData = '?';
        sample.name = "pop";
        data.fill(sample, entries, separator);
        settings& s = data.run;
        s.dataType = dataType;
        // With the simulation, randomisation and bootstrap counts at zero, a run computes the
        // observed statistics only; Fu's p-value, for instance, stays at -1. A test that needs a
        // null distribution raises the count itself before run().
        s.NumSimulFuTest = 0;
        s.NumIterationsNeutralityTests = 0;
        s.NumBootExpDem = 0;
        // This is static in PopGenetics and outlives any one sample, so it is flushed for each new
        // DriverRun to keep the sites of an earlier sample out.
        PopGenetics::globalSubstPolymSites.Flush();
    }
    // May be called repeatedly on one object: the sample keeps its fields and matrix between
    // calls, which several tests rely on, while console holds only the text of the latest call.
    // The task bits are combined with |.
    void run(long tasks) {
        data.run.TaskNumber = tasks;
        // The message texts are static and survive a run. Both are emptied before the capture
        // starts, so each run begins from the same message state and the exact console comparisons
        // don't depend on the run before.
        settings::message = "";
        settings::old_message.clear();
        test_support::ConsoleCapture capture;
        sample.test_methods(data.run);
        console = capture.text();
    }
    // Searches for the text plus a newline anywhere in the output, so the tail of a longer line
    // matches too. Tests that must exclude other output compare console as a whole.
    bool printed(const std::string& line) const { return console.find(line + "\n") != std::string::npos; }
};

// Six gene copies, 15 pairs. The first and second haplotypes differ at the third site, the first
// and third only by the deletion, the second and third by both.
const std::vector<Entry> rflpEntries = {{3, "0101"}, {1, "0111"}, {2, "-101"}};
// Four gene copies, 6 pairs. The haplotypes differ at 1 locus (first and second) or at 2 loci (the
// third against either other).
const std::vector<Entry> microsatEntries = {{2, " 10 20"}, {1, " 12 20"}, {1, " 13 22"}};
// Six gene copies, 15 pairs. The second haplotype differs from the others at both loci, the first
// and third at one.
const std::vector<Entry> standardEntries = {{3, " A X"}, {1, " B Y"}, {2, " C X"}};

TEST(RflpDriver, MolecularDiversityTakesTheWholePartOfTheDeletionWeight) {
    struct Case {
        double setting, weight;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The weight is cut towards zero and then wrapped modulo 2^32: 1.7 gives 1, -0.5 gives 0, -1
    // gives 4294967295 and 4294967298 gives 2. NaN gives 0. A change of the conversion must keep
    // these results, since the weight decides whether deletions count at all.
    for (const Case c : {Case{1.0, 1.0}, Case{1.7, 1.0}, Case{0.5, 0.0}, Case{-0.5, 0.0}, Case{-1.0, 4294967295.0},
                         Case{nan, 0.0}, Case{-4294967297.0, 4294967295.0}, Case{4294967298.0, 2.0}}) {
        DriverRun<PopulRFLP> r(rflpEntries, RFLP, '\0');
        r.data.run.DeletionWeight = c.setting;
        r.data.run.ComputeTheta = 2;
        r.run(task::molecularDiversity);
        // Pairs times differences, with deletions: 3*1 + 6*1 + 2*2 = 13; without them: 3*1 + 6*0 +
        // 2*1 = 5. The size of a positive weight does not enter the mean: 1, 2 and 4294967295 all
        // give 13/15.
        EXPECT_EQ(r.sample.deletionWeight, c.weight) << c.setting;
        // Deletions count under a positive weight: 13 differences over the
        // 15 pairs, else 5.
        EXPECT_DOUBLE_EQ(r.sample.meanPairwiseDiff, c.weight > 0 ? 13.0 / 15 : 5.0 / 15) << c.setting;
        // theta(S) of the substitution sites; no progress line.
        EXPECT_DOUBLE_EQ(r.sample.thetaS, 1.0 / (1 + 1 / 2.0 + 1 / 3.0 + 1 / 4.0 + 1 / 5.0));
        // The whole output is compared, so any progress line added to this section would fail
        // here.
        EXPECT_EQ(r.console, "");
    }
}

TEST(RflpDriver, DistanceSettingsOfTheMatrixSections) {
    DriverRun<PopulRFLP> r(rflpEntries, RFLP, '\0');
    settings& s = r.data.run;
    s.DeletionWeight = 0.0;
    s.DistanceMethodAMOVA = 1;
    // The scan of a fresh sample under the weight 1 it is made with.
    r.run(task::standardDiversity | task::distanceMatrix);
    // Two loci are polymorphic because the deletion at the first site counts under weight 1,
    // although the settings already ask for weight 0. The matrix section that follows puts the
    // weight of the settings into the sample, as the check of deletionWeight shows.
    EXPECT_EQ(r.sample.numPolymorphicLoci, 2);
    EXPECT_EQ(r.sample.distanceMethod, 1);
    EXPECT_EQ(r.sample.deletionWeight, 0.0);
    // Proportions of the four usable sites scaled to numbers of sites.
    EXPECT_DOUBLE_EQ((*r.sample.distanceMatrix)(2, 1), 1.0);
    EXPECT_TRUE(r.printed("Computing standard diversity indices ..."));

    // The frequency list from the matrix: pairwise differences, weight 1.
    s.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    r.run(task::ewensWatterson | task::chakraborty);
    // The list overrides the settings, which still hold method 1 and weight 0. The distance of the
    // third haplotype to the first is the deletion alone, so it is 1 here and would be 0 under the
    // weight of the settings.
    EXPECT_EQ(r.sample.distanceMethod, 0);
    EXPECT_EQ(r.sample.deletionWeight, 1.0);
    EXPECT_DOUBLE_EQ((*r.sample.distanceMatrix)(2, 0), 1.0);
    EXPECT_TRUE(r.printed("Testing neutrality: Chakraborty's test ..."));

    s.DeletionWeight = 0.5;
    s.MismatchDistanceMethod = 1;
    r.run(task::mismatch);
    // The mismatch section keeps the fraction, unlike molecular diversity, which would cut 0.5 to
    // 0.
    EXPECT_EQ(r.sample.deletionWeight, 0.5);
    ASSERT_EQ(r.sample.mmObserved.size(), 5u);
    // The deletion counts as a whole difference even at weight 0.5: 3 pairs differ by the third
    // site and 6 by the deletion, 9 in class 1. If it were left out, the class would hold 3 + 2 =
    // 5 pairs.
    EXPECT_EQ(r.sample.mmObserved[1], 9);
}

TEST(RflpDriver, NeutralityTestsAsForTheSameDnaData) {
    // Two-state data written as DNA: the same D and Fs.
    DriverRun<PopulRFLP> r({{3, "0101"}, {1, "0111"}, {2, "1100"}}, RFLP, '\0');
    // The same haplotypes with 0 written as A and 1 as C, in the same numbers of copies. There are
    // no deletions, so the weight of 1 set for both runs cannot cause a difference.
    for_tests::DnaDriverRun d({{3, "ACAC"}, {1, "ACCC"}, {2, "CCAA"}});
    for (settings* s : {&r.data.run, &d.data.run}) s->DeletionWeight = 1.0;
    r.run(task::tajima | task::fu);
    d.run(task::tajima | task::fu);
    EXPECT_DOUBLE_EQ(r.sample.tajimaD, d.sample->tajimaD);
    // Guards the comparison above: two drivers that both left the field at zero would agree
    // without having computed anything.
    EXPECT_NE(r.sample.tajimaD, 0.0);
    EXPECT_DOUBLE_EQ(r.sample.fuFs, d.sample->fuFs);
    EXPECT_NE(r.sample.fuFs, 0.0);
    EXPECT_EQ(r.sample.fuFsPValue, -1.0);
    EXPECT_TRUE(r.printed("Testing neutrality: Fu's Fs test ..."));

    // Without Fu's test its fields say it did not run.
    r.sample.fuFs = 3;
    r.run(task::tajima);
    // The value 3 put in before the run has to be overwritten, so the RFLP driver resets Fu's
    // fields even when only Tajima's test is asked for. The microsatellite driver leaves them
    // alone.
    EXPECT_EQ(r.sample.fuFs, 0.0);
    EXPECT_EQ(r.sample.fuFsPValue, -1.0);
}

TEST(RflpDriver, NullDistributionsOfTwoStateSamples) {
    DriverRun<PopulRFLP> r({{3, "0101"}, {1, "0111"}, {2, "1100"}}, RFLP, '\0');
    // A count above zero turns on the simulations behind the p-value of Tajima's D. The reseeding
    // that follows fixes the random stream, so the result is repeatable.
    r.data.run.NumSimulFuTest = 100;
    reseed(-31);
    r.run(task::tajima);
    EXPECT_GE(r.sample.tajimaDPValue, 0.0);
    EXPECT_LE(r.sample.tajimaDPValue, 1.0);

    // The statistics taken from the tips are those of the simulated sample
    // read and analysed.
    PopulRFLP& sample = r.sample;
    // Room for the six gene copies of the sample (3 + 1 + 2), needed before simulate_sample() is
    // called directly.
    sample.tree.allocate_tree(6);
    int compared = 0;
    for (int k = 0; k < 40; ++k) {
        sample.simulate_sample(2.0, 8, TWO_STATE_MUTATION, 0.0, 1.0, 1.0, 0.33);
        // Two routes to the same statistics for one simulated tree: straight from the tips, and by
        // analysing the simulated sample with the run settings. They must agree, or a null
        // distribution would depend on the route taken.
        const PopGenetics::SimulatedStatistics direct = sample.tip_statistics(1.0, 1.0);
        const PopGenetics::SimulatedStatistics read = sample.analyse_simulated_sample(r.data.run);
        EXPECT_EQ(direct.segregatingSites, read.segregatingSites) << k;
        EXPECT_DOUBLE_EQ(direct.meanPairwiseDiff, read.meanPairwiseDiff) << k;
        EXPECT_EQ(direct.numHaplotypes, read.numHaplotypes) << k;
        // Counts the replicates with at least one segregating site. Samples without variation
        // agree trivially, so more than 20 of the 40 have to show some.
        compared += direct.segregatingSites > 0;
    }
    EXPECT_GT(compared, 20);
    // TNode::hits is static and shared by all trees, so it is emptied to leave nothing of these
    // simulations to later tests.
    TNode::hits.Flush();
}

TEST(RflpDriver, ProgressTextOfHaplotypeFrequencies) {
    DriverRun<PopulRFLP> r(rflpEntries, RFLP, '\0');
    r.run(task::haplotypeFrequencies);
    // The newline in the argument and the one printed() adds require an empty line after the text.
    // The two blanks after "Computing" are part of it.
    EXPECT_TRUE(r.printed("Computing  haplotype frequencies ...\n")) << r.console;
}

TEST(MicrosatelliteDriver, TajimaAndFuSectionsComputeNothing) {
    DriverRun<PopulMicrosat> m(microsatEntries, MICROSAT, ' ');
    // Values that no reset would leave behind. If the driver cleared Fu's fields, as the RFLP
    // driver does, the checks in the loop would fail.
    m.sample.fuFs = 3;
    m.sample.fuFsPValue = 0.5;
    for (long tasks : {task::tajima, task::fu, task::tajima | task::fu}) {
        m.run(tasks);
        EXPECT_EQ(m.console, "");
        EXPECT_EQ(m.sample.fuFs, 3);
        EXPECT_EQ(m.sample.fuFsPValue, 0.5);
        EXPECT_EQ(m.sample.tajimaD, 0.0);
        EXPECT_EQ(m.sample.distanceMatrix, nullptr);
    }
    // Fu's section, doing nothing, and then Ewens-Watterson.
    m.run(task::fu | task::ewensWatterson);
    // Fu's section must pass control on, not end the driver: the section after it still runs, and
    // its line is the only output.
    EXPECT_EQ(m.console, "Testing neutrality: Ewens-Watterson tests ...\n");
    EXPECT_EQ(m.sample.fuFs, 3);
}

TEST(MicrosatelliteDriver, OnlyThetaHomAndItsRow) {
    BatchFiles files({"_THETA_", "_MOLECULAR_DIVERSITY_"});
    DriverRun<PopulMicrosat> m(microsatEntries, MICROSAT, ' ');
    m.data.run.ComputeTheta = 15;
    m.run(task::molecularDiversity);
    // All four thetas are asked for with 15, but only theta(Hom) is computed; the other three keep
    // -1, the value of an estimate not made.
    EXPECT_GT(m.sample.thetaH, 0.0);
    EXPECT_EQ(m.sample.thetaS, -1.0);
    EXPECT_EQ(m.sample.thetaK, -1.0);
    EXPECT_EQ(m.sample.thetaPi, -1.0);
    const double thetaH = m.sample.thetaH;
    // Every gene copy different: no estimate, the row all the same.
    DriverRun<PopulMicrosat> distinct({{1, " 10"}, {1, " 12"}}, MICROSAT, ' ');
    distinct.data.run.ComputeTheta = 15;
    distinct.sample.thetaH = 0.75;
    distinct.run(task::molecularDiversity);
    // The 0.75 set before the run survives because no estimate is made, and the second row below
    // carries it: the row shows what the field holds, whether or not this run computed it.
    EXPECT_EQ(distinct.sample.thetaH, 0.75);
    // Two parts of molecular diversity without prefix.
    const std::vector<std::string> rows = files.rows("theta.sum");
    ASSERT_EQ(rows.size(), 2u);
    std::ostringstream value;
    // The row is written with six significant digits, so the expected text is formatted in the
    // same way from the computed value.
    value << std::setprecision(6) << thetaH;
    std::string prefix = "\"";
    prefix += settings::input_file.c_str();
    prefix += "\"\t\"pop\"\t";
    EXPECT_EQ(rows[0], prefix + value.str() + "\t(Hom)\t");
    EXPECT_EQ(rows[1], prefix + "0.75\t(Hom)\t");
}

TEST(MicrosatelliteDriver, MismatchClassesOfTheChosenDistanceWithoutFitsOrRows) {
    BatchFiles files({"_MISMATCH_"});
    DriverRun<PopulMicrosat> m({{1, " 10"}, {1, " 13"}}, MICROSAT, ' ');
    m.data.run.MismatchDemogExp = true;
    m.data.run.MismatchDistanceMethod = 1;
    m.run(task::mismatch);
    // 10 and 13 are 9 apart in squared sizes.
    ASSERT_EQ(m.sample.mmObserved.size(), 19u);
    // In both runs the number of classes is twice the greatest distance plus one: 2*9 + 1 = 19 for
    // squared sizes, and 2*1 + 1 = 3 when differing loci are counted. The single pair falls into
    // class 9 or class 1.
    EXPECT_EQ(m.sample.mmObserved[9], 1);
    // MismatchDemogExp is on, yet tau stays at zero: the microsatellite section fits no expansion
    // model, and mismatch.sum stays empty.
    EXPECT_EQ(m.sample.demTau, 0.0);
    EXPECT_TRUE(m.printed("Computing mismatch distribution ..."));
    m.data.run.MismatchDistanceMethod = 0;
    m.run(task::mismatch);
    ASSERT_EQ(m.sample.mmObserved.size(), 3u);
    EXPECT_EQ(m.sample.mmObserved[1], 1);
    EXPECT_EQ(files.written("mismatch.sum"), "");
}

TEST(MicrosatelliteDriver, MolecularDiversityOnDifferingLociThenTheAmovaMatrix) {
    DriverRun<PopulMicrosat> m(microsatEntries, MICROSAT, ' ');
    m.data.run.DistanceMethodAMOVA = 1;
    m.run(task::molecularDiversity | task::distanceMatrix);
    // Differing loci over the 6 pairs: 2*1 + 2*2 + 1*2 = 8. The matrix section then rebuilds the
    // distances as squared size differences: (13 - 10)^2 + (22 - 20)^2 = 13 between the third and
    // first haplotypes.
    EXPECT_DOUBLE_EQ(m.sample.meanPairwiseDiff, 8.0 / 6);
    EXPECT_EQ(m.sample.distanceMethod, 1);
    EXPECT_EQ((*m.sample.distanceMatrix)(2, 0), 9.0 + 4.0);
}

TEST(MicrosatelliteDriver, OneHaplotypeSkipsTheEwensWattersonTest) {
    DriverRun<PopulMicrosat> m({{5, " 10"}}, MICROSAT, ' ');
    // The table and its size are static, so both are emptied first; otherwise a table left by an
    // earlier test could satisfy the last check.
    PopGenetics::BMat.re_allocate_matrix(0, 0);
    PopGenetics::_B_num_exist = 0;
    m.run(task::ewensWatterson);
    EXPECT_EQ(m.sample.ewObservedF, -1.0);
    EXPECT_TRUE(PopGenetics::B_num(3, 2) > 0.0);  // the table was built all the same
}

TEST(AllDrivers, UnphasedGenotypesRunNoNeutralityOrMismatchSection) {
    // Takes the base class, so one check serves the three drivers. Unknown phase is set in the run
    // settings and in the sample's profile. The returned fuFs starts at 2 and is where the drivers
    // differ: RFLP resets it to 0, the other two leave it.
    auto check = [](PopGenetics& sample, SampleData& data) {
        data.run.TaskNumber = task::mismatch | task::ewensWatterson | task::chakraborty | task::tajima | task::fu;
        data.run.genotypicData = 1;
        data.run.gameticPhase = 0;
        sample.profile.GameticPhase = 0;
        sample.fuFs = 2;
        test_support::ConsoleCapture console;
        settings::old_message.clear();
        sample.test_methods(data.run);
        EXPECT_EQ(console.text(), "");
        EXPECT_EQ(sample.ewObservedF, -1.0);
        EXPECT_EQ(sample.mmObserved.size(), 0u);
        return sample.fuFs;
    };
    SampleData data;
    PopulRFLP rflp;
    data.genotypes(rflp, {{2, "01", "11"}, {1, "00", "01"}});
    PopulMicrosat microsat;
    data.genotypes(microsat, {{2, "12", "13"}});
    PopulStandard standard;
    data.genotypes(standard, {{2, "AB", "AC"}});
    EXPECT_EQ(check(rflp, data), 0.0);
    EXPECT_EQ(check(microsat, data), 2.0);
    EXPECT_EQ(check(standard, data), 2.0);
}

TEST(AllDrivers, HardyWeinbergSectionOfGenotypicSamples) {
    auto check = [](PopGenetics& sample, SampleData& data) {
        sample.profile.GameticPhase = 0;
        settings& s = data.run;
        s.TaskNumber = task::hardyWeinberg;
        s.MakeHWExactTest = 1;
        s.MarkovChainStepsHW = 10000;
        s.MarkovChainDememorisationStepsHW = 100;
        // The result goes into the settings, not the sample. Starting from 1 makes a section that
        // computes nothing fail the check below 0.02, and stops the value of the previous sample
        // from passing for this one.
        s.hwPValue = 1.0;
        test_support::ConsoleCapture console;
        settings::old_message.clear();
        sample.test_methods(s);
        EXPECT_NE(console.text().find("Testing Hardy-Weinberg equilibrium ..."), std::string::npos);
        return s.hwPValue;
    };
    // Homozygotes only: far from equilibrium.
    const std::vector<SampleData::Individual> individuals = {{6, "0", "0"}, {4, "1", "1"}};
    SampleData data;
    PopulRFLP rflp;
    PopulMicrosat microsat;
    PopulStandard standard;
    PopulDNA dna;
    reseed(-4);
    // The four samples draw from one random stream in this order, so reordering the list changes
    // the chain each of them gets.
    for (PopGenetics* sample : std::vector<PopGenetics*>{&rflp, &microsat, &standard, &dna}) {
        data.genotypes(*sample, individuals);
        EXPECT_LT(check(*sample, data), 0.02);
    }
}

TEST(StandardDriver, FrequencyDataLeaveOutTheDistanceSections) {
    BatchFiles files({"_MOLECULAR_DIVERSITY_", "_GENE_DIVERSITY_"});
    // Only the counts 3, 1 and 2 matter; the haplotypes carry no alleles. That is why no matrix
    // may be built, even with the inference of haplotypes from distances switched on.
    DriverRun<PopulStandard> f({{3, ""}, {1, ""}, {2, ""}}, FREQUENCY, ' ');
    f.data.run.ComputeTheta = 1;
    f.data.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    f.run(task::standardDiversity | task::molecularDiversity | task::mismatch);
    EXPECT_EQ(f.sample.distanceMatrix, nullptr);
    EXPECT_GT(f.sample.thetaH, 0.0);
    EXPECT_EQ(f.console, "Computing standard diversity indices ...\n");
    const std::vector<std::string> mol = files.rows("mold_div.sum");
    ASSERT_EQ(mol.size(), 1u);
    EXPECT_EQ(mol[0], "none\tnone\tnone\t0.05\tnone\tnone\tnone\tnone\t0\tnone\t0\tnone\tnone");
    // No column of the original haplotypes for frequency data.
    const std::vector<std::string> gen = files.rows("gen_div.sum");
    ASSERT_EQ(gen.size(), 1u);
    // The text before the sample name is cut off, as it depends on the input file. Gene diversity
    // is 6/5 * (1 - (9 + 1 + 4)/36) = 0.733333 for 6 copies and 3 haplotypes.
    EXPECT_EQ(gen[0].substr(gen[0].find("\"pop\"")), "\"pop\"\t6\t3\t0\t0\t0\t0.733333");
}

TEST(StandardDriver, ThetaHomAndThetaK) {
    DriverRun<PopulStandard> s(standardEntries, STANDARD, ' ');
    s.data.run.ComputeTheta = 15;
    s.run(task::molecularDiversity);
    EXPECT_GT(s.sample.thetaH, 0.0);
    EXPECT_GT(s.sample.thetaK, 0.0);
    EXPECT_EQ(s.sample.thetaS, -1.0);
    EXPECT_EQ(s.sample.thetaPi, -1.0);
    // pi in the sample's own member; the base pi untouched.
    EXPECT_DOUBLE_EQ(s.sample.meanPairwiseAlleleDiff, 16.0 / 15);
    EXPECT_EQ(s.sample.meanPairwiseDiff, 0.0);

    // Genotypic data of unknown phase in the run: theta(Hom) only.
    DriverRun<PopulStandard> g(standardEntries, STANDARD, ' ');
    // The value 5 asks for theta(Hom) and theta(K). With unknown phase theta(K) is left out and
    // keeps -1.
    g.data.run.ComputeTheta = 5;
    g.data.run.genotypicData = 1;
    g.data.run.gameticPhase = 0;
    g.run(task::molecularDiversity);
    EXPECT_GT(g.sample.thetaH, 0.0);
    EXPECT_EQ(g.sample.thetaK, -1.0);

    // Every gene copy different: neither.
    DriverRun<PopulStandard> d({{1, " A"}, {1, " B"}}, STANDARD, ' ');
    d.data.run.ComputeTheta = 5;
    d.run(task::molecularDiversity);
    EXPECT_EQ(d.sample.thetaH, -1.0);
    EXPECT_EQ(d.sample.thetaK, -1.0);
}

TEST(StandardDriver, RecessiveDataAndTheStopChecks) {
    DriverRun<PopulStandard> s(standardEntries, STANDARD, ' ');
    s.data.run.RecessiveAllelesEM = 1;
    s.run(task::standardDiversity | task::molecularDiversity);
    EXPECT_EQ(s.console, "Computing standard diversity indices ...\n");
    // With recessive alleles the section prints its progress line but computes nothing: the gene
    // diversity keeps -1 and the loci are not even scanned. Molecular diversity, asked for as
    // well, prints nothing.
    EXPECT_EQ(s.sample.geneDiversity, -1.0);
    EXPECT_TRUE(s.sample.usableLocus.empty());
    // Switched off again because the same object is used for the stop checks that follow.
    s.data.run.RecessiveAllelesEM = 0;

    // The Ewens-Watterson section makes no stop check here: it builds the
    // matrix of its frequency list (the test itself stops); the
    // microsatellite section returns first.
    s.data.run.stopRequested = 1;
    s.data.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    s.run(task::ewensWatterson | task::chakraborty);
    EXPECT_NE(s.sample.distanceMatrix, nullptr);
    EXPECT_EQ(s.sample.chakrabortyPValue, -1.0);
    // Both lines appear, so the standard driver goes on to Chakraborty's section despite the stop
    // request. The microsatellite driver below prints only the first line and builds no matrix.
    EXPECT_EQ(s.console, "Testing neutrality: Ewens-Watterson tests ...\nTesting neutrality: Chakraborty's test ...\n");
    DriverRun<PopulMicrosat> m(microsatEntries, MICROSAT, ' ');
    m.data.run.stopRequested = 1;
    m.data.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    m.run(task::ewensWatterson | task::chakraborty);
    EXPECT_EQ(m.sample.distanceMatrix, nullptr);
    EXPECT_EQ(m.console, "Testing neutrality: Ewens-Watterson tests ...\n");
}

TEST(StandardDriver, ProgressTextsOfHaplotypeFrequencies) {
    DriverRun<PopulStandard> s(standardEntries, STANDARD, ' ');
    s.run(task::haplotypeFrequencies);
    // The texts are compared exactly, including the blank before the newline. The standard driver
    // says "ML" and the microsatellite driver does not.
    EXPECT_EQ(s.console, "Computing ML haplotype frequencies ... \n");
    DriverRun<PopulMicrosat> m(microsatEntries, MICROSAT, ' ');
    m.run(task::haplotypeFrequencies);
    EXPECT_EQ(m.console, "Computing haplotype frequencies ... \n");
}

}  // namespace
