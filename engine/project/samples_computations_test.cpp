/*
 * Checks the allele frequency files, the private substitution counts and the phase files of
 * Samples. Each fixture fills samples and settings by hand, and where needed the global tables of
 * PopGenetics; a test then calls the method and compares file texts or counts. Fixtures that write
 * files enter a scratch directory first, because the paths used are relative. Those that fill
 * global tables empty them again in TearDown, since static data would otherwise reach the next
 * test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "project/allele_db.h"
#include "project/samples.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"
#include "samples/popul_dna.h"
#include "samples/popul_standard.h"
#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;
using test_support::ScratchDir;

// Two samples, "lake" and "river", and one locus of alleles T, A and G in
// the global database (in that order of entry) and in the run's own, whose
// alleles carry the per-sample frequencies.
class AlleleFrequencyFiles : public ::testing::Test {
protected:
    ScratchDir dir;
    Samples samples;
    TAlleleDB own;
    settings run;

    void SetUp() override {
        dir.enter();
        // The method under test does not create this folder, and a file that fails to open there
        // would lose its lines without any error.
        std::filesystem::create_directory("project");
        // The collection takes ownership and deletes the samples in its destructor.
        for (const char* name : {"lake", "river"}) samples.pops.Add(new PopulStandard(Population(my_string(name))));
        PopGenetics::globalAllelicDB.destroy();
        // Entered as T, A, G, a, which differs from the byte order A, G, T, a, so the expected
        // files show that the sorting took place.
        for (const char* a : {"T", "A", "G", "a"}) PopGenetics::globalAllelicDB.InsertAllPos(0, my_string(a), 1.0);
        PopGenetics::globalAllelicDB.InsertAllPos(1, my_string("120"), 1.0);
        own.InsertAllPos(0, my_string("T"), 1.0);
        own.InsertAllPos(0, my_string("A"), 1.0);
        own.InsertAllPos(0, my_string("G"), 1.0);
        own.create_pop_freq_vector(2);
        set(0, "T", {0.25, 1.0});
        set(0, "A", {1.0 / 3.0, 0.00001});
        set(0, "G", {0.0, 0.5});
        run.alleleDatabase = &own;
        run.projectDirectory = "project/";
        run.appendResults = 0;
    }
    void TearDown() override { PopGenetics::globalAllelicDB.destroy(); }
    // Replaces the whole vector, one frequency per sample in data order. The name must already be
    // in `own`, as the result of the lookup is not checked.
    void set(int locus, const char* name, std::vector<double> f) {
        own[locus]->find_allele_by_name(my_string(name))->pop_freqs = f;
    }
};

TEST_F(AlleleFrequencyFiles, LayoutsOrderAndNumbers) {
    samples.computeAndOutputAlleFreqPerPop(run);
    EXPECT_EQ(dir.read("PopNames.txt"), "Pop_1\tlake\nPop_2\triver\n");
    // byte order: capitals before small letters; an allele the run's own
    // database lacks, or a locus it lacks, has frequency 0
    EXPECT_EQ(dir.read("AllFreqLocus_1.txt"),
              "      Allele       Pop_1       Pop_2\n"
              "           A     0.33333     0.00001\n"
              "           G     0.00000     0.50000\n"
              "           T     0.25000     1.00000\n"
              "           a     0.00000     0.00000\n");
    // File numbers start at 1, so this is the locus at index 1, which `own` does not have.
    EXPECT_EQ(dir.read("AllFreqLocus_2.txt"),
              "      Allele       Pop_1       Pop_2\n"
              "         120     0.00000     0.00000\n");
    // The same frequencies in general notation: 1.0 / 3.0 keeps five digits, 1.0 prints as 1 and
    // 0.00001 as 1e-05. A tab follows each number, the last one included.
    EXPECT_EQ(dir.read("project/AllAlleleFreqs.txt"),
              "Locus_1\tA\t0.33333\t1e-05\t\n"
              "Locus_1\tG\t0\t0.5\t\n"
              "Locus_1\tT\t0.25\t1\t\n"
              "Locus_1\ta\t0\t0\t\n"
              "Locus_2\t120\t0\t0\t\n");
    EXPECT_FALSE(dir.exists("AllAlleleFreqs.txt"));
}

TEST_F(AlleleFrequencyFiles, AppendedOrRewritten) {
    samples.computeAndOutputAlleFreqPerPop(run);
    // With appendResults at 0 the second call replaces the first one's tables, so one copy is
    // left.
    samples.computeAndOutputAlleFreqPerPop(run);
    EXPECT_EQ(dir.read("AllFreqLocus_2.txt"), "      Allele       Pop_1       Pop_2\n         120     0.00000     0.00000\n");
    run.appendResults = 1;
    samples.computeAndOutputAlleFreqPerPop(run);
    const std::string twice = "      Allele       Pop_1       Pop_2\n         120     0.00000     0.00000\n";
    // An appended table brings its heading line again. The file holds the second and third calls'
    // tables, two copies after three calls.
    EXPECT_EQ(dir.read("AllFreqLocus_2.txt"), twice + twice);
    // Only the length is compared here: twice that of the five lines written by one call.
    EXPECT_EQ(dir.read("project/AllAlleleFreqs.txt").size(), 2 * std::string("Locus_1\tA\t0.33333\t1e-05\t\n"
                                                                             "Locus_1\tG\t0\t0.5\t\n"
                                                                             "Locus_1\tT\t0.25\t1\t\n"
                                                                             "Locus_1\ta\t0\t0\t\n"
                                                                             "Locus_2\t120\t0\t0\t\n")
                                                                     .size());
    EXPECT_EQ(dir.read("PopNames.txt"), "Pop_1\tlake\nPop_2\triver\n");  // always rewritten
}

// DNA samples whose per-site substitution marks are given; the global site
// flags mark the sites 0 .. 4 variable.
class PrivateSites : public ::testing::Test {
protected:
    Samples samples;
    settings run;

    // The transition weight keeps its default, which has to be other than 0 for the counting test
    // to get past the early return.
    void SetUp() override {
        run.dataType = DNA;
        PopGenetics::globalSubstPolymSites.Flush();
        for (bool variable : {true, true, true, true, false}) PopGenetics::globalSubstPolymSites.Add(variable);
        // The first list marks transitions by site, the second transversions; a nonzero mark in
        // either makes the sample vary there. Site 0 is marked in this sample alone, site 2 in
        // this one and the next.
        add({1, 0, 1, 0, 1}, {0, 0, 0, 0, 0});
        add({0, 0, 1, 0, 1}, {0, 1, 0, 0, 0});  // site 1 by a transversion only
        add({0, 0, 0, 0, 1}, {0, 0, 0, 0, 0});
    }
    void TearDown() override { PopGenetics::globalSubstPolymSites.Flush(); }
    void add(std::vector<int> transitions, std::vector<int> transversions) {
        auto* sample = new PopulDNA();
        sample->siteHasTransition = transitions;
        sample->siteTransversionState = transversions;
        // A start value that counting cannot give with five sites: 9 afterwards means untouched, 0
        // means cleared and nothing found.
        sample->numPrivateSubstSites = 9;
        samples.pops.Add(sample);
    }
    std::vector<int> counts() const {
        std::vector<int> out;
        // The cast holds because add() puts nothing but PopulDNA objects into the collection.
        for (long i = 0; i < samples.count(); ++i) out.push_back(static_cast<PopulDNA*>(samples[i])->numPrivateSubstSites);
        return out;
    }
};

TEST_F(PrivateSites, SitesOfOneSampleOnly) {
    samples.computeNumPrivateSubstSitesPerPop(run);
    // site 0 private to the first, site 1 to the second; sites 2 and 4 shared
    // or not flagged, site 3 variable nowhere
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 0}));
}

TEST_F(PrivateSites, OtherDataOrNoTransitionWeightChangeNothing) {
    // The samples are still PopulDNA objects, so it is the run's data type alone that stops the
    // method.
    run.dataType = RFLP;
    samples.computeNumPrivateSubstSitesPerPop(run);
    EXPECT_EQ(counts(), (std::vector<int>{9, 9, 9}));
    run.dataType = DNA;
    // Zero in the first sample is enough to stop the count for all three, although the others keep
    // their weight.
    static_cast<PopulDNA*>(samples[0])->transitionWeight = 0.0;
    samples.computeNumPrivateSubstSitesPerPop(run);
    EXPECT_EQ(counts(), (std::vector<int>{9, 9, 9}));
}

// NbSamples comes from the size of the collection and DataType from the run, so both follow what
// PhaseFiles sets up.
const char* const modalOpening =
    "\n[Profile]\n\tTitle=\"Modal phase estimated with the Kerran algorithm\"\n\tNbSamples=2\n\tGenotypicData=1\n"
    "\tGameticPhase=1\n\tRecessiveData=0\n\tDataType=MICROSAT\n\tLocusSeparator=TAB\n\tMissingData='?'\n\n"
    "[Data]\n\t[[Samples]]\n\n";
// SampleSize is each sample's numHaplotypes: 3 as set for "A", 0 for "B", where it is left alone.
// The structure section follows once, after the last sample's closing.
const char* const blocks =
    "\t\tSampleName=\"A\"\n\t\tSampleSize=3\n\t\tSampleData= {\n\n\t\t}\n"
    "\t\tSampleName=\"B\"\n\t\tSampleSize=0\n\t\tSampleData= {\n\n\t\t}\n"
    "[[Structure]]\nStructureName=\"Simulated data\"\nNbGroups=1\nGroup={\n    \"A\"\n    \"B\"\n\t}\n";

class PhaseFiles : public ::testing::Test {
protected:
    ScratchDir dir;
    Samples samples;
    settings run;

    void SetUp() override {
        dir.enter();
        auto* a = new PopulStandard(Population(my_string("A")));
        a->numHaplotypes = 3;
        samples.pops.Add(a);
        samples.pops.Add(new PopulStandard(Population(my_string("B"))));
        run.dataType = MICROSAT;
        // Turns the phase files on. The result name stays unset, so their folder lies directly in
        // the scratch directory.
        run.GibbsOutputGamPhase = 1;
    }
};

TEST_F(PhaseFiles, OneFilePerRetainedSampleAndTheModalPhases) {
    run.GibbsNumSamples = 2;
    samples.compute_stuff(run);
    // The list names the files relative to its own folder, while the stored paths checked below
    // include "PhaseDistribution/".
    EXPECT_EQ(dir.read("PhaseDistribution/Kerran_PhaseDistribution.omb"),
              "Kerran_Best_Phases.omp\nKerran_EstimatedPhase#0.omp\nKerran_EstimatedPhase#1.omp\n");
    EXPECT_STREQ(settings::gibbs_BatchFilename.c_str(), "PhaseDistribution/Kerran_PhaseDistribution.omb");
    EXPECT_EQ(dir.read("PhaseDistribution/Kerran_Best_Phases.omp"), std::string(modalOpening) + blocks);
    std::string sampleFile = dir.read("PhaseDistribution/Kerran_EstimatedPhase#1.omp");
    EXPECT_NE(sampleFile.find("\tTitle=\"Genotypic data with phase estimated with the Kerran algorithm\"\n"),
              std::string::npos);
    // The sample blocks are appended to every phase file alike, so this one ends with the same
    // text as the modal file.
    EXPECT_TRUE(sampleFile.ends_with(blocks));
    // ASSERT ends the test on a wrong size, before index 2 is read below. Two retained samples and
    // the modal phases make 3 entries.
    ASSERT_EQ(run.gibbsPhaseFileNames.size(), 3u);
    EXPECT_STREQ(run.gibbsPhaseFileNames[2].c_str(), "PhaseDistribution/Kerran_EstimatedPhase#1.omp");
    EXPECT_EQ(run.gibbsPhaseStreams.size(), 3u);
    EXPECT_FALSE(dir.exists("PhaseDistribution/Kerran_EstimatedPhase#2.omp"));
}

TEST_F(PhaseFiles, EachLevelMakesNewTablesAndFiles) {
    run.GibbsNumSamples = 3;
    samples.compute_stuff(run);
    // std::max(-4, 0) gives 0, which leaves the modal file as the single entry.
    run.GibbsNumSamples = -4;  // counts as none retained
    samples.compute_stuff(run);
    EXPECT_EQ(run.gibbsPhaseFileNames.size(), 1u);
    EXPECT_EQ(dir.read("PhaseDistribution/Kerran_PhaseDistribution.omb"), "Kerran_Best_Phases.omp\n");
    // One opening and one set of blocks show that the second call rewrote the file instead of
    // adding to it.
    EXPECT_EQ(dir.read("PhaseDistribution/Kerran_Best_Phases.omp"), std::string(modalOpening) + blocks);
}

TEST_F(PhaseFiles, NoPhaseOutputNoFolder) {
    run.GibbsOutputGamPhase = 0;
    samples.compute_stuff(run);
    EXPECT_FALSE(dir.exists("PhaseDistribution"));
    // open_phase_files is not called at all here, so the table of names stays as the settings were
    // constructed.
    EXPECT_TRUE(run.gibbsPhaseFileNames.empty());
}

}  // namespace
