// ombrecalc's pairwise comparisons of samples run as a program in a fresh
// working folder, with the pairwise batch files on: the pairwise columns of
// the statistics line and the rows of the eight batch files, against the
// two-sample AMOVA and the mean pairwise differences computed here from the
// fixtures' sequences; the Mantel section's refusals and the progress line
// of the exact test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "support/mantel_sections.h"
#include "support/nested_amova.h"
#include "support/ombrecalc_inputs.h"
#include "support/ombrecalc_settings.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::GeneCopy;
using test_support::Hierarchy;
using test_support::ProgramResult;
using test_support::ScratchDir;

struct Sample {
    std::string name;
    std::vector<std::string> copies;  // one sequence, or blank-separated allele sizes, per gene copy
};

std::string project_text(const std::vector<Sample>& samples, const std::string& dataType, const std::string& tail = "") {
    const bool microsat = dataType == "MICROSAT";
    std::string text = std::string("[Profile]\nTitle=\"pairs\"\nNbSamples=").append(std::to_string(samples.size())) + "\nDataType=" + dataType +
                       "\nGenotypicData=0\nLocusSeparator=" + (microsat ? "WHITESPACE" : "NONE") +
                       "\nMissingData='?'\n[Data]\n[[Samples]]\n";
    int id = 0;
    for (const Sample& s : samples) {
        text += "SampleName=\"" + s.name + std::string("\"\nSampleSize=").append(std::to_string(s.copies.size())) + "\nSampleData={\n";
        for (const std::string& c : s.copies) text += std::string("h").append(std::to_string(++id)) + " 1 " + c + "\n";
        text += "}\n";
    }
    text += "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={";
    for (const Sample& s : samples) text += " \"" + s.name + "\"";
    return text + " }\n" + tail;
}

std::string g(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

int differences(const std::string& x, const std::string& y) {
    int n = 0;
    for (std::size_t i = 0; i < x.size(); ++i) n += x[i] != y[i];
    return n;
}

// What the test expects of one pair (i, j), i > j, from the sequences.
struct Pair {
    double fst = 0, va = 0, vw = 0, piXY = 0;
};

struct Expected {
    std::vector<double> pi;  // PiX per sample
    std::vector<std::vector<Pair>> pairs;
    explicit Expected(const std::vector<Sample>& samples) {
        const std::size_t n = samples.size();
        pairs.assign(n, std::vector<Pair>(n));
        for (const Sample& s : samples) {
            double sum = 0;
            const std::size_t k = s.copies.size();
            for (std::size_t a = 0; a < k; ++a)
                for (std::size_t b = a + 1; b < k; ++b) sum += differences(s.copies[a], s.copies[b]);
            pi.push_back(k > 1 ? sum / (k * (k - 1) / 2.0) : 0.0);
        }
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < i; ++j) {
                std::vector<std::string> sequences;
                std::vector<GeneCopy> copies;
                double cross = 0;
                for (std::size_t s : {j, i})
                    for (const std::string& c : samples[s].copies) {
                        copies.push_back({0, static_cast<int>(s), static_cast<int>(copies.size()), static_cast<int>(sequences.size())});
                        sequences.push_back(c);
                    }
                for (const std::string& x : samples[i].copies)
                    for (const std::string& y : samples[j].copies) cross += differences(x, y);
                const test_support::NestedAmova t = test_support::nested_amova(
                    copies, [&](int a, int b) { return differences(sequences[a], sequences[b]); }, Hierarchy::populations);
                Pair& p = pairs[i][j];
                p.fst = t.fst;
                p.va = t.var[0];
                p.vw = t.var[1];
                p.piXY = cross / static_cast<double>(samples[i].copies.size() * samples[j].copies.size());
            }
    }
};

double coancestry(double f) { return f < 0 ? 0 : f >= 1 ? INFINITY : -std::log(1 - f); }
double slatkin(double f) { return f < 0 ? 0 : f >= 1 ? INFINITY : f / (1 - f); }
double m_value(double f) { return f < 0 ? 0 : (f == 0 || f >= 1) ? INFINITY : (1 - f) / (2 * f); }

// Unequal sizes; sample "d" shares no sequence with "a".
const std::vector<Sample> dna = {
    {"a", {"ACGTACGTAC", "ACGTACGTAC", "ACGTACGTTC", "ACCTACGTAC"}},
    {"b", {"ACGTACGTTC", "TCGTACGTAC", "TCGTACGTAC"}},
    {"c", {"TCGTACCTAC", "TCGAACCTAG", "TCGTACCTAC", "ACGTACGTTC", "TCGAACCTAG"}},
    {"d", {"TCGAACCTAG", "TCGAACCTAG"}},
};

class PairwiseProgram : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        dir.write("glbstreams.txt", "batch/\n_PAIRWISE_DIST_\n");
        std::filesystem::create_directory(dir / "batch");
    }
    void settings(std::map<std::string, std::string> values) {
        for (const auto& [key, value] :
             std::map<std::string, std::string>{{"TaskNumber", "1024"}, {"ComputePairwiseFST", "1"}, {"PrintMissIntermatchs", "1"},
                                                {"PrintFstVals", "1"}, {"PrintConcestryCoeff", "1"}, {"PrintSlatkinsDist", "1"},
                                                {"NumPermutationsFST", "100"}})
            values.emplace(key, value);
        dir.write("omr_run.oms", test_support::ombrecalcSettings(values));
    }
    ProgramResult run(const std::string& project, const std::string& keywords, bool silent = true) {
        for (const char* name : {"pairdist.sum", "FSTdist.sum", "VCompdist.sum", "pairdiff.sum", "tau_uneq.sum",
                                 "coanst_c.sum", "slatkin.sum", "NM_value.sum"})
            std::filesystem::remove(dir / "batch" / name);
        dir.write("p.omp", project);
        dir.write("ssdefs.txt", keywords);
        std::vector<std::string> args = {"p.omp", "out.txt", "0", "1"};
        if (silent) args.push_back("run_silent");
        return dir.run(OMBRECALC_BIN, args);
    }
    std::map<std::string, std::string> columns() {
        const test_support::Table table = test_support::splitTable(dir.read("out.txt"));
        std::map<std::string, std::string> m;
        if (table.size() < 2) return m;
        for (std::size_t i = 0; i < table[0].size() && i < table[1].size(); ++i)
            if (!table[0][i].empty()) m[table[0][i]] = table[1][i];
        return m;
    }
    // A batch file's text after its banner and heading: the call's output.
    std::string body(const std::string& name) {
        const std::string text = dir.read("batch/" + name);
        const std::string banner = "Ombrelin batch run summary file\n";
        std::size_t at = text.find(banner);
        if (at == std::string::npos) return "<no banner>";
        at = text.find('\n', at + banner.size());
        return text.substr(at + 1);
    }
};

const std::string cell = "\"p.omp\"\t";

// The lower triangle with its diagonal, every number and its tab, on one
// line (or one line per row).
template <class F>
std::string triangle(std::size_t n, bool diagonal, bool linePerRow, F value) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < (diagonal ? i + 1 : i); ++j) s += g(value(i, j)) + "\t";
        if (linePerRow) s += "\n";
    }
    return s;
}

// Cells of a text block, line by line.
std::vector<std::vector<double>> numbers(const std::string& block) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(block);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<double>& row = rows.emplace_back();
        std::istringstream cells(line);
        std::string c;
        while (std::getline(cells, c, '\t'))
            if (!c.empty()) row.push_back(std::stod(c));
    }
    return rows;
}

TEST_F(PairwiseProgram, PairwiseValuesColumnsAndBatchRows) {
    settings({});
    const ProgramResult r = run(project_text(dna, "DNA"), "POP_LEVEL\nPAIRWISE_FST\nPAIRWISE_PI\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Expected e(dna);
    const std::size_t n = dna.size();
    auto fst = [&](std::size_t i, std::size_t j) { return e.pairs[i][j].fst; };

    // The columns, in pair order (2,1), (3,1), (3,2), (4,1), ...
    const test_support::Table table = test_support::splitTable(dir.read("out.txt"));
    ASSERT_EQ(table.size(), 2u);
    std::vector<std::string> names, values;
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) names.push_back(std::string("FST_").append(std::to_string(i + 1)) + std::string("_").append(std::to_string(j + 1)));
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) names.push_back(std::string("PI_").append(std::to_string(i + 1)) + std::string("_").append(std::to_string(j + 1)));
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) values.push_back(g(e.pairs[i][j].fst));
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) values.push_back(g(e.pairs[i][j].piXY));
    std::vector<std::string> header(table[0].begin(), table[0].end()), line(table[1].begin(), table[1].end());
    while (!header.empty() && header.back().empty()) header.pop_back();
    while (!line.empty() && line.back().empty()) line.pop_back();
    EXPECT_EQ(header, names);
    EXPECT_EQ(line, values);

    EXPECT_EQ(body("FSTdist.sum"), cell + triangle(n, true, false, fst) + "\n");
    std::string vcomp = cell;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j)
            vcomp += i == j ? "0\t0\t" : g(e.pairs[i][j].va) + "\t" + g(e.pairs[i][j].va + e.pairs[i][j].vw) + "\t";
    EXPECT_EQ(body("VCompdist.sum"), vcomp + "\n");
    EXPECT_EQ(body("coanst_c.sum"),
              cell + triangle(n, true, false, [&](std::size_t i, std::size_t j) { return coancestry(fst(i, j)); }) + "\n");
    // The diagonal of the coancestry row is -ln(1 - 0), "-0".
    EXPECT_NE(body("coanst_c.sum").find(cell + "-0\t"), std::string::npos);
    EXPECT_EQ(body("slatkin.sum"),
              cell + triangle(n, true, false, [&](std::size_t i, std::size_t j) { return slatkin(fst(i, j)); }) + "\n");
    EXPECT_EQ(body("NM_value.sum"),
              cell + triangle(n, false, false, [&](std::size_t i, std::size_t j) { return m_value(fst(i, j)); }) + "\n");
    EXPECT_EQ(body("tau_uneq.sum"), cell + "\n");

    // pairdist.sum: the FST rows, then the P values of 110 permutations, all
    // multiples of 1 / 111.
    const std::string pairdist = body("pairdist.sum");
    const std::string fstRows = cell + triangle(n, true, true, fst);
    ASSERT_EQ(pairdist.substr(0, fstRows.size()), fstRows);
    const std::string pHeading = "p-Values matrix : No of permutations : 110\n";
    ASSERT_EQ(pairdist.substr(fstRows.size(), pHeading.size()), pHeading);
    const std::string pBlock = pairdist.substr(fstRows.size() + pHeading.size());
    ASSERT_EQ(pBlock.back(), '\n');
    ASSERT_EQ(pBlock.substr(pBlock.size() - 2), "\n\n");  // the call's closing line end
    const auto fstP = numbers(pBlock.substr(0, pBlock.size() - 1));
    ASSERT_EQ(fstP.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(fstP[i].size(), i);
        for (double p : fstP[i]) {
            EXPECT_NEAR(p * 111, std::round(p * 111), 1e-3) << p;
            EXPECT_GE(p, 0.0);
            EXPECT_LE(p, 1.0);
        }
    }
    // The pair of a and d is small enough to follow its permutations
    // exactly. The pair is taken as (a, d): a's four gene copies come first
    // (positions 0 to 3), d's two last (4 and 5). The permutations are not
    // independent draws: each one starts from the previous arrangement and
    // moves only d's second copy, which trades places with one of the five
    // earlier positions, drawn uniformly. The copy at position 4 so stays for
    // several permutations, and the first permutation starts from the
    // observed split itself. The number of the 110 permutations whose Va
    // reaches the observed one therefore spreads far more than a binomial
    // count: a bound of four binomial standard errors around the share of
    // splits that reach it (1/15) fails in about 2 % of runs. Its exact
    // distribution over this chain is the sound reference: the count printed
    // (P times 111) must not lie in a tail that the chain reaches with a
    // probability below 1e-5.
    {
        const std::vector<std::string>& d = dna[3].copies;
        std::vector<std::string> pooled = dna[0].copies;
        pooled.insert(pooled.end(), d.begin(), d.end());
        ASSERT_EQ(pooled.size(), 6u);
        // a's copies are only ever partners of the swap, so their order is
        // immaterial; d's two copies are the same sequence.
        ASSERT_EQ(d[0], d[1]);
        auto va = [&](int four, int five) {
            std::vector<GeneCopy> copies;
            for (int k = 0; k < 6; ++k) copies.push_back({0, k == four || k == five ? 1 : 0, 0, k});
            return test_support::nested_amova(
                       copies, [&](int x, int y) { return differences(pooled[static_cast<std::size_t>(x)], pooled[static_cast<std::size_t>(y)]); },
                       Hierarchy::populations)
                .var[0];
        };
        const double observed = va(4, 5);
        // The state: which copies sit at positions 4 and 5.
        bool reaches[6][6] = {};
        int reached = 0, splits = 0;
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y) {
                if (x == y) continue;
                const double v = va(x, y);
                reaches[x][y] = std::fabs(v - observed) < 1e-10 || v > observed;
                if (x < y) {
                    ++splits;
                    reached += reaches[x][y];
                }
            }
        EXPECT_EQ(splits, 15);
        EXPECT_EQ(reached, 1);  // the observed split alone
        constexpr int made = 110;
        // chance[x][y][c]: the probability of the state (x, y) with c
        // permutations counted so far.
        using Counts = std::vector<double>;
        std::vector<std::vector<Counts>> chance(6, std::vector<Counts>(6, Counts(made + 1, 0.0)));
        chance[4][5][0] = 1;
        for (int step = 0; step < made; ++step) {
            std::vector<std::vector<Counts>> next(6, std::vector<Counts>(6, Counts(made + 1, 0.0)));
            for (int x = 0; x < 6; ++x)
                for (int y = 0; y < 6; ++y)
                    for (int c = 0; c <= step; ++c) {
                        const double here = chance[x][y][c];
                        if (here == 0) continue;
                        // The partner at position 4 swaps the two; each of
                        // the four copies at positions 0 to 3 replaces y.
                        next[y][x][c + reaches[y][x]] += here / 5;
                        for (int z = 0; z < 6; ++z)
                            if (z != x && z != y) next[x][z][c + reaches[x][z]] += here / 5;
                    }
            chance.swap(next);
        }
        Counts count(made + 1, 0.0);
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y)
                for (int c = 0; c <= made; ++c) count[static_cast<std::size_t>(c)] += chance[x][y][c];
        const long printed = std::lround(fstP[3][0] * (made + 1));
        ASSERT_GE(printed, 0);
        ASSERT_LE(printed, made);
        double atLeast = 0, atMost = 0;
        for (int c = 0; c <= made; ++c) (c >= printed ? atLeast : atMost) += count[static_cast<std::size_t>(c)];
        atMost += count[static_cast<std::size_t>(printed)];
        EXPECT_GT(std::min(atLeast, atMost), 1e-5) << printed << " of " << made + 1;
    }

    // pairdiff.sum: PiX on the diagonal, PiXY above, the corrected value
    // below; then the P values of PiXY and of the corrected value, multiples
    // of 1 / 110.
    const std::string pairdiff = body("pairdiff.sum");
    ASSERT_EQ(pairdiff.substr(0, cell.size()), cell);
    const auto rows = numbers(pairdiff.substr(cell.size()));
    ASSERT_GE(rows.size(), 3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(rows[i].size(), n);
        for (std::size_t j = 0; j < n; ++j) {
            double expected = e.pi[i];
            if (i < j) expected = e.pairs[j][i].piXY;
            if (i > j) expected = e.pairs[i][j].piXY - (e.pi[i] + e.pi[j]) / 2;
            EXPECT_EQ(g(rows[i][j]), g(expected)) << i << "," << j;
        }
    }
    for (std::size_t i = 0; i < 2 * n; ++i) {
        ASSERT_EQ(rows[n + i].size(), i % n);
        for (double p : rows[n + i]) EXPECT_NEAR(p * 110, std::round(p * 110), 1e-3) << p;
    }
    EXPECT_EQ(pairdiff.substr(pairdiff.size() - 2), "\n\n");
}

TEST_F(PairwiseProgram, EachVectorByItsSettingAndItsKeyword) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> settings;
        const char* keywords;
        bool fstColumns, piColumns, fstRows, piRows;
    };
    const Case cases[] = {
        {"both", {}, "POP_LEVEL\nPAIRWISE_FST\nPAIRWISE_PI\n", true, true, true, true},
        {"FST keyword alone", {}, "POP_LEVEL\nPAIRWISE_FST\n", true, false, true, true},
        {"PI keyword alone", {}, "POP_LEVEL\nPAIRWISE_PI\n", false, true, true, true},
        {"FST values off", {{"PrintFstVals", "0"}}, "POP_LEVEL\nPAIRWISE_FST\nPAIRWISE_PI\n", false, true, false, true},
        {"differences off", {{"PrintMissIntermatchs", "0"}}, "POP_LEVEL\nPAIRWISE_FST\nPAIRWISE_PI\n", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings(c.settings);
        const ProgramResult r = run(project_text(dna, "DNA"), c.keywords);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::map<std::string, std::string> line = columns();
        EXPECT_EQ(line.count("FST_2_1"), c.fstColumns ? 1u : 0u);
        EXPECT_EQ(line.count("PI_4_3"), c.piColumns ? 1u : 0u);
        const std::string fstBody = body("FSTdist.sum"), piBody = body("pairdiff.sum");
        EXPECT_EQ(fstBody.size() > 2, c.fstRows) << fstBody;
        EXPECT_EQ(piBody.size() > cell.size() + 1, c.piRows) << piBody;
        if (!c.fstRows) {
            // Without FST values no stream gets the file-name cell.
            EXPECT_EQ(fstBody, "\n");
            EXPECT_NE(piBody.substr(0, cell.size()), cell);
            EXPECT_EQ(body("NM_value.sum"), "\n");
        }
        if (!c.piRows) {
            EXPECT_EQ(piBody, cell + "\n");
        }
    }
}

TEST_F(PairwiseProgram, DeltaMuSquaredOverTheLociBothSamplesHold) {
    // Two microsatellite loci; "far" has no data at the second locus.
    const std::vector<Sample> microsat = {
        {"near", {"12 20", "14 22", "16 20"}},
        {"mid", {"16 24", "18 24"}},
        {"far", {"30 ?", "26 ?", "28 ?", "24 ?"}},
    };
    settings({{"ComputePairwiseFST", "0"}, {"PrintMissIntermatchs", "0"}, {"PrintFstVals", "0"}, {"ComputeDeltaMuSqr", "1"}});
    const ProgramResult r = run(project_text(microsat, "MICROSAT"), "POP_LEVEL\nPAIRWISE_DMUSQR\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const double mean[3][2] = {{14, 62.0 / 3}, {17, 24}, {27, 0}};
    auto dmu = [&](int x, int y) {
        double sum = 0;
        int loci = 0;
        for (int l = 0; l < 2; ++l)
            if (mean[x][l] != 0 && mean[y][l] != 0) sum += (mean[x][l] - mean[y][l]) * (mean[x][l] - mean[y][l]), ++loci;
        return sum / loci;
    };
    const std::map<std::string, std::string> line = columns();
    EXPECT_EQ(line.at("DMUSQ_2_1"), g(dmu(1, 0)));
    EXPECT_EQ(line.at("DMUSQ_3_1"), g(dmu(2, 0)));
    EXPECT_EQ(line.at("DMUSQ_3_2"), g(dmu(2, 1)));
    EXPECT_EQ(line.at("DMUSQ_3_1"), g(13.0 * 13.0));
    EXPECT_EQ(line.count("FST_2_1"), 0u);
}

TEST_F(PairwiseProgram, DivergenceTimesRowsFollowTheirLayout) {
    settings({{"UnequalPopSizeDiv", "1"}, {"NumPermutationsFST", "0"}});
    const ProgramResult r = run(project_text(dna, "DNA"), "POP_LEVEL\nPAIRWISE_FST\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string tau = body("tau_uneq.sum");
    ASSERT_EQ(tau.substr(0, cell.size()), cell);
    const auto rows = numbers(tau.substr(cell.size()));
    // tau's triangle on one line, then k and theta0 one row per sample, no
    // P values without a test, and the closing line end.
    const std::size_t n = dna.size();
    ASSERT_EQ(rows.size(), 2 * n + 2);
    EXPECT_EQ(rows[0].size(), n * (n + 1) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(rows[1 + i].size(), i + 1);
        EXPECT_EQ(rows[1 + n + i].size(), i + 1);
    }
    // Distinct samples with variation: every pair has a divergence time.
    for (double t : rows[0]) EXPECT_GE(t, 0.0);
    EXPECT_TRUE(rows.back().empty());
    EXPECT_EQ(body("pairdist.sum").find("p-Values"), std::string::npos);
}

TEST_F(PairwiseProgram, EveryRefusedMantelSectionIsAReadFailure) {
    const std::vector<Sample> three = {{"north", {"ACGT", "ACGA"}}, {"east", {"ACGT", "TCGT"}}, {"south", {"TCGA", "TCGA", "ACGA"}}};
    settings({{"TaskNumber", "66560"}});
    {
        SCOPED_TRACE("accepted");
        const ProgramResult r = run(project_text(three, "DNA", "[[Mantel]]\n" + test_support::acceptedMantelSection()),
                                    "POP_LEVEL\nPAIRWISE_FST\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(dir.exists("omr_pro.txt"));
        EXPECT_NE(dir.read("out.txt").find("FST_3_2"), std::string::npos);
    }
    for (const test_support::RefusedMantelSection& c : test_support::refusedMantelSections()) {
        SCOPED_TRACE(c.rule);
        std::filesystem::remove(dir / "omr_pro.txt");
        if (c.externalName != nullptr) dir.write(c.externalName, c.externalText);
        const ProgramResult r = run(project_text(three, "DNA", "[[Mantel]]\n" + c.text), "POP_LEVEL\nPAIRWISE_FST\n");
        EXPECT_NE(r.status, 0);
        ASSERT_TRUE(dir.exists("omr_pro.txt"));
        EXPECT_EQ(dir.read("omr_pro.txt"), "error\n");
        EXPECT_EQ(dir.read("out.txt"), "");
    }
}

// A matrix size is refused, naming the key and the size, before its room
// is had: when the matrix data left in the file are too short for it, or
// when one matrix would not fit this machine.
TEST_F(PairwiseProgram, MantelSizesThatTheFileOrTheMachineCannotHoldAreRefusedFirst) {
    const std::vector<Sample> three = {{"north", {"ACGT", "ACGA"}}, {"east", {"ACGT", "TCGT"}}, {"south", {"TCGA", "TCGA", "ACGA"}}};
    settings({{"TaskNumber", "66560"}});
    const std::string labels = "YMatrixLabels={\"north\" \"east\" \"south\"}\n";
    const std::string used = "UsedYMatrixLabels={\"north\" \"east\" \"south\"}\n";
    auto refused = [&](const std::string& section) {
        const ProgramResult r = run(project_text(three, "DNA", "[[Mantel]]\n" + section), "POP_LEVEL\nPAIRWISE_FST\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(dir.read("out.txt"), "");
        return r.err;
    };
    dir.write("short.txt", "0\n1 0\n2 3 0\n");
    const struct {
        const char* data;
        const char* file;
    } shortData[] = {{"DistMatMantel={\n0\n1 0\n2 3 0\n}\n", "project file"},
                     {"DistMatMantel=EXTERN \"short.txt\"\n", "external file"}};
    for (const auto& d : shortData) {
        SCOPED_TRACE(d.file);
        const std::string err = refused("YMatrix=\"fst\"\nMatrixSize=5000\nMatrixNumber=2\n" + std::string(d.data) + labels + used);
        EXPECT_NE(err.find(std::string("ombrecalc: MatrixSize = 5000 of the Mantel section needs 5000 rows of distances, "
                                       "which the ") +
                           d.file + " is too short to hold\n"),
                  std::string::npos)
            << err;
    }
    const std::string err = refused("YMatrix=\"fst\"\nMatrixSize=2000000000\nMatrixNumber=2\n" + labels);
    EXPECT_TRUE(std::regex_search(err, std::regex("ombrecalc: MatrixSize = 2000000000 of the Mantel section asks for "
                                                  "[0-9]+ MB a matrix, more than the [0-9]+ MB of this machine\n")))
        << err;
    // Three labels for a size of 100000: refused with no matrix made.
    refused("YMatrix=\"fst\"\nMatrixSize=100000\nMatrixNumber=2\n" + labels + "DistMatMantel={\n0\n1 0\n2 3 0\n}\n" + used);
}

// Without a permutation test the pairs are computed from the haplotype
// counts: the same values as with one, for samples given copy by copy or
// as counts. Gene copies an int cannot count are refused by their number,
// before they are laid out.
TEST_F(PairwiseProgram, ValuesFromCountsAndLayoutsThatCannotBeHeld) {
    const Expected e(dna);
    std::string counted = "[Profile]\nNbSamples=4\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n[[Samples]]\n";
    for (const Sample& sample : dna) {
        std::map<std::string, int> counts;
        for (const std::string& c : sample.copies) ++counts[c];
        counted += "SampleName=\"" + sample.name + "\"\nSampleData={\n";
        for (const auto& [sequence, count] : counts) counted += "h" + sequence + " " + std::to_string(count) + " " + sequence + "\n";
        counted += "}\n";
    }
    counted += "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={\"a\" \"b\" \"c\" \"d\"}\n";
    for (const char* permutations : {"0", "100"}) {
        settings({{"NumPermutationsFST", permutations}});
        for (const std::string& project : {project_text(dna, "DNA"), counted}) {
            SCOPED_TRACE(std::string(permutations) + " permutations");
            const ProgramResult r = run(project, "POP_LEVEL\nPAIRWISE_FST\nPAIRWISE_PI\n");
            ASSERT_EQ(r.status, 0) << r.err;
            const auto line = test_support::statisticsByName(dir.read("out.txt"));
            for (std::size_t i = 1; i < dna.size(); ++i)
                for (std::size_t j = 0; j < i; ++j) {
                    const std::string pair = std::to_string(i + 1) + "_" + std::to_string(j + 1);
                    EXPECT_EQ(line.at("FST_" + pair), g(e.pairs[i][j].fst)) << pair;
                    EXPECT_EQ(line.at("PI_" + pair), g(e.pairs[i][j].piXY)) << pair;
                }
        }
    }
    const std::string huge = "[Profile]\nNbSamples=2\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n[[Samples]]\n"
                             "SampleName=\"many\"\nSampleData={\nh1 2147483645 ACGT\nh2 2 ACGA\n}\n"
                             "SampleName=\"few\"\nSampleData={\nh3 2 TCGA\n}\n"
                             "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={\"many\" \"few\"}\n";
    for (const char* permutations : {"0", "100"}) {
        SCOPED_TRACE(std::string(permutations) + " permutations");
        settings({{"NumPermutationsFST", permutations}});
        const ProgramResult r = run(huge, "POP_LEVEL\nPAIRWISE_FST\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("ombrecalc: the samples hold 2147483649 gene copies, which the AMOVA lays out in "),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(dir.read("out.txt"), "");
    }
}

TEST_F(PairwiseProgram, ExactTestAndAssignmentShowOnlyTheProgressLine) {
    dir.copyFixture("ombrecalc/diploid_microsat.omp");
    settings({{"TaskNumber", std::to_string(1 | 0x2000 | 0x8000)}, {"NumPermutPopDiff", "1"}, {"NumDememoPopDiff", "100"},
              {"InitialConditionsEM", "2"}});
    dir.write("ssdefs.txt", "POP_LEVEL\nMEAN_K\n");
    const ProgramResult r = dir.run(OMBRECALC_BIN, {"diploid_microsat.omp", "out.txt", "0", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Making population differentiation test..."), std::string::npos) << r.out;
    EXPECT_NE(dir.read("out.txt").find("mean_K"), std::string::npos);
}

}  // namespace
