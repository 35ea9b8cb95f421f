// ombrecalc's scan for loci under selection, run as a program on haploid
// SNP projects in a fresh working folder: the null written to
// "<project>_fdist2_simOut.txt", the p-values of
// "<project>_fdist2_ObsOut.txt", the batch row of "selectionDetection.sum",
// the reuse of an earlier null, the simulated projects of "simParamFile.txt"
// and the checks of the island model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/ombrecalc_settings.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::Table;

// 4 samples of 30 sequences: 30 SNP sites whose sample frequencies are
// drawn once around a common frequency (F about 0.1), then 3 sites at
// which the first sample nearly fixes an allele absent from the others (FST
// above 0.6 at a heterozygosity inside the simulated range).
struct Fixture {
    std::vector<std::string> names{"p0", "p1", "p2", "p3"};
    std::vector<std::vector<std::string>> sequences;
    std::vector<std::vector<int>> groups{{0, 1, 2, 3}};
    static constexpr int outliers = 3;
    static constexpr int neutral = 30;

    // With groups, the samples 0, 1 and 2, 3 share a group frequency drawn
    // around the common one.
    explicit Fixture(bool grouped = false) {
        std::mt19937 random(20);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double F = 0.1;
        auto around = [&](double p) {
            std::gamma_distribution<double> a(p * (1 - F) / F), b((1 - p) * (1 - F) / F);
            const double x = a(random), y = b(random);
            return x / (x + y);
        };
        sequences.assign(4, std::vector<std::string>(30));
        for (int site = 0; site < neutral + outliers; ++site) {
            const double p = 0.15 + 0.35 * unit(random);
            const double group[2] = {grouped ? around(p) : p, grouped ? around(p) : p};
            for (int s = 0; s < 4; ++s) {
                auto& copies = sequences[static_cast<std::size_t>(s)];
                if (site < neutral) {
                    const double q = around(group[s / 2]);
                    for (std::string& seq : copies) seq += unit(random) < q ? 'G' : 'A';
                    continue;
                }
                // The outliers' counts of G: the first sample's, then the
                // others'.
                const int counts[outliers][2] = {{27, 0}, {26, 0}, {28, 0}};
                const int g = counts[site - neutral][s == 0 ? 0 : 1];
                for (std::size_t c = 0; c < copies.size(); ++c) copies[c] += static_cast<int>(c) < g ? 'G' : 'A';
            }
        }
    }

    std::string project() const {
        std::string text = "[Profile]\nTitle=\"scan\"\nNbSamples=4\nDataType=DNA\nGenotypicData=0\n"
                           "LocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n";
        int id = 0;
        for (std::size_t s = 0; s < names.size(); ++s) {
            text += "SampleName=\"" + names[s] + "\"\nSampleSize=30\nSampleData={\n";
            for (const std::string& seq : sequences[s]) {
                text += "h";
                text += std::to_string(++id);
                text += " 1 ";
                text += seq;
                text += "\n";
            }
            text += "}\n";
        }
        text += "[[Structure]]\nStructureName=\"s\"\nNbGroups=" + std::to_string(groups.size()) + "\n";
        for (const auto& g : groups) {
            text += "Group={";
            for (int s : g) text += " \"" + names[static_cast<std::size_t>(s)] + "\"";
            text += " }\n";
        }
        return text;
    }
};

double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

class SelectionScan : public ::testing::Test {
protected:
    ScratchDir dir;
    Fixture fixture;

    void SetUp() override {
        dir.write("glbstreams.txt", "batch/\n_DETECT_SELECTION_\n");
        std::filesystem::create_directory(dir / "batch");
        dir.write("ssdefs.txt", "POP_LEVEL ALL_K ALL_S MEAN_H\n");
    }
    ProgramResult run(std::map<std::string, std::string> values) {
        values.emplace("TaskNumber", "1");
        values.emplace("DetectSelectedLoci", "1");
        dir.write("omr_run.oms", test_support::ombrecalcSettings(values));
        dir.write("p.omp", fixture.project());
        ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }
    // The rows of a tab-separated file after its header.
    Table rows(const std::string& name) {
        Table table = test_support::splitTable(dir.read(name));
        if (!table.empty()) table.erase(table.begin());
        return table;
    }
    // The rows of the batch file after its banner and header.
    Table batch_rows() {
        Table found;
        for (const auto& row : test_support::splitTable(dir.read("batch/selectionDetection.sum")))
            if (row.size() > 1 && row[0] != "fileName") found.push_back(row);
        return found;
    }
};

TEST_F(SelectionScan, NullMatchesTheObservedMeanAndFindsTheOutliers) {
    const ProgramResult r = run({{"NumberOfSimsForFDist2", "2000"}});
    const std::string statistics = dir.read("out.txt");

    // The null: its header and one line per simulation, whose weighted mean
    // FST is the target.
    const std::string simOut = dir.read("p_fdist2_simOut.txt");
    const std::string header = simOut.substr(0, simOut.find('\n'));
    ASSERT_EQ(header.rfind("FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = ", 0), 0u);
    const double target = number(header.substr(header.rfind(' ') + 1));
    const Table sims = rows("p_fdist2_simOut.txt");
    ASSERT_EQ(sims.size(), 2000u);
    double weighted = 0, weights = 0;
    for (const auto& row : sims) {
        ASSERT_EQ(row.size(), 5u);
        EXPECT_EQ(row[1], "NA");
        EXPECT_EQ(row[4], "1") << "one SNP per simulated locus";
        weighted += number(row[0]) * number(row[2]);
        weights += number(row[2]);
    }
    EXPECT_GT(target, 0.05);
    EXPECT_NEAR(weighted / weights, target, 0.02);

    // The p-values: the outliers below 0.01, at most two of the others.
    const Table obs = rows("p_fdist2_ObsOut.txt");
    ASSERT_EQ(obs.size(), 33u);
    int others = 0;
    for (std::size_t l = 0; l < obs.size(); ++l) {
        ASSERT_EQ(obs[l].size(), 4u);
        EXPECT_EQ(obs[l][0], std::to_string(l + 1));
        const double p = number(obs[l][3]);
        if (l >= Fixture::neutral) {
            EXPECT_GT(number(obs[l][2]), 0.6) << "site " << l + 1;
            EXPECT_NEAR(number(obs[l][1]), 0.375, 0.125) << "site " << l + 1 << ": inside the simulated heterozygosities";
            EXPECT_LE(p, 0.01) << "site " << l + 1;
        } else if (p <= 0.01) {
            ++others;
        }
    }
    EXPECT_LE(others, 2);

    // The batch row: input name, simulations, tested loci, five low-FST and
    // five high-FST counts, the outliers among the high ones.
    const Table batch = batch_rows();
    ASSERT_EQ(batch.size(), 1u);
    ASSERT_EQ(batch[0].size(), 13u);
    EXPECT_EQ(batch[0][1], "2000");
    EXPECT_EQ(batch[0][2], "33");
    for (int t = 2; t < 5; ++t) EXPECT_GE(number(batch[0][8 + t]), 3) << "threshold " << t;

    EXPECT_FALSE(dir.exists("MissDataPerLocus.txt")) << "the simulated loci describe no data of the project";
    EXPECT_NE(r.out.find("Detecting loci under selection ..."), std::string::npos);
    EXPECT_NE(r.out.find("Detecting loci under selection: done ... "), std::string::npos);

    // An earlier null given back: the same p-values, nothing simulated.
    const std::string firstNull = dir.read("p_fdist2_simOut.txt");
    dir.write("null.txt", firstNull);
    run({{"NumberOfSimsForFDist2", "2000"}, {"UseSimFileForFDist2", "1"}, {"SimFileNameForFDist2", "null.txt"}});
    const Table again = rows("p_fdist2_ObsOut.txt");
    ASSERT_EQ(again.size(), obs.size());
    for (std::size_t l = 0; l < obs.size(); ++l) EXPECT_NEAR(number(again[l][3]), number(obs[l][3]), 1e-4);
    EXPECT_EQ(dir.read("p_fdist2_simOut.txt"), header + "\n") << "only the header";
    EXPECT_EQ(dir.read("out.txt"), statistics);

    // Without the scan the statistics line is the same, and no report file
    // of any kind appears with either report form.
    for (const char* xml : {"0", "1"}) {
        run({{"DetectSelectedLoci", "0"}, {"XMLOutput", xml}});
        EXPECT_EQ(dir.read("out.txt"), statistics);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string ext = entry.path().extension().string();
        EXPECT_TRUE(ext != ".xml" && ext != ".htm" && ext != ".html" && ext != ".js") << entry.path();
    }
}

// A pre-simulated null whose target heterozygosity is "NA", as the scan
// writes it for DNA, and whose last line is not complete. The first site
// is made monomorphic: FST and heterozygosity 0, p-value -1, not tested.
// Against a null of low heterozygosities only, the outliers lie beyond
// every simulated one: their p-value reads "2" and they are not tested.
TEST_F(SelectionScan, PreSimulatedNullWithTextFields) {
    for (auto& sample : fixture.sequences)
        for (std::string& seq : sample) seq[0] = 'A';
    for (const double highest : {0.55, 0.2}) {
        std::string null = "FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = 0.1\n";
        for (int i = 0; i < 400; ++i)
            null += std::to_string(0.05 + 0.1 * (i % 5) / 4) + "\tNA\t" +
                    std::to_string(0.05 + (highest - 0.05) * (i % 20) / 19) + "\t0.1\t1\n";
        null += "0.3\tNA\n";
        dir.write("null.txt", null);
        std::filesystem::remove(dir / "batch/selectionDetection.sum");
        run({{"UseSimFileForFDist2", "1"}, {"SimFileNameForFDist2", "null.txt"}});
        const Table batch = batch_rows();
        ASSERT_EQ(batch.size(), 1u);
        EXPECT_EQ(batch[0][1], "400");
        const Table obs = rows("p_fdist2_ObsOut.txt");
        ASSERT_EQ(obs.size(), 33u);
        EXPECT_EQ(obs[0], (test_support::Row{"1", "0", "0", "-1"}));
        int tested = 0;
        for (std::size_t l = 1; l < obs.size(); ++l) {
            if (obs[l][3] != "2") ++tested;
            if (l < Fixture::neutral) continue;
            if (highest > 0.5) {
                EXPECT_LE(number(obs[l][3]), 1e-6) << "site " << l + 1;
            } else {
                EXPECT_EQ(obs[l][3], "2") << "site " << l + 1;
            }
        }
        EXPECT_EQ(batch[0][2], std::to_string(tested)) << "highest " << highest;
        if (highest < 0.5) {
            EXPECT_LE(tested, 29);
        }
    }
}

TEST_F(SelectionScan, HierarchicalModelWithTwoGroups) {
    fixture = Fixture(true);
    fixture.groups = {{0, 1}, {2, 3}};
    run({{"NumberOfSimsForFDist2", "300"},
         {"UseHierarchicalIslandModel", "1"},
         {"NumberOfGroupsForFDist2", "4"},
         {"NumberOfDemesForFDist2", "10"}});
    const std::string simOut = dir.read("p_fdist2_simOut.txt");
    EXPECT_EQ(simOut.rfind("FST\tFSC\tFCT\tTarget Het.\tExpHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = ", 0), 0u);
    EXPECT_NE(simOut.find("\tTarget Mean FCT = "), std::string::npos);
    const Table sims = rows("p_fdist2_simOut.txt");
    ASSERT_EQ(sims.size(), 300u);
    for (const auto& row : sims) ASSERT_EQ(row.size(), 7u);
    const std::string obs = dir.read("p_fdist2_ObsOut.txt");
    EXPECT_EQ(obs.rfind("Locus\tObs. Het. BP\tObs FST\tFST P-value\tObs FCT\tFCT P-value\t", 0), 0u);
    const Table obsRows = rows("p_fdist2_ObsOut.txt");
    ASSERT_EQ(obsRows.size(), 33u);
    for (const auto& row : obsRows) ASSERT_EQ(row.size(), 6u);
    const Table batch = batch_rows();
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].size(), 23u);
}

// Models the scan cannot simulate: it says why, simulates nothing and
// writes no p-value or batch row; the statistics line is still written.
TEST_F(SelectionScan, ModelsThatCannotBeSimulated) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> groups;
        std::map<std::string, std::string> settings;
        const char* because;
    };
    const std::vector<Case> cases = {
        {"group larger than the demes of a group",
         {{0, 1, 2}, {3}},
         {{"UseHierarchicalIslandModel", "1"}, {"NumberOfDemesForFDist2", "2"}},
         "more than the 2 demes"},
        {"groups less differentiated than their samples", {{0, 1, 2}, {3}}, {{"UseHierarchicalIslandModel", "1"}},
         "0 < FCT < FST < 1"},
    };
    for (const Case& c : cases) {
        fixture.groups = c.groups;
        const ProgramResult r = run(c.settings);
        EXPECT_NE(r.err.find(c.because), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(dir.exists("p_fdist2_ObsOut.txt")) << c.name;
        EXPECT_TRUE(batch_rows().empty()) << c.name;
        EXPECT_EQ(test_support::splitTable(dir.read("out.txt")).size(), 2u) << c.name;
    }
    // Identical samples: a mean FST of 0.
    for (auto& seqs : fixture.sequences) seqs = fixture.sequences[0];
    fixture.groups = {{0, 1, 2, 3}};
    const ProgramResult r = run({});
    EXPECT_NE(r.err.find("mean FST"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("p_fdist2_ObsOut.txt"));
    EXPECT_EQ(test_support::splitTable(dir.read("out.txt")).size(), 2u);
}

TEST_F(SelectionScan, SimulatedProjectsOfAParameterFile) {
    dir.write("simParamFile.txt",
              "simulated data sets\nfiles\n3\nloci\n40\ngroups\n2\ndemes\n10\nFSC\n0.05\nFCT\n0.05\n");
    run({});
    EXPECT_FALSE(dir.exists("p_fdist2_ObsOut.txt"));
    EXPECT_EQ(dir.read("p_sims.omb"), "_sim1.omp\n_sim2.omp\n_sim3.omp\n");
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "p_sim" + std::to_string(k) + ".omp";
        ASSERT_TRUE(dir.exists(name)) << name;
        const std::string text = dir.read(name);
        for (const std::string& sample : fixture.names)
            EXPECT_NE(text.find("SampleName=\"" + sample + "\"\n\t\tSampleSize=30\n"), std::string::npos) << name;
        // Every gene copy of every sample holds 40 simulated sites.
        int copies = 0;
        for (const std::string& line : test_support::splitLines(text)) {
            std::istringstream fields(line);
            std::string id, count, sequence;
            if (fields >> id >> count >> sequence && id.find('_') != std::string::npos && number(count) == 1) {
                EXPECT_EQ(sequence.size(), 40u) << name << " " << id;
                ++copies;
            }
        }
        EXPECT_EQ(copies, 120) << name;
        // Read back by the project reader, as a project of its own.
        ScratchDir again;
        again.write("p.omp", text);
        again.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", "1"}}));
        again.write("ssdefs.txt", "POP_LEVEL ALL_S\n");
        const ProgramResult r = again.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Table stats = test_support::splitTable(again.read("out.txt"));
        ASSERT_EQ(stats.size(), 2u) << name;
        double segregating = 0;
        for (const std::string& field : stats[1]) {
            if (field.empty()) continue;
            EXPECT_LE(number(field), 40) << name;
            segregating += number(field);
        }
        EXPECT_GT(segregating, 0) << name;
    }
}

// A parameter file that does not read, or a model that cannot be simulated,
// leaves the scan undone: the list of an earlier scan's simulated projects
// was emptied, its projects left beside it unlisted.
TEST_F(SelectionScan, AnUndoneScanLeavesTheEarlierListOfSimulatedProjects) {
    const std::string params = "simulated data sets\nfiles\n2\nloci\n10\ngroups\n2\ndemes\n10\nFSC\n0.05\nFCT\n0.05\n";
    dir.write("simParamFile.txt", params);
    run({});
    ASSERT_EQ(dir.read("p_sims.omb"), "_sim1.omp\n_sim2.omp\n");
    const std::string first = dir.read("p_sim1.omp");
    for (const auto& [line, value] : std::vector<std::pair<std::string, std::string>>{{"10\n", "ten\n"},
                                                                                        {"0.05\nFCT", "-3\nFCT"}}) {
        std::string changed = params;
        changed.replace(changed.find(line), line.size(), value);
        dir.write("simParamFile.txt", changed);
        const ProgramResult r = run({});
        EXPECT_NE(r.err.find("Detection of loci under selection not done: "), std::string::npos) << value << r.err;
        EXPECT_EQ(dir.read("p_sims.omb"), "_sim1.omp\n_sim2.omp\n") << value;
        EXPECT_EQ(dir.read("p_sim1.omp"), first) << value;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// The simulated projects carry the name of the project they come from,
// beside it, so runs of two projects in one working folder keep theirs
// apart; the parameter file is the project folder's, and one left in the
// working folder turns no later scan there into file generation.
TEST_F(SelectionScan, SimulatedProjectsAreNamedAfterTheirProjectBesideIt) {
    const std::string params = "simulated data sets\nfiles\n2\nloci\n10\ngroups\n2\ndemes\n10\nFSC\n0.05\nFCT\n0.05\n";
    dir.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", "1"}, {"DetectSelectedLoci", "1"}}));
    // A leftover of an earlier scan in the working folder.
    dir.write("simParamFile.txt", params);
    for (const char* project : {"a", "b"}) {
        Fixture own;
        for (std::string& name : own.names) name = project + name;
        dir.write(std::string("data/") + project + ".omp", own.project());
        dir.write(std::string("data/simParamFile.txt"), params);
        const ProgramResult r = dir.run(OMBRECALC_BIN, {std::string("data/") + project + ".omp", "out.txt", "0", "1"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    for (const char* project : {"a", "b"})
        EXPECT_EQ(dir.read(std::string("data/") + project + "_sims.omb"), "_sim1.omp\n_sim2.omp\n") << project;
    EXPECT_FALSE(dir.exists("sims.omb"));
    for (const char* project : {"a", "b"})
        for (int k = 1; k <= 2; ++k) {
            const std::string name = std::string("data/") + project + "_sim" + std::to_string(k) + ".omp";
            ASSERT_TRUE(dir.exists(name)) << name;
            const std::string text = dir.read(name);
            const std::string other = project == std::string("a") ? "b" : "a";
            EXPECT_NE(text.find(std::string("SampleName=\"") + project + "p0\""), std::string::npos) << name;
            EXPECT_EQ(text.find(std::string("SampleName=\"") + other), std::string::npos) << name;
        }
    for (const char* old : {"tempProj_sim1.omp", "a_sim1.omp", "data/tempProj_sim1.omp"}) EXPECT_FALSE(dir.exists(old)) << old;

    // Without a parameter file beside the project the scan tests its loci,
    // whatever the working folder holds.
    std::filesystem::remove(dir / "data/simParamFile.txt");
    std::filesystem::remove(dir / "data/a_sims.omb");
    dir.write("omr_run.oms", test_support::ombrecalcSettings(
                                 {{"TaskNumber", "1"}, {"DetectSelectedLoci", "1"}, {"NumberOfSimsForFDist2", "200"}}));
    const ProgramResult r = dir.run(OMBRECALC_BIN, {"data/a.omp", "out.txt", "0", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(dir.exists("data/a_sims.omb"));
    EXPECT_EQ(rows("data/a_fdist2_ObsOut.txt").size(), static_cast<std::size_t>(Fixture::neutral + Fixture::outliers));
    // The batch row names the project too.
    const Table batch = batch_rows();
    ASSERT_FALSE(batch.empty());
    EXPECT_EQ(batch.back()[0], "data/a.omp");
}

// A null distribution named by SimFileNameForFDist2 that cannot be read, or
// holds no simulation, is refused: nothing is simulated in its place, no
// p-value is written and the files of an earlier scan stay as they were.
TEST_F(SelectionScan, NamedNullThatCannotBeReadIsRefused) {
    std::filesystem::create_directory(dir / "folder");
    dir.write("header.txt", "FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = 0.1\n");
    dir.write("p_fdist2_simOut.txt", "an earlier null\n");
    const struct {
        const char* name;
        const char* because;
    } cases[] = {
        {"absent.txt", "cannot be read"},
        {"folder", "cannot be read"},
        {"header.txt", "holds no simulation after its header line"},
    };
    for (const auto& c : cases) {
        const ProgramResult r =
            run({{"UseSimFileForFDist2", "1"}, {"SimFileNameForFDist2", c.name}, {"NumberOfSimsForFDist2", "200"}});
        EXPECT_NE(r.err.find(std::string("Detection of loci under selection not done: the null distribution '") +
                             c.name + "' (SimFileNameForFDist2) " + c.because + "."),
                  std::string::npos)
            << c.name << ": " << r.err;
        EXPECT_FALSE(dir.exists("p_fdist2_ObsOut.txt")) << c.name;
        EXPECT_EQ(dir.read("p_fdist2_simOut.txt"), "an earlier null\n") << c.name;
        EXPECT_TRUE(batch_rows().empty()) << c.name;
        EXPECT_EQ(test_support::splitTable(dir.read("out.txt")).size(), 2u) << c.name;
    }
}

// The natural choice of a null, the project's own null file of an earlier
// scan, is read and left as it is: the p-values of the same null read from a
// copy, the file unchanged.
TEST_F(SelectionScan, TheNamedNullIsNeverWrittenOver) {
    run({{"NumberOfSimsForFDist2", "300"}});
    const std::string null = dir.read("p_fdist2_simOut.txt");
    ASSERT_EQ(rows("p_fdist2_simOut.txt").size(), 300u);
    dir.write("copy.txt", null);
    run({{"UseSimFileForFDist2", "1"}, {"SimFileNameForFDist2", "copy.txt"}});
    const Table fromCopy = rows("p_fdist2_ObsOut.txt");
    ASSERT_EQ(fromCopy.size(), 33u);
    dir.write("p_fdist2_simOut.txt", null);
    for (const char* named : {"p_fdist2_simOut.txt", "./p_fdist2_simOut.txt"}) {
        std::filesystem::remove(dir / "p_fdist2_ObsOut.txt");
        const ProgramResult r = run({{"UseSimFileForFDist2", "1"}, {"SimFileNameForFDist2", named}});
        EXPECT_EQ(r.err, "") << named;
        EXPECT_EQ(dir.read("p_fdist2_simOut.txt"), null) << named;
        EXPECT_EQ(rows("p_fdist2_ObsOut.txt"), fromCopy) << named;
    }
}

// Scans started together in one working folder: the projects' files are
// their own (33 loci and 20 loci), and two scans of one project leave whole
// files, never a mixture of the two.
TEST_F(SelectionScan, ScansInOneFolderKeepTheirFilesWhole) {
    dir.write("omr_run.oms", test_support::ombrecalcSettings(
                                 {{"TaskNumber", "1"}, {"DetectSelectedLoci", "1"}, {"NumberOfSimsForFDist2", "200"}}));
    Fixture shorter;
    for (auto& sample : shorter.sequences)
        for (std::string& seq : sample) seq.resize(20);
    dir.write("data/a.omp", fixture.project());
    dir.write("data/b.omp", shorter.project());
    auto scan = [this](const std::string& project) {
        return std::async(std::launch::async, [this, project] {
            return dir.run(OMBRECALC_BIN, {project, project + ".out", "0", "1", "run_silent"}).status;
        });
    };
    for (const auto& projects : {std::vector<std::string>{"data/a.omp", "data/b.omp"},
                                 std::vector<std::string>{"data/a.omp", "data/a.omp", "data/a.omp"}}) {
        std::vector<std::future<int>> running;
        for (const std::string& project : projects) running.push_back(scan(project));
        for (auto& done : running) EXPECT_EQ(done.get(), 0);
        for (const auto& [stem, loci] : {std::pair<std::string, std::size_t>{"data/a", 33}, {"data/b", 20}}) {
            const Table obs = rows(stem + "_fdist2_ObsOut.txt");
            ASSERT_EQ(obs.size(), loci) << stem;
            for (std::size_t l = 0; l < loci; ++l) {
                ASSERT_EQ(obs[l].size(), 4u) << stem;
                EXPECT_EQ(obs[l][0], std::to_string(l + 1)) << stem;
            }
            const Table sims = rows(stem + "_fdist2_simOut.txt");
            ASSERT_EQ(sims.size(), 200u) << stem;
            for (const auto& row : sims) EXPECT_EQ(row.size(), 5u) << stem;
        }
    }
    for (const char* shared : {"fdist2_ObsOut.txt", "fdist2_simOut.txt", "data/fdist2_ObsOut.txt"})
        EXPECT_FALSE(dir.exists(shared)) << shared;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

}  // namespace
