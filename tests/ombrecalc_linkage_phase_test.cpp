// ombrecalc's linkage-disequilibrium tests, haplotype-frequency estimation
// and gametic phase, run end to end in a scratch folder on DNA projects and
// on standard projects of the same alleles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::splitLines;
using test_support::splitTable;

// DNA sequences, or standard data whose alleles are the same letters, one
// token per locus.
enum class DataKind { dna, standard };

// A data line ("id count alleles", or the alleles of an individual's second
// gene copy) with its alleles written for the data type.
std::string written(DataKind kind, const std::string& line) {
    if (kind == DataKind::dna) return line;
    const std::size_t at = line.find_last_of(' ') + 1;
    std::string out = line.substr(0, at);
    for (std::size_t i = at; i < line.size(); ++i) {
        if (i > at) out += ' ';
        out += line[i];
    }
    return out;
}

// A project of one sample: haplotypes ("id count alleles") or unphased
// individuals (two gene copies each).
std::string project(DataKind kind, bool genotypic, const std::vector<std::string>& lines, const char* name = "pop") {
    std::string out = "[Profile]\n\tTitle=\"t\"\n\tNbSamples=1\n\tDataType=";
    out += kind == DataKind::dna ? "DNA" : "STANDARD";
    out += "\n\tGenotypicData=";
    out += genotypic ? "1\n\tGameticPhase=0\n" : "0\n";
    out += kind == DataKind::dna ? "\tLocusSeparator=NONE\n" : "\tLocusSeparator=WHITESPACE\n";
    out += "\tMissingData='?'\n\n[Data]\n\t[[Samples]]\n";
    out += std::string("\t\tSampleName=\"") + name + "\"\n\t\tSampleSize=" + std::to_string(lines.size()) +
           "\n\t\tSampleData={\n";
    for (const std::string& line : lines) out += "\t\t\t" + written(kind, line) + "\n";
    return out + "\t\t}\n";
}

// n individuals of the two sequences, named id1, id2, ...
void individuals(std::vector<std::string>& lines, int n, const std::string& first, const std::string& second) {
    for (int i = 0; i < n; ++i) {
        lines.push_back("id" + std::to_string(lines.size() / 2 + 1) + " 1 " + first);
        lines.push_back("     " + second);
    }
}

class OmbrecalcLinkagePhase : public ::testing::TestWithParam<DataKind> {
protected:
    void SetUp() override {
        dir.copyFixture("ombrecalc/omr_run.oms");
        settings = dir.read("omr_run.oms");
        dir.write("ssdefs.txt", "POP_LEVEL\nMEAN_K\n");
    }

    // The settings file with key=value in place of the key's line.
    void set(const std::string& key, const std::string& value) {
        const std::size_t at = settings.find("\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        const std::size_t end = settings.find('\n', at + 1);
        settings.replace(at + 1, end - at - 1, key + "=" + value);
    }
    ProgramResult run(const std::string& projectText, bool silent = true, const std::string& out = "out.txt") {
        dir.write("omr_run.oms", settings);
        dir.write("p.omp", projectText);
        std::vector<std::string> args = {"p.omp", out, "0", "1"};
        if (silent) args.push_back("run_silent");
        return dir.run(OMBRECALC_BIN, args);
    }
    void batch_files() {
        dir.write("glbstreams.txt", "batch/\n_LINKAGE_DISEQUILIBRIUM_\n");
        std::filesystem::create_directory(dir / "batch");
    }
    // The rows of a batch file after its banner and column header (six
    // lines).
    std::vector<std::vector<std::string>> rows(const std::string& name, std::size_t header) {
        auto all = splitTable(dir.read("batch/" + name));
        return std::vector<std::vector<std::string>>(all.begin() + static_cast<long>(std::min(header, all.size())),
                                                     all.end());
    }

    ScratchDir dir;
    std::string settings;
};

// The lines of the progress output that hold the text, in order.
std::vector<std::size_t> positions(const std::string& out, const std::vector<std::string>& texts) {
    std::vector<std::size_t> at;
    for (const std::string& t : texts) at.push_back(out.find(t));
    return at;
}

std::vector<std::string> unphased_sample() {
    std::vector<std::string> lines;
    individuals(lines, 4, "AACG", "AACG");
    individuals(lines, 3, "AACG", "GTCA");
    individuals(lines, 2, "GTCA", "GTCA");
    individuals(lines, 2, "ATCG", "GACA");
    return lines;
}

TEST_P(OmbrecalcLinkagePhase, EMDriverEndToEnd) {
    set("TaskNumber", "9");
    set("InitialConditionsEM", "5");
    const std::string sample = project(GetParam(), true, unphased_sample());
    ASSERT_EQ(run(sample, true, "plain.txt").status, 0);
    // Alleles per locus: 2, 2, 1 and 2.
    const auto plain = splitTable(dir.read("plain.txt"));
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0][0], "mean_K");
    EXPECT_EQ(plain[1][0], "1.75");

    set("EMEstimHaplFreqs", "1");
    set("NumBootstrapReplicatesEM", "3");
    set("NumInitCondBootstrapEM", "2");
    set("ComputeAllSubHaplotypesEM", "1");
    ProgramResult r = run(sample, false);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::size_t> at = positions(r.out, {"Computing ML haplotype frequencies ...",
                                                          "Computing ML hapl. freq. standard deviations ...",
                                                          "Computing bi-locus haplotype ML frequencies ..."});
    for (std::size_t p : at) EXPECT_NE(p, std::string::npos) << r.out;
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
    EXPECT_EQ(dir.read("out.txt"), dir.read("plain.txt"));

    // The zipper over two random orders, and the locus-by-locus estimates.
    set("EMUseZipper", "1");
    set("EMWinSize", "2");
    set("EMNumZipRandOrders", "2");
    set("ComputeAllAllelesEM", "1");
    r = run(sample);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out.txt"), dir.read("plain.txt"));
}

TEST_P(OmbrecalcLinkagePhase, RecessiveAllelesRefuseAPhenotypeOfTooManyPasses) {
    // 40 loci, 33 of them heterozygous: 2^40 recessive passes, refused at
    // once as in phase mode, beside an individual that resolves.
    const std::string first(40, 'A');
    std::string second = first;
    for (int l = 0; l < 33; ++l) second[static_cast<std::size_t>(l)] = 'G';
    std::vector<std::string> lines;
    individuals(lines, 1, first, second);
    individuals(lines, 2, first, first);
    set("TaskNumber", "8");
    set("RecessiveAllelesEM", "1");
    set("EMEstimHaplFreqs", "1");
    set("InitialConditionsEM", "2");
    dir.write("omr_run.oms", settings);
    dir.write("p.omp", project(GetParam(), true, lines));
    const ProgramResult r = test_support::runProgram(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"},
                                                     dir.path(), 60.0);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto table = splitTable(dir.read("out.txt"));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0][0], "mean_K");
}

// AB x6, Ab x2, aB x1, ab x3 over two sites (A/G, C/T).
std::vector<std::string> two_sites() {
    return {"h1 6 AC", "h2 2 AT", "h3 1 GC", "h4 3 GT"};
}

TEST_P(OmbrecalcLinkagePhase, ExactTestAndCoefficientsEndToEnd) {
    batch_files();
    set("TaskNumber", "16");
    set("MakeExactTestLD", "1");
    set("ComputeDvalues", "1");
    ASSERT_EQ(run(project(GetParam(), false, two_sites())).status, 0);
    const double fisher = 2.0 / 9;  // tables no more probable than (6 2 / 1 3): k = 6, 7 and 3 of C(8,k) C(4,7-k)
    auto pro = rows("l_d_pro.sum", 6);
    ASSERT_EQ(pro.size(), 1u);
    ASSERT_EQ(pro[0].size(), 7u);
    EXPECT_EQ(pro[0][0], "\"p.omp\"");
    EXPECT_EQ(pro[0][1], "\"pop\"");
    EXPECT_EQ(pro[0][2], "0");
    EXPECT_EQ(pro[0][3], "1");
    EXPECT_EQ(pro[0][4], "100172");
    EXPECT_NEAR(std::stod(pro[0][5]), fisher, 0.02);
    // The last cell (G, T): D = 3/12 - (4/12)(5/12) = 1/9, D' = D / (7/36).
    const std::vector<std::string> val = splitLines(dir.read("batch/l_d_val.sum"));
    EXPECT_EQ(val.back(), "\"p.omp\"\t\"pop\"\t0\t1\t  0.111\t  0.571\t  0.571\t  0.478\t  0.229\t  0.229");
    EXPECT_FALSE(dir.exists("ld_dis.xl"));

    set("MarkovChainStepsLD", "1000000");
    std::filesystem::remove_all(dir / "batch");
    batch_files();
    ASSERT_EQ(run(project(GetParam(), false, two_sites())).status, 0);
    pro = rows("l_d_pro.sum", 6);
    ASSERT_EQ(pro.size(), 1u);
    EXPECT_EQ(pro[0][4], "1020000");
    EXPECT_NEAR(std::stod(pro[0][5]), fisher, 4 * std::stod(pro[0][6]));
}

TEST_P(OmbrecalcLinkagePhase, HistogramOfLinkedLociEndToEnd) {
    batch_files();
    set("TaskNumber", "16");
    set("MakeExactTestLD", "1");
    set("MarkovChainStepsLD", "10000");
    // Sites 0 and 1 always together (10 copies of each allele: thresholds up
    // to 5), site 2 independent of both (minor allele 4 copies: usable up to
    // y = 4).
    ASSERT_EQ(run(project(GetParam(), false, {"a 5 ACG", "b 5 GTG", "c 2 ACT", "d 2 GTT", "e 3 ACG", "f 3 GTG"})).status, 0);
    const std::vector<std::string> link = splitLines(dir.read("batch/link_dis.sum"));
    ASSERT_GE(link.size(), 6u);
    const std::vector<std::string> expected = {
        "\t\t\t0\t1\t2\t",
        "0.05\t1\t3\t1\t1\t0\t",
        "0.05\t2\t3\t1\t1\t0\t",
        "0.05\t3\t3\t1\t1\t0\t",
        "0.05\t4\t3\t1\t1\t0\t",
        "0.05\t5\t2\t1\t1\t-1\t",
    };
    EXPECT_EQ(std::vector<std::string>(link.end() - 6, link.end()), expected);
    EXPECT_FALSE(dir.exists("ld_dis.xl"));
}

TEST_P(OmbrecalcLinkagePhase, CoefficientsWithoutTheTestAndNothingForOneSite) {
    batch_files();
    set("TaskNumber", "16");
    set("ComputeDvalues", "1");
    ASSERT_EQ(run(project(GetParam(), false, two_sites())).status, 0);
    EXPECT_TRUE(rows("l_d_pro.sum", 6).empty());
    EXPECT_EQ(rows("l_d_val.sum", 6).size(), 1u);
    EXPECT_TRUE(rows("link_dis.sum", 6).empty());

    std::filesystem::remove_all(dir / "batch");
    batch_files();
    set("MakeExactTestLD", "1");
    ASSERT_EQ(run(project(GetParam(), false, {"h1 6 AC", "h2 2 AC", "h3 1 GC"})).status, 0);
    EXPECT_TRUE(rows("l_d_pro.sum", 6).empty());
    EXPECT_TRUE(rows("l_d_val.sum", 6).empty());
    EXPECT_TRUE(rows("link_dis.sum", 6).empty());
}

TEST_P(OmbrecalcLinkagePhase, GenotypicTestEndToEnd) {
    batch_files();
    set("TaskNumber", "16");
    set("MakeExactTestLD", "1");
    set("MarkovChainStepsLD", "20");
    set("InitialCondEMLD", "1");
    ProgramResult r = run(project(GetParam(), true, unphased_sample()), false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Testing linkage disequilibrium ..."), std::string::npos) << r.out;
    EXPECT_TRUE(rows("l_d_pro.sum", 6).empty());
    EXPECT_TRUE(rows("l_d_val.sum", 6).empty());
    EXPECT_TRUE(rows("link_dis.sum", 6).empty());
    EXPECT_FALSE(dir.exists("ld_dis.xl"));
}

// The likelihood-ratio test of unphased genotypes runs only when
// MakeExactTestLD asks for it. A Hardy-Weinberg test gives the progress line
// its work: while the linkage section runs, the line moves only with the
// test's EM runs.
TEST_P(OmbrecalcLinkagePhase, GenotypicTestOnlyWhenAsked) {
    set("TaskNumber", "49");
    set("MarkovChainStepsLD", "20");
    set("InitialCondEMLD", "1");
    set("MakeHWExactTest", "1");
    set("MarkovChainStepsHW", "10000");
    for (const char* asked : {"0", "1"}) {
        set("MakeExactTestLD", asked);
        ProgramResult r = run(project(GetParam(), true, unphased_sample()), false);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> linkage;
        for (const std::string& line : splitLines(r.out))
            if (line.find("Testing linkage disequilibrium") != std::string::npos) linkage.push_back(line);
        if (asked == std::string("0")) {
            EXPECT_EQ(linkage, std::vector<std::string>{"0% : Testing linkage disequilibrium ..."}) << r.out;
        } else {
            EXPECT_GT(linkage.size(), 1u) << r.out;
        }
    }
}

// Ten A A and ten G G homozygotes and five individuals heterozygous at both
// sites, written in mixed phase (A G / G A).
//
// Two sites, so that the modal phases cannot miss by chance. Both sites'
// windows are always the pair of sites (neither can grow or shrink). With
// j of the other four heterozygotes out of phase, an update of one
// heterozygote counts, for each site, 24 - j gametes on its side of the
// phase and j against it: weights P = 0.01 + (24 - j) + 0.01 j for its phase,
// Q = 0.01 + j + 0.01 (24 - j) against it. The update leaves it out of phase
// with probability Q^2 / (P^2 + Q^2) whatever its phase before (a site the
// first visit flips wrong the second flips back but for the same odds):
// 1 / 9410 with the others in phase, at most 0.0422 (j = 4) in any state.
// A modal phase over 20 samples is wrong only when ten samples are; each
// wrong sample needs a wrong update since the previous sample, or no update
// of the individual in those 50 steps (0.8^50 = 1.4e-5); summing over the
// ways, below 4e-9 even at 0.0422 per update. (With four sites the two inner
// sites can stay out of phase with the two outer ones, A A G G / G G A A,
// over long stretches of the chain: each inner site's first windows see
// only its own side of the break.)
std::vector<std::string> mixed_phase() {
    std::vector<std::string> lines;
    individuals(lines, 10, "AA", "AA");
    individuals(lines, 10, "GG", "GG");
    individuals(lines, 5, "AG", "GA");
    return lines;
}

TEST_P(OmbrecalcLinkagePhase, GibbsPhaseFilesEndToEnd) {
    set("TaskNumber", "8");
    set("GibbsInferGamPhase", "1");
    set("GibbsOutputGamPhase", "1");
    set("GibbsBurnIn", "1000");
    set("GibbsSamplingInterval", "50");
    set("GibbsNumSamples", "20");
    ProgramResult r = run(project(GetParam(), true, mixed_phase()), false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" burnin  Kerran algorithm: 500/1000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" burnin  Kerran algorithm: 1000/1000"), std::string::npos);
    EXPECT_NE(r.out.find(" Gibbs sampling Kerran algorithm: 20/20 "), std::string::npos);

    auto data_lines = [&](const std::string& file) {
        std::vector<std::string> lines = splitLines(dir.read("PhaseDistribution/" + file));
        const auto open = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.find("SampleData=") != std::string::npos; });
        // The block closes with an empty line and the brace.
        const auto close = std::find(open, lines.end(), "\t\t}");
        return std::vector<std::string>(open + 1, close - 1);
    };
    const std::vector<std::string> best = data_lines("Kerran_Best_Phases.omp");
    ASSERT_EQ(best.size(), 50u);
    EXPECT_EQ(best[0], "        id1\t          1\tA A ");
    EXPECT_EQ(best[1], std::string(11, ' ') + "\t" + std::string(11, ' ') + "\tA A ");
    for (int k = 20; k < 25; ++k) {
        const std::string first = best[static_cast<std::size_t>(2 * k)].substr(24);
        const std::string second = best[static_cast<std::size_t>(2 * k + 1)].substr(24);
        EXPECT_TRUE((first == "A A " && second == "G G ") || (first == "G G " && second == "A A "))
            << best[static_cast<std::size_t>(2 * k)];
    }
    for (int j = 0; j < 20; ++j) {
        const std::vector<std::string> lines = data_lines("Kerran_EstimatedPhase#" + std::to_string(j) + ".omp");
        ASSERT_EQ(lines.size(), 50u) << j;
        EXPECT_EQ(lines[20], "\t\t\tid11\t1 \tG G ") << j;
        EXPECT_EQ(lines[21], "\t\t\t\t" + std::string(11, ' ') + "\tG G ") << j;
    }

    std::vector<std::string> homozygous;
    individuals(homozygous, 4, "AACG", "AACG");
    individuals(homozygous, 3, "GTCA", "GTCA");
    ASSERT_EQ(run(project(GetParam(), true, homozygous)).status, 0);
    for (int j = 0; j <= 20; ++j) {
        const std::string file = j == 0 ? "Kerran_Best_Phases.omp" : "Kerran_EstimatedPhase#" + std::to_string(j - 1) + ".omp";
        const std::string text = dir.read("PhaseDistribution/" + file);
        EXPECT_NE(text.find("SampleData= {\n#No ambiguous individuals\n\t\t}"), std::string::npos) << file << text;
    }
}

INSTANTIATE_TEST_SUITE_P(DataTypes, OmbrecalcLinkagePhase, ::testing::Values(DataKind::dna, DataKind::standard),
                         [](const ::testing::TestParamInfo<DataKind>& info) {
                             return info.param == DataKind::dna ? "Dna" : "Standard";
                         });

}  // namespace
