// The files of the genetic simulation driver against the coalescent's
// closed forms: one deme of N gene copies through the walk of one source,
// with the continuous-time finish doing little or nearly everything, and
// two linked loci that recombine. Each statistic is averaged over 2000
// simulations of a fixed seed and must lie within 3 standard errors of its
// expectation.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/coalescent_theory.h"
#include "support/tarnwick_genetics.h"

namespace tarnwick {
namespace {

using test_support::dnaDifference;
using test_support::harmonic;
using test_support::Sample;
using test_support::splitLines;

constexpr int Simulations = 2000;

// The height of a Newick tree whose tips all lie at time 0: the branch
// lengths from the root down to its first tip.
double rootHeight(const std::string& newick) {
    // The first tip follows the opening run of "(", one per clade above it.
    std::size_t k = 0;
    int open = 0;
    for (; k < newick.size() && newick[k] == '('; ++k) ++open;
    const auto lengthAfter = [&](std::size_t colon) { return std::stod(newick.substr(colon + 1)); };
    k = newick.find(':', k);
    double height = lengthAfter(k);
    // A ")" closes a clade above the tip unless it closes one opened after.
    for (int inner = 0; k < newick.size() && open > 0; ++k) {
        if (newick[k] == '(') ++inner;
        if (newick[k] != ')') continue;
        if (inner > 0) {
            --inner;
            continue;
        }
        if (--open > 0) height += lengthAfter(k + 1);
    }
    return height;
}

// The text after " = [&U] " of every tree line of a tree file whose name
// ends with the locus.
std::vector<std::string> treesOfLocus(const std::string& file, int locus) {
    std::vector<std::string> trees;
    const std::string mark = "_Loc_" + std::to_string(locus) + " = [&U] ";
    for (const std::string& line : splitLines(file)) {
        const std::size_t at = line.find(mark);
        if (at != std::string::npos) trees.push_back(line.substr(at + mark.size()));
    }
    return trees;
}

// The data tokens of every gene copy of a project file.
std::vector<std::vector<std::string>> geneTokens(const std::string& project) {
    std::vector<std::vector<std::string>> genes;
    bool in = false;
    for (const std::string& line : splitLines(project)) {
        if (line == "}") in = false;
        if (in && !line.empty()) {
            std::istringstream fields(line);
            std::string label, count, token;
            fields >> label >> count;
            genes.emplace_back();
            while (fields >> token) genes.back().push_back(token);
        }
        if (line.find("SampleData= {") != std::string::npos) in = true;
    }
    return genes;
}

struct DriverTheory : ::testing::Test {
    test_support::GeneticsWorld world{303};

    void run(const std::string& genes, const std::string& more) {
        world.dir.write("t.sam", sampleFile);
        world.dir.write("t.par", genes);
        ASSERT_TRUE(world.make(settings, "SampleFile = t.sam\nGeneticFile = t.par\nGenotypicData = 0\nNexusFile = 1\n"
                                         "NumGeneticSimulations = " +
                                             std::to_string(Simulations) + "\n" + more));
        ASSERT_TRUE(world->SimulateGeneticData());
    }
    std::string output(const std::string& suffix) const {
        return world.dir.read("GeneticsOutput/" + settingsBase + "_t" + suffix);
    }

    std::string settings = "deme.txt", settingsBase = "deme";
    std::string sampleFile = "1\nA 10 0 0.5 0.5\n";
};

// N = 100 gene copies and n = 10 (45 pairs, below N); a microsatellite of
// one-step mutations and 20 DNA sites on one chromosome.
struct OneDemeThroughFiles : DriverTheory {
    static constexpr int N = 100, n = 10;
    static constexpr double muMicrosat = 0.002, muDna = 0.0005, f = 0.7;

    void check(const std::string& endTime) {
        run("1\n#chromosome\n2\nMICROSAT 1 0 0.002 0 0\nDNA 20 0 0.0005 0.7\n", "EndTime = " + endTime + "\n");
        const std::string trueTrees = output("_true_trees.trees");
        Sample tmrca;
        for (const std::string& tree : treesOfLocus(trueTrees, 0)) tmrca.add(rootHeight(tree));
        ASSERT_EQ(tmrca.n, Simulations);
        EXPECT_WITHIN_3_ERRORS(tmrca, 2.0 * N * (1 - 1.0 / n));

        std::smatch m;
        ASSERT_TRUE(std::regex_search(trueTrees, m,
                                      std::regex("Mean length of the trees : ([0-9.e+-]+) \\+- +([0-9.]+) ")));
        const double meanRate = (muMicrosat + 20 * muDna) / 21;
        const double expected = meanRate * 2.0 * N * harmonic(n);
        EXPECT_NEAR(std::stod(m[1]), expected, 3 * std::stod(m[2]) / std::sqrt(Simulations))
            << m[1] << " +- " << m[2];

        Sample squaredRepeats, differingSites;
        for (int s = 1; s <= Simulations; ++s) {
            const std::vector<std::vector<std::string>> genes = geneTokens(output("_" + std::to_string(s) + ".omp"));
            ASSERT_EQ(static_cast<int>(genes.size()), n);
            double squares = 0, differ = 0, pairs = 0;
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j, ++pairs) {
                    ASSERT_EQ(genes[i].size(), 2u);
                    const double d = std::stod(genes[i][0]) - std::stod(genes[j][0]);
                    squares += d * d;
                    for (int site = 0; site < 20; ++site) differ += genes[i][1][site] != genes[j][1][site];
                }
            squaredRepeats.add(squares / pairs);
            differingSites.add(differ / pairs / 20);
        }
        EXPECT_WITHIN_3_ERRORS(squaredRepeats, 2.0 * N * muMicrosat);
        EXPECT_WITHIN_3_ERRORS(differingSites, dnaDifference(N, muDna, f));
    }
};

TEST_F(OneDemeThroughFiles, WalkedGenerationByGeneration) {
    check("3000");
    EXPECT_EQ(world.dir.log().find("Entering continuous time function (saving time)!"), std::string::npos);
}

TEST_F(OneDemeThroughFiles, FinishedInContinuousTime) {
    check("5");
    EXPECT_NE(world.dir.log().find("Entering continuous time function (saving time)!"), std::string::npos);
}

// Two loci of one block at rate r between them, n = 2 in a deme of N = 300:
// at most four lineages, so no per-generation probability passes 0.02.
struct TwoLinkedLoci : DriverTheory {
    static constexpr int N = 300;

    TwoLinkedLoci() {
        sampleFile = "1\nA 2 0 0.5 0.5\n";
    }
    // The two loci's coalescence times of every simulation.
    std::vector<std::pair<double, double>> times(double r) {
        std::ostringstream genes;
        genes << "1\n#chromosome\n1\nMICROSAT 2 " << r << " 0.0001 0 0\n";
        run(genes.str(), "PresVegetationFile = deme300.asc\nPopDensityFile = deme300_sources.txt\nEndTime = 5\n");
        const std::string trueTrees = output("_true_trees.trees");
        const std::vector<std::string> first = treesOfLocus(trueTrees, 0), second = treesOfLocus(trueTrees, 1);
        EXPECT_EQ(static_cast<int>(first.size()), Simulations);
        EXPECT_EQ(second.size(), first.size());
        std::vector<std::pair<double, double>> t;
        for (std::size_t i = 0; i < first.size() && i < second.size(); ++i)
            t.emplace_back(rootHeight(first[i]), rootHeight(second[i]));
        return t;
    }
};

double correlation(const std::vector<std::pair<double, double>>& t, std::size_t skipFrom, std::size_t skipTo) {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, k = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i >= skipFrom && i < skipTo) continue;
        const auto [x, y] = t[i];
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y, ++k;
    }
    return (sxy / k - sx / k * sy / k) / std::sqrt((sxx / k - sx * sx / k / k) * (syy / k - sy * sy / k / k));
}

TEST_F(TwoLinkedLoci, CoalescenceTimesCorrelateAsTheTwoLocusCoalescentSays) {
    const double r = 1.0 / 300, rho = 2 * N * r;
    const std::vector<std::pair<double, double>> t = times(r);
    ASSERT_EQ(static_cast<int>(t.size()), Simulations);
    const double all = correlation(t, 0, 0);
    // The standard error from a jackknife over 20 blocks of simulations.
    const int blocks = 20;
    const std::size_t size = t.size() / blocks;
    double sum = 0, squares = 0;
    for (int b = 0; b < blocks; ++b) {
        const double c = correlation(t, b * size, (b + 1) * size);
        sum += c;
        squares += c * c;
    }
    const double mean = sum / blocks;
    const double error = std::sqrt((blocks - 1.0) / blocks * (squares - blocks * mean * mean));
    const double expected = (rho + 18) / (rho * rho + 13 * rho + 18);
    EXPECT_NEAR(all, expected, 3 * error) << "correlation " << all << " +- " << error;
    EXPECT_LT(all, 0.9);
    EXPECT_NE(world.dir.log().find("WARNING: Recombination occuring"), std::string::npos);
}

TEST_F(TwoLinkedLoci, WithoutRecombinationBothLociShareTheirTime) {
    const std::vector<std::pair<double, double>> t = times(0);
    ASSERT_EQ(static_cast<int>(t.size()), Simulations);
    for (const auto& [x, y] : t) ASSERT_EQ(x, y);
    Sample mean;
    for (const auto& [x, y] : t) mean.add(x);
    EXPECT_WITHIN_3_ERRORS(mean, 1.0 * N);
}

}  // namespace
}  // namespace tarnwick
