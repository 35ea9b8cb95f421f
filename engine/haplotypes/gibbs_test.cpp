/*
 * Tests the Gibbs sampler that reconstructs gametic phase, from the coding of alleles to the phase
 * files. Some tests build a TGenotSample directly and check which loci take part, how the gametes
 * are coded and which sites count as heterozygous. The others call comp_gam_phase_Gibbs on a small
 * sample, then read the modal phases from genotSample or the lines of the phase files. The window
 * winAroundHetSites and the DataType of TGamete are static, so a value set by one test outlives
 * its fixture, while settings and the scratch folder are made anew for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/data_type.h"
#include "foundation/random_numbers.h"
#include "haplotypes/genot_sample.h"
#include "haplotypes/genotype_samples_for_tests.h"
#include "run/settings.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using for_tests::GenotypeSample;
using for_tests::QuietRun;
using test_support::ScratchDir;
using test_support::splitLines;

class Gibbs : public ::testing::Test {
protected:
    void SetUp() override {
        // MicrosatellitesCompareSizes replaces this value, which it must do before the model is
        // built from run.
        run.dataType = STANDARD;
    }

    // The phase files of S samples in the scratch folder.
    void phase_files(int S) {
        // S samples need S + 1 names, the modal file first. With S = 3 the list is best.omp,
        // phase0, phase1, phase2, and file(j) follows the same order, so file(0) reads best.omp
        // and file(3) reads phase2.
        run.GibbsOutputGamPhase = 1;
        run.GibbsNumSamples = S;
        run.gibbsPhaseFileNames.clear();
        run.gibbsPhaseFileNames.push_back(dir.file("best.omp").c_str());
        for (int j = 0; j < S; ++j) run.gibbsPhaseFileNames.push_back(dir.file("phase" + std::to_string(j)).c_str());
    }
    std::string file(int j) { return dir.read(j == 0 ? "best.omp" : "phase" + std::to_string(j - 1)); }

    QuietRun quiet{2024};
    settings run;
    ScratchDir dir;
};

TEST_F(Gibbs, UsedLociReferenceAllelesAndGametes) {
    GenotypeSample g("null");
    // Alleles are numbered in the order they are read, after the placeholder. At locus 3 "?x"
    // takes entry 1 and G entry 2, which is why the second gamete of this individual ends in 2
    // further down.
    g.add("A C E ?x", "B C F G", 1);
    g.add("A C E G", "A C F H", 1);
    TGenotSample model(g.sample.phenotypes, &g.alleles, run, '?');
    // Locus 1 holds the placeholder and one allele only; locus 3's "?x" is
    // missing but is an entry of its list.
    EXPECT_EQ(model.usedLocus, std::vector<char>({1, 0, 1, 1}));
    EXPECT_EQ(model.numUsedLoci, 3);
    EXPECT_EQ(std::string(model.refAlleles[1]->name.c_str()), "C");
    EXPECT_EQ(std::string(model.refAlleles[3]->name.c_str()), "?x");
    const TGenotIndividual& first = model.individuals[0];
    // Gametes hold the used loci alone, so position 1 here is locus 2 and position 2 is locus 3. A
    // missing allele is coded -1 whatever entry its name has in the list.
    EXPECT_EQ(first.gamete1.alleles, std::vector<int>({1, 1, -1}));
    EXPECT_EQ(first.gamete2.alleles, std::vector<int>({2, 2, 2}));
    TGenotIndividual& second = model.individuals[1];
    // The window is static and is read when the arrays are filled, so it is set before the first
    // call of checkIfAmbiguousAndFillArrays.
    TGenotIndividual::winAroundHetSites = 5;
    EXPECT_TRUE(second.checkIfAmbiguousAndFillArrays());
    // E/F and G/H differ, while A/A is homozygous and locus 1 takes no part.
    EXPECT_EQ(second.numHetSites, 2);
    TGenotIndividual& missing = model.individuals[0];
    EXPECT_TRUE(missing.checkIfAmbiguousAndFillArrays());
    EXPECT_TRUE(missing.hasMissingData);
    EXPECT_EQ(missing.numHetSites, 2);  // the missing locus is not heterozygous
}

TEST_F(Gibbs, LocalGenotypeByWindowAroundHeterozygousSites) {
    // Nine loci, heterozygous at 1, 4 and 8, both copies missing at 6.
    GenotypeSample g("null");
    // Only this individual is ambiguous. The two homozygotes below give every locus a second
    // allele, C and D at locus 6, because a locus with one allele would be left out and all later
    // positions would shift.
    g.add("A A A A A A ? A A", "A B A A B A ? A B", 1);
    g.add("B B B B B B C B B", "B B B B B B C B B", 1);
    g.add("B B B B B B D B B", "B B B B B B D B B", 1);
    struct Case {
        int W;
        std::vector<int> local;
        std::vector<int> het;
    };
    // W of 0 or 1 keeps the heterozygous loci alone. W = 2 gives each of them with its direct
    // neighbours: 0 to 2 around locus 1, 3 to 5 around locus 4, and 7 and 8 at the end. W = -1
    // takes the whole length, with -1 standing in the place of the missing locus 6.
    const Case cases[] = {
        {0, {1, 4, 8}, {0, 1, 2}},
        {1, {1, 4, 8}, {0, 1, 2}},
        {2, {0, 1, 2, 3, 4, 5, 7, 8}, {1, 4, 7}},
        {-1, {0, 1, 2, 3, 4, 5, -1, 7, 8}, {1, 4, 8}},
    };
    for (const Case& c : cases) {
        TGenotSample model(g.sample.phenotypes, &g.alleles, run, '?');
        TGenotIndividual::winAroundHetSites = c.W;
        TGenotIndividual& ind = model.individuals[0];
        // A homozygote has one possible phase, so it is not ambiguous under any of the windows.
        EXPECT_FALSE(model.individuals[1].checkIfAmbiguousAndFillArrays());
        // The comparisons below index the local arrays, so a failure here must end the test.
        ASSERT_TRUE(ind.checkIfAmbiguousAndFillArrays()) << c.W;
        EXPECT_EQ(ind.localLength, static_cast<int>(c.local.size())) << c.W;
        EXPECT_EQ(std::vector<int>(ind.localLoci.begin(), ind.localLoci.begin() + ind.localLength), c.local) << c.W;
        // The positions point into localLoci and are not locus numbers: with W = 2 locus 6 is left
        // out, so locus 8 stands at position 7.
        EXPECT_EQ(std::vector<int>(ind.hetPositions.begin(), ind.hetPositions.begin() + 3), c.het) << c.W;
        for (int h : c.het) EXPECT_EQ(ind.isHetPosition[static_cast<std::size_t>(h)], 1) << c.W;
    }
}

TEST_F(Gibbs, MicrosatellitesCompareSizes) {
    run.dataType = MICROSAT;
    GenotypeSample g("null");
    // The sites that differ are 7 against 8 and the missing allele against 9, which makes the two
    // heterozygous sites expected below.
    g.add("12 7 ?", "012 8 9", 1);
    g.add("12 7 10", "12 7 10", 1);
    TGenotSample model(g.sample.phenotypes, &g.alleles, run, '?');
    TGenotIndividual& ind = model.individuals[0];
    EXPECT_EQ(ind.gamete1.sizes, std::vector<int>({12, 7, 0}));
    EXPECT_EQ(ind.gamete2.sizes, std::vector<int>({12, 8, 9}));
    EXPECT_EQ(ind.gamete1.alleles[2], -1);
    // Sizes 12 and 012 make a homozygous locus; a missing allele counts as
    // size 0.
    EXPECT_TRUE(ind.checkIfAmbiguousAndFillArrays());
    EXPECT_EQ(ind.numHetSites, 2);
    EXPECT_FALSE(ind.hasMissingData);
    // DataType belongs to the class and not to the model, so it is put back for the tests that run
    // afterwards in the same process.
    TGamete::DataType = STANDARD;
}

TEST_F(Gibbs, EstimatedHaplotypesNumberedByFirstAppearance) {
    GenotypeSample g("null");
    g.add("A C", "A C", 1);
    g.add("A C", "B D", 1);
    TGenotSample model(g.sample.phenotypes, &g.alleles, run, '?');
    // No chain runs in this test, so the modal phases are filled by hand with the individuals as
    // read before the haplotypes are counted from them.
    model.modalPhases[0] = model.individuals[0];
    model.modalPhases[1] = model.individuals[1];
    model.constructEstimatedHaploDB();
    ASSERT_EQ(model.estimatedHaplotypes.count(), 2);
    // A C is carried twice by the first individual and once by the second, so it is number 0 with
    // three copies. B D comes last and gets number 1.
    EXPECT_EQ(model.estimatedHaplotypes[0].count, 3);
    EXPECT_EQ(model.estimatedHaplotypes[1].count, 1);
    EXPECT_EQ(model.modalPhases[1].gamete2.haplId, 1);
}

// Ten A A A A and ten B B B B homozygotes and five individuals heterozygous
// everywhere, read in mixed phase.
void mixed_phase_sample(GenotypeSample& g) {
    // The homozygotes supply twenty copies each of A A A A and B B B B. Each of the last five
    // individuals has 8 possible phases, of which A A A A with B B B B is the one the rest of the
    // sample supports. The order matters to the tests, which find the mixed individuals at 20 to
    // 24.
    for (int i = 0; i < 10; ++i) g.add("A A A A", "A A A A", 1);
    for (int i = 0; i < 10; ++i) g.add("B B B B", "B B B B", 1);
    for (int i = 0; i < 5; ++i) g.add("A B A B", "B A B A", 1);
    for (long i = 0; i < g.sample.phenotypes.count(); ++i)
        g.sample.phenotypes[i]->name = ("ind" + std::to_string(i)).c_str();
}

TEST_F(Gibbs, ModalPhasesFollowTheHomozygotes) {
    GenotypeSample g("null");
    mixed_phase_sample(g);
    phase_files(3);
    run.GibbsBurnIn = 1000;
    run.GibbsSamplingInterval = 10;
    g.sample.comp_gam_phase_Gibbs(run);
    TGenotSample& model = *g.sample.genotSample;
    EXPECT_EQ(model.numAmbiguous, 5);
    for (int k = 20; k < 25; ++k) {
        const TGenotIndividual& phase = model.modalPhases[static_cast<std::size_t>(k)];
        const std::vector<int> aaaa(4, 1), bbbb(4, 2);
        // Which of the two gametes comes first carries no meaning, so both orders are accepted.
        EXPECT_TRUE((phase.gamete1.alleles == aaaa && phase.gamete2.alleles == bbbb) ||
                    (phase.gamete1.alleles == bbbb && phase.gamete2.alleles == aaaa))
            << k;
    }
    // The modal file: the name in a field of 11, the count 1 in a field of
    // 11, a blank after every allele.
    const std::vector<std::string> best = splitLines(file(0));
    ASSERT_EQ(best.size(), 50u);
    EXPECT_EQ(best[0], "       ind0\t          1\tA A A A ");
    EXPECT_EQ(best[1], std::string(11, ' ') + "\t" + std::string(11, ' ') + "\tA A A A ");
    EXPECT_TRUE(best[40] == "      ind20\t          1\tA A A A " || best[40] == "      ind20\t          1\tB B B B ")
        << best[40];
    for (int j = 1; j <= 3; ++j) {
        const std::vector<std::string> lines = splitLines(file(j));
        ASSERT_EQ(lines.size(), 50u) << j;
        EXPECT_EQ(lines[20], "\t\t\tind10\t1 \tB B B B ") << j;
        EXPECT_EQ(lines[21], "\t\t\t\t" + std::string(11, ' ') + "\tB B B B ") << j;
    }
}

TEST_F(Gibbs, LongNamesWidenTheModalField) {
    GenotypeSample g("null");
    // Two heterozygous sites make this individual ambiguous. Without one, the files would hold
    // just the message that there are none.
    g.add("A A", "B B", 1);
    g.add("A B", "A A", 1);
    g.sample.phenotypes[0]->name = "a_long_name_15c";
    phase_files(1);
    run.GibbsBurnIn = 10;
    run.GibbsSamplingInterval = 1;
    g.sample.comp_gam_phase_Gibbs(run);
    const std::vector<std::string> best = splitLines(file(0));
    ASSERT_EQ(best.size(), 4u);
    // The name has 15 characters, four more than the usual field of 11, and the whole column grows
    // with it. The shorter label of the second individual and the blank field of its second line
    // are padded to the same 15.
    EXPECT_EQ(best[0].substr(0, 16), "a_long_name_15c\t");
    EXPECT_EQ(best[2].substr(0, 16), std::string(14, ' ') + "1\t");
    EXPECT_EQ(best[3].substr(0, 16), std::string(15, ' ') + "\t");
}

TEST_F(Gibbs, WithoutAmbiguousIndividualsEveryFileSaysSo) {
    GenotypeSample g("null");
    g.add("A C", "A C", 3);
    g.add("B C", "A C", 2);  // one heterozygous site: phase known
    phase_files(4);
    g.sample.comp_gam_phase_Gibbs(run);
    EXPECT_EQ(g.sample.genotSample->numAmbiguous, 0);
    // Four samples mean five files, and the modal file gets the same message as the sample files.
    for (int j = 0; j <= 4; ++j) EXPECT_EQ(file(j), "#No ambiguous individuals") << j;
}

TEST_F(Gibbs, MissingAllelesAndUnusedLociInThePhaseFiles) {
    GenotypeSample g("null");
    g.add("A C E", "B C F", 2);
    g.add("A C ?", "B C E", 2);
    g.add("A C E", "A C E", 2);
    phase_files(2);
    run.GibbsBurnIn = 200;
    run.GibbsSamplingInterval = 2;
    g.sample.comp_gam_phase_Gibbs(run);
    const TGenotSample& model = *g.sample.genotSample;
    EXPECT_TRUE(model.hasMissingData);
    const std::vector<std::string> lines = splitLines(file(1));
    // Three genotypes of two copies make six individuals with two lines each.
    ASSERT_EQ(lines.size(), 12u);
    // Locus 1 is not used: its reference allele stands in both lines.
    for (const std::string& line : lines) EXPECT_NE(line.find(" C "), std::string::npos) << line;
    // Only the second genotype has a missing allele, so the individual at index 1 is expected to
    // be that genotype and not the second copy of the first. The missing allele may be on either
    // of its lines, hence the joined text.
    const std::string pair = lines[2] + lines[3];  // the second individual
    EXPECT_NE(pair.find("? "), std::string::npos);
}

TEST_F(Gibbs, LocusWithoutReferenceAlleleShowsTheMissingCharacter) {
    // No placeholder: loci 0 and 2 hold three alleles and take part, the
    // monomorphic locus 1 holds one and has no reference allele.
    GenotypeSample g;
    g.add("A C E", "B C F", 2);
    g.add("X C G", "X C G", 2);
    g.add("B C F", "B C E", 1);
    phase_files(1);
    run.GibbsBurnIn = 50;
    run.GibbsSamplingInterval = 1;
    g.sample.comp_gam_phase_Gibbs(run);
    EXPECT_EQ(g.sample.genotSample->refAlleles[1], nullptr);
    for (int j : {0, 1}) {
        const std::vector<std::string> lines = splitLines(file(j));
        // The copies add up to five individuals, so both the modal file and the sample file have
        // ten lines.
        ASSERT_EQ(lines.size(), 10u) << j;
        for (const std::string& line : lines) EXPECT_NE(line.find(" ? "), std::string::npos) << line;
    }
}

TEST_F(Gibbs, MissingDataWithEveryWindowRule) {
    GenotypeSample g("null");
    g.add("A C E G", "B D F H", 2);
    g.add("A ? E G", "B D F ?", 2);
    g.add("A C E G", "A C E G", 2);
    g.add("B D F H", "B D F H", 2);
    run.GibbsBurnIn = 300;
    run.GibbsSamplingInterval = 2;
    run.GibbsNumSamples = 10;
    // Eight runs follow one another on the same sample, so the model is fetched again after each
    // run.
    for (int W : {-1, 0, 1, 3}) {
        for (double recombination : {0.0, 0.5}) {
            run.GibbsHetSiteInfluenceZone = W;
            run.GibbsPercentageOfRecSteps = recombination;
            g.sample.comp_gam_phase_Gibbs(run);
            const TGenotSample& model = *g.sample.genotSample;
            EXPECT_TRUE(model.hasMissingData) << W;
            EXPECT_EQ(model.numAmbiguous, 4) << W;  // both copies of the first two
            const TGenotIndividual& modal = model.modalPhases[1];
            // The two gametes of a phase may be swapped, so the missing copy at locus 1 can end on
            // either side.
            EXPECT_EQ(modal.gamete1.alleles[1] == -1 || modal.gamete2.alleles[1] == -1, true) << W;
        }
    }
}

TEST_F(Gibbs, NoPriorWeightAndNoEvidenceFlipsHalfTheTime) {
    GenotypeSample g("null");
    g.add("A C", "B D", 1);
    // With no prior weight and no other individual to learn from, neither A C / B D nor A D / B C
    // is favoured. No burn-in and an interval of 1 make every step a sample.
    run.GibbsAlphaInitValue = 0.0;
    run.GibbsBurnIn = 0;
    run.GibbsSamplingInterval = 1;
    run.GibbsNumSamples = 2000;
    g.sample.comp_gam_phase_Gibbs(run);
    const TGenotSample& model = *g.sample.genotSample;
    ASSERT_EQ(model.numAmbiguous, 1);
    // Both phases turn up about equally often; the modal one a little more.
    // (The distribution is gone after the run, the modal phase stays.)
    const TGenotIndividual& modal = model.modalPhases[0];
    // Two phases share 2000 samples, so the more frequent one has at least 1000. For fair
    // independent draws the standard deviation is about 22, which puts 1150 more than six of them
    // above the mean.
    EXPECT_GE(modal.phaseCount, 1000);
    EXPECT_LE(modal.phaseCount, 1150);
}

TEST_F(Gibbs, RecombinationUpdatesKeepThePhasesValid) {
    GenotypeSample g("null");
    mixed_phase_sample(g);
    // All updates are of the recombination kind here, so a fault in them cannot hide behind
    // ordinary ones.
    run.GibbsPercentageOfRecSteps = 1.0;
    run.GibbsBurnIn = 500;
    run.GibbsSamplingInterval = 5;
    run.GibbsNumSamples = 20;
    run.GibbsHetSiteInfluenceZone = -1;
    g.sample.comp_gam_phase_Gibbs(run);
    const TGenotSample& model = *g.sample.genotSample;
    for (int k = 0; k < 25; ++k) {
        const TGenotIndividual& phase = model.modalPhases[static_cast<std::size_t>(k)];
        for (int l = 0; l < 4; ++l) {
            // Each locus keeps the individual's two alleles.
            const int a = phase.gamete1.alleles[static_cast<std::size_t>(l)];
            const int b = phase.gamete2.alleles[static_cast<std::size_t>(l)];
            // With A coded 1 and B coded 2 the sum does not depend on which gamete holds which
            // allele: 1 + 1, 2 + 2, and 1 + 2 for the mixed individuals.
            if (k < 10) EXPECT_EQ(a + b, 2);
            else if (k < 20) EXPECT_EQ(a + b, 4);
            else EXPECT_EQ(a + b, 3);
        }
    }
}

}  // namespace
