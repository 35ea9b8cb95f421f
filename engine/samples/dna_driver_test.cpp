/*
 * Runs the DNA driver on very small samples and checks three things: the progress lines it prints,
 * the fields it leaves in the sample and the rows it writes to its output files. The tests share a
 * fixture whose helper sets the task bits, calls the driver and returns the captured console
 * lines. One sample serves several runs within a test, so later expectations also show what a run
 * resets. Switches, streams and messages are shared by the whole process, so a test that replaces
 * the streams has to put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/popul_dna.h"
#include "samples/samples_for_tests.h"
#include "support/console_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using for_tests::SampleData;
using test_support::ConsoleCapture;

// GoogleTest builds a fresh fixture for each test, so changes to the settings or the sample last
// only until the test ends.
class DnaDriver : public ::testing::Test {
protected:
    SampleData data;
    // Four copies in all; the two sequences differ only at the fifth site, A against G, a
    // transition.
    std::unique_ptr<PopulDNA> sample = data.dna({{3, "ACGTACGTAC"}, {1, "ACGTGCGTAC"}});

    void SetUp() override {
        data.run.dataType = DNA;
        data.run.ComputeTheta = 15;
        settings::global_work_to_do = 0;
    }
    // The progress lines of one call.
    std::vector<std::string> run(long tasks) {
        data.run.TaskNumber = tasks;
        // Both messages are static and outlive a run, so they are emptied before the capture
        // starts.
        settings::old_message.clear();
        settings::message = "";
        ConsoleCapture console;
        sample->test_methods(data.run);
        return test_support::splitLines(console.text());
    }
};

TEST_F(DnaDriver, SectionsInTheirOrderWithTheirProgressLines) {
    // The haplotype text ends with a newline of its own, which is why an empty line follows it
    // here.
    const std::vector<std::string> all = {"Computing standard diversity indices ...",
                                          "Computing molecular diversity indices ...",
                                          "Computing mismatch distribution ...",
                                          "Computing haplotype frequencies ... ",
                                          "",
                                          "Testing linkage disequilibrium ...",
                                          "Testing Hardy-Weinberg equilibrium ...",
                                          "Testing neutrality: Computing Tajima's D ...",
                                          "Testing neutrality: Ewens-Watterson tests ...",
                                          "Testing neutrality: Chakraborty's test ...",
                                          "Testing neutrality: Fu's Fs test ..."};
    EXPECT_EQ(run(0x41FF | 0x800 | 0x1000), all);
    // Whatever the order of the bits, the order of the sections.
    EXPECT_EQ(run(0x4000 | 0x2), (std::vector<std::string>{all[1], all[10]}));
    // With 2 haplotypes in 4 copies and theta 0.5, the chance of a single haplotype is 6 / (1.5 *
    // 2.5 * 3.5) = 0.457143. Fs is the logit of the rest: ln(0.542857 / 0.457143) = 0.171850.
    EXPECT_NEAR(sample->fuFs, 0.171850, 5e-7);
    EXPECT_GE(sample->fuFsPValue, 0.0);
    // Without Fu's section its fields are reset.
    run(0x2);
    EXPECT_EQ(sample->fuFs, 0.0);
    EXPECT_EQ(sample->fuFsPValue, -1.0);
    // The distance-matrix section and the allele vectors print nothing.
    EXPECT_EQ(run(0x800), std::vector<std::string>{});
    EXPECT_EQ(sample->distanceMatrix->rows(), 2);
}

TEST_F(DnaDriver, StandardAndMolecularDiversityOfTheSample) {
    run(0x3);
    EXPECT_EQ(sample->numHaplotypes, 2);
    // Frequencies 3/4 and 1/4 give 4/3 * (1 - 10/16) = 0.5.
    EXPECT_DOUBLE_EQ(sample->geneDiversity, 0.5);
    EXPECT_EQ(sample->numSubstitutionSites, 1);
    // Of the 6 pairs of copies, 3 differ, each at one site: 3/6 = 0.5, and over 10 sites 0.05.
    EXPECT_DOUBLE_EQ(sample->meanPairwiseDiff, 0.5);
    EXPECT_DOUBLE_EQ(sample->meanGeneDiversity, 0.05);
    EXPECT_NEAR(sample->thetaH, 0.746568, 5e-7);
    EXPECT_NEAR(sample->thetaK, 0.879385, 5e-7);
    // One substitution site divided by 1 + 1/2 + 1/3 gives 6/11.
    EXPECT_NEAR(sample->thetaS, 0.545455, 5e-7);
    EXPECT_DOUBLE_EQ(sample->thetaPi, 0.5);
    EXPECT_EQ(sample->numLoci, 10);
    // The value of the one variable site; a mean over all ten sites would be 0.05.
    EXPECT_DOUBLE_EQ(sample->meanHet, 0.5);
}

TEST_F(DnaDriver, GatesOfRecessiveDataAndUnphasedGenotypes) {
    data.run.RecessiveAllelesEM = 1;
    EXPECT_EQ(run(0x3), std::vector<std::string>{});
    EXPECT_EQ(sample->recessiveAlleles, 1);
    EXPECT_EQ(sample->geneDiversity, -1.0);
    EXPECT_EQ(sample->thetaS, -1.0);
    data.run.RecessiveAllelesEM = 0;

    sample->profile.GenotypicData = 1;
    sample->profile.GameticPhase = 0;
    data.run.emOrGibbsRequested = 0;
    // Values no reset would leave, so that the zero and -1 below prove the fields were written
    // even though Fu's section did not run.
    sample->fuFs = 5;
    sample->fuFsPValue = 0.5;
    EXPECT_EQ(run(0x4 | 0x8 | 0x40 | 0x80 | 0x100 | 0x4000),
              std::vector<std::string>{"Computing ML haplotype frequencies ..."});
    EXPECT_EQ(sample->fuFs, 0.0);
    EXPECT_EQ(sample->fuFsPValue, -1.0);
    EXPECT_EQ(sample->recessiveAlleles, 0);
}

TEST_F(DnaDriver, StopRequests) {
    data.run.stopRequested = 1;
    // Section 1 stops right after its line; section 2 has no stop check.
    EXPECT_EQ(run(0x1 | 0x2 | 0x4000), std::vector<std::string>{"Computing standard diversity indices ..."});
    EXPECT_EQ(sample->geneDiversity, -1.0);
    // With the stop still requested, section 2 goes on to its end and the driver reaches the
    // linkage section, which prints its line.
    EXPECT_EQ(run(0x2 | 0x10), (std::vector<std::string>{"Computing molecular diversity indices ...",
                                                         "Testing linkage disequilibrium ..."}));
    EXPECT_DOUBLE_EQ(sample->meanPairwiseDiff, 0.0);  // the matrix stopped after its first row
    EXPECT_EQ(run(0x800), std::vector<std::string>{});
    data.run.stopRequested = 0;
}

TEST_F(DnaDriver, AlleleVectorsOnlyAsTheWholeTask) {
    TAlleleDB own;
    sample->alleleDB = &own;
    // Another task bit beside 0x1000 is enough to leave the list empty.
    run(0x1000 | 0x1);
    EXPECT_EQ(own.count(), 0);
    run(0x1000);
    EXPECT_EQ(own.count(), 0);  // a haploid sample has no phenotypes to cut
    sample->profile.GenotypicData = 1;
    sample->profile.LocusSeparator = '\0';
    auto* individual = new TPhenotype();
    individual->abs_freq = 1;
    individual->data_lines[0] = "AC";
    individual->data_lines[1] = "AG";
    sample->phenotypes.add(individual);
    data.run.RecessiveAllelesEM = 1;
    run(0x1000);
    // The recessive allele first at each locus, then the alleles read.
    ASSERT_EQ(own.count(), 2);
    EXPECT_EQ((*own[1])[0]->name, "null");
    EXPECT_EQ((*own[1])[1]->name, "C");
    EXPECT_EQ((*own[1])[2]->name, "G");
    data.run.RecessiveAllelesEM = 0;
}

// The molecular-diversity and theta rows of one sample, in scratch files.
TEST_F(DnaDriver, RowsEndTheirLineWhateverFails) {
    test_support::ScratchDir dir;
    // The streams and switches are global; they are saved here and restored at the end. The checks
    // are EXPECTs, which do not leave the function, so the restoring is reached even when one
    // fails.
    std::ofstream* const saved[2] = {ofs_mol_div, ofs_theta};
    const int switches[2] = {_MOLECULAR_DIVERSITY_, _THETA_};
    _MOLECULAR_DIVERSITY_ = _THETA_ = 1;
    ofs_mol_div = new std::ofstream(dir.file("mold_div.sum"));
    ofs_theta = new std::ofstream(dir.file("theta.sum"));
    settings::input_file = "p.omp";
    // Jukes and Cantor at 3 transversions in 4 sites: no matrix, no molecular
    // diversity, the row ends after the distance columns.
    sample = data.dna({{1, "ACGT"}, {1, "CAGG"}});
    sample->name = "far";
    data.run.DistanceMethod = 1;
    data.run.ComputeTheta = 0;
    run(0x2);
    data.run.DistanceMethod = 0;
    // The streams are still open, so the rows must be flushed before the files are read.
    ofs_mol_div->flush();
    ofs_theta->flush();
    // After the two names come the three weights, the allowed missing level and the site counters:
    // 0 transition, 3 transversion, 3 substitution, 0 indel, 3 polymorphic, 4 observed and 4
    // usable sites. At a share of 3/4 the Jukes-Cantor logarithm is that of 1 - 4/3 * 3/4 = 0, so
    // no distance exists.
    EXPECT_EQ(dir.read("mold_div.sum"), "\"p.omp\"\t\"far\"\t1\t1\t1\t0.05\t0\t3\t3\t0\t3\t4\t4\tJC\t inf\t\n");
    // No estimator asked for: an empty line.
    EXPECT_EQ(dir.read("theta.sum"), "\n");
    delete ofs_mol_div;
    delete ofs_theta;
    ofs_mol_div = saved[0];
    ofs_theta = saved[1];
    _MOLECULAR_DIVERSITY_ = switches[0];
    _THETA_ = switches[1];
}

}  // namespace
