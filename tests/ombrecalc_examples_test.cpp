// The ombrecalc examples of examples/ombrecalc/, run as README.md and
// docs/ombrecalc.md tell users to run them, their statistics checked against
// values computed here from the gene copies of the example projects; and the
// manual's statements about the settings file and the files a run leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/nested_amova.h"
#include "support/ombrecalc_inputs.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;
using test_support::ScratchDir;

// TEST_DATA_DIR lies two levels below the source root, so the root is reached from it and not from
// the folder the tests are started in. The manuals, the example projects and the engine's source
// are read through this path.
const fs::path sourceRoot = fs::path(TEST_DATA_DIR) / ".." / "..";
const fs::path examplesRoot = sourceRoot / "examples" / "ombrecalc";

// ---- the commands the manual names ----------------------------------------

// Example folder to the arguments of the ombrecalc line that follows its
// "cp -r examples/ombrecalc/<folder> ..." line in a manual file.
std::map<std::string, std::vector<std::string>> commandsIn(const fs::path& manual) {
    // A copy line leaves its folder pending until the next line whose first word is exactly
    // ombrecalc, however many lines lie between. When a folder is given two commands, the later
    // one replaces the earlier.
    std::map<std::string, std::vector<std::string>> commands;
    const std::regex copyLine(R"(^\s*cp -r examples/ombrecalc/(\w+) )");
    std::string folder;
    for (const std::string& line : test_support::splitLines(test_support::readFile(manual))) {
        std::smatch m;
        if (std::regex_search(line, m, copyLine)) {
            folder = m[1];
            continue;
        }
        // A trailing remark after '#' must not become arguments. Without a '#' the find gives npos
        // and substr keeps the whole line.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string program;
        if (folder.empty() || !(words >> program) || program != "ombrecalc") continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        commands[folder] = args;
        // Forgetting the folder ties one command to one copy line: a further ombrecalc line is
        // passed over until another example is copied.
        folder.clear();
    }
    return commands;
}

std::set<std::string> exampleFolders() {
    std::set<std::string> names;
    // Plain files lying beside the example folders are not examples and would upset the comparison
    // with the folders named in the manual.
    for (const auto& entry : fs::directory_iterator(examplesRoot))
        if (entry.is_directory()) names.insert(entry.path().filename().string());
    return names;
}

// Column name to number; the tab after the last item leaves an empty field.
std::map<std::string, double> valuesOf(const std::string& statistics) {
    // std::stod throws on a field that does not begin with a number, so a column written as text
    // ends the test with an exception and is not silently dropped.
    std::map<std::string, double> values;
    for (const auto& [name, text] : test_support::statisticsByName(statistics))
        if (!name.empty()) values[name] = std::stod(text);
    return values;
}

// The header keeps the order of the columns, which the map by name loses. Both stay empty when no
// statistics file of exactly two lines was left, so a test asserts the status in result before it
// looks at values.
struct ExampleRun {
    ProgramResult result;
    std::vector<std::string> header;
    std::map<std::string, double> value;
};

// Copies the example folder into the scratch folder and runs the manual's
// command there.
ExampleRun runExample(const ScratchDir& dir, const std::string& folder, const std::vector<std::string>& args) {
    // Working on a copy keeps the files a run leaves out of the source tree. copy_file throws when
    // the target exists, so a scratch folder takes an example once.
    for (const auto& entry : fs::directory_iterator(examplesRoot / folder))
        fs::copy_file(entry.path(), dir / entry.path().filename().string());
    ExampleRun run;
    run.result = dir.run(OMBRECALC_BIN, args);
    // The second argument is the name of the statistics file. Returning early keeps the program's
    // status and error text for the caller to report.
    if (args.size() < 2 || !dir.exists(args[1])) return run;
    test_support::Table table = test_support::splitTable(dir.read(args[1]));
    // One run without appending gives a header line and a values line. Any other shape is left
    // unread, and the checks on columns then fail by name.
    if (table.size() != 2) return run;
    for (const std::string& name : table[0])
        if (!name.empty()) run.header.push_back(name);
    run.value = valuesOf(dir.read(args[1]));
    return run;
}

// ---- values by hand -------------------------------------------------------

// A gene copy: its loci (sites of a sequence, or allele sizes).
using Copy = std::vector<int>;
using Sample = std::vector<Copy>;

// Each character becomes its integer code, so letters and allele sizes go through the same
// functions. Only equality matters for sequences, and upper and lower case would count as
// different here.
Sample sequences(const std::vector<std::pair<std::string, int>>& lines) {
    Sample s;
    for (const auto& [sequence, count] : lines)
        for (int i = 0; i < count; ++i) s.push_back(Copy(sequence.begin(), sequence.end()));
    return s;
}

// Copies are joined with their repeats kept, since the frequencies in the pooled sample weigh each
// sample by its size.
Sample pooled(std::initializer_list<Sample> samples) {
    Sample all;
    for (const Sample& s : samples) all.insert(all.end(), s.begin(), s.end());
    return all;
}

// Both copies must have the same number of loci, as the length is taken from the first. ACGTACGTAC
// against ACCTACGTTC gives 2, for the third and the ninth site.
int differences(const Copy& a, const Copy& b) {
    int d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
    return d;
}

// The unbiased form n/(n-1) * (1 - sum of squared frequencies), which needs at least two items.
// Counts 2, 1, 1 give 4/3 * (1 - 6/16) = 5/6.
double diversity(const std::vector<int>& items) {
    std::map<int, int> counts;
    for (int x : items) ++counts[x];
    const double n = static_cast<double>(items.size());
    double squares = 0;
    for (const auto& [x, c] : counts) squares += (c / n) * (c / n);
    return n / (n - 1) * (1 - squares);
}

// Reads one column of the sample, so that the functions on plain integers can serve for each locus
// in turn.
std::vector<int> locus(const Sample& s, std::size_t l) {
    std::vector<int> alleles;
    for (const Copy& c : s) alleles.push_back(c[l]);
    return alleles;
}

int distinctCount(const std::vector<int>& items) { return static_cast<int>(std::set<int>(items.begin(), items.end()).size()); }

int haplotypes(const Sample& s) { return static_cast<int>(std::set<Copy>(s.begin(), s.end()).size()); }

// Equal copies get one integer label, which turns whole haplotypes into items that diversity() can
// count. The labels follow the order of the map, but only their frequencies enter the result.
double haplotypeDiversity(const Sample& s) {
    std::map<Copy, int> counts;
    for (const Copy& c : s) ++counts[c];
    std::vector<int> classes;
    int id = 0;
    for (const auto& [copy, c] : counts) {
        classes.insert(classes.end(), static_cast<std::size_t>(c), id);
        ++id;
    }
    return diversity(classes);
}

// A site counts once however many states it shows, because the comparison adds 0 or 1. The sample
// must not be empty, as the number of sites comes from its first copy.
int segregatingSites(const Sample& s) {
    int S = 0;
    for (std::size_t l = 0; l < s[0].size(); ++l) S += distinctCount(locus(s, l)) > 1;
    return S;
}

// Every unordered pair is taken once, and pairs is counted in the inner loop's step. For north the
// six pairs differ by 0, 1, 2, 1, 2 and 1, so the mean is 7/6. Fewer than two copies would give
// 0/0.
double meanPairwise(const Sample& s) {
    double sum = 0;
    int pairs = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t j = i + 1; j < s.size(); ++j, ++pairs) sum += differences(s[i], s[j]);
    return sum / pairs;
}

// The mean distance between two copies of the sample.
double meanPairwiseBy(const Sample& s, const std::function<double(const Copy&, const Copy&)>& distance) {
    double sum = 0;
    int pairs = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t j = i + 1; j < s.size(); ++j, ++pairs) sum += distance(s[i], s[j]);
    return sum / pairs;
}

// Every copy of one sample meets every copy of the other, with nothing taken off for the variation
// within samples. North against south sums to 16 over 16 pairs, hence 1.
double meanBetween(const Sample& a, const Sample& b) {
    double sum = 0;
    for (const Copy& x : a)
        for (const Copy& y : b) sum += differences(x, y);
    return sum / static_cast<double>(a.size() * b.size());
}

// The difference between the mean pairwise distance and S/a1, over its standard deviation. S must
// be above 0, or the quotient is 0/0. The constants are written with 1.0, 2.0 and 3.0 to keep the
// divisions out of integer arithmetic.
double tajimaD(int n, int S, double pi) {
    double a1 = 0, a2 = 0;
    for (int i = 1; i < n; ++i) a1 += 1.0 / i, a2 += 1.0 / (i * i);
    const double b1 = (n + 1.0) / (3.0 * (n - 1)), b2 = 2.0 * (n * n + n + 3.0) / (9.0 * n * (n - 1));
    const double c1 = b1 - 1 / a1, c2 = b2 - (n + 2.0) / (a1 * n) + a2 / (a1 * a1);
    const double e1 = c1 / a1, e2 = c2 / (a1 * a1 + a2);
    return (pi - S / a1) / std::sqrt(e1 * S + e2 * S * (S - 1));
}

// Fu's Fs: S' = P(K >= k) under Ewens' sampling formula with theta = pi.
double fuFs(int n, int k, double theta) {
    // Unsigned Stirling numbers of the first kind, row n.
    std::vector<std::vector<double>> s(static_cast<std::size_t>(n) + 1, std::vector<double>(static_cast<std::size_t>(n) + 1, 0));
    // The recurrence needs this seed. Row 4 comes out as 0, 6, 11, 6, 1, the number of
    // permutations of four items with 0 to 4 cycles.
    s[0][0] = 1;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) s[i][j] = s[i - 1][j - 1] + (i - 1) * s[i - 1][j];
    double rising = 1;
    // Builds theta (theta + 1) ... (theta + n - 1), the normalising factor that makes the terms
    // for 1 to n haplotypes sum to 1.
    for (int i = 0; i < n; ++i) rising *= theta + i;
    double atLeast = 0;
    // South has n = 4, k = 2 and theta = 0.5: (2.75 + 0.75 + 0.0625) / 6.5625 = 0.542857, and the
    // logit of that is about 0.172. With k = 1 the probability would be 1 and the logit unbounded,
    // so k must be at least 2.
    for (int j = k; j <= n; ++j) atLeast += s[n][j] * std::pow(theta, j) / rising;
    return std::log(atLeast / (1 - atLeast));
}

// The textbook AMOVA of the samples, in groups (one group: samples only),
// the squared distance between two copies being their number of differences.
test_support::NestedAmova amovaOf(const std::vector<std::vector<Sample>>& groups,
                                  const std::function<double(const Copy&, const Copy&)>& distance = differences) {
    std::vector<test_support::GeneCopy> copies;
    std::vector<Copy> haplotype;
    // The number runs on across the groups and does not restart in each, so samples of different
    // groups never share one.
    int population = 0;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const Sample& s : groups[g]) {
            for (const Copy& c : s) {
                // The third number is new for each copy, so no two copies are tied together as one
                // individual. The fourth is the copy's place in haplotype, which is where the
                // distance function looks it up; both sizes are taken before the pushes.
                copies.push_back({static_cast<int>(g), population, static_cast<int>(copies.size()),
                                  static_cast<int>(haplotype.size())});
                haplotype.push_back(c);
            }
            ++population;
        }
    // A single group has no level above the samples, so the hierarchy with groups is asked for
    // only when there are at least two. Then fct and fsc carry meaning beside fst.
    return test_support::nested_amova(
        copies, [&](int a, int b) { return distance(haplotype[static_cast<std::size_t>(a)], haplotype[static_cast<std::size_t>(b)]); },
        groups.size() > 1 ? test_support::Hierarchy::groups : test_support::Hierarchy::populations);
}

// The inner braces make the samples the only group, which selects the flat analysis.
double fstOf(const std::vector<Sample>& samples) { return amovaOf({samples}).fst; }

// Per-locus means of one sample of allele sizes, against the pooled loci.
struct MicrosatValues {
    // The fields start at zero because microsatValues() adds each locus's share to them.
    double K = 0, H = 0, R = 0, GW = 0, NGW = 0;
};

// Both samples must have the same loci in the same order. Each locus adds its value divided by L,
// so the fields are means when the loop ends.
MicrosatValues microsatValues(const Sample& s, const Sample& all) {
    MicrosatValues v;
    const std::size_t L = s[0].size();
    for (std::size_t l = 0; l < L; ++l) {
        const std::vector<int> a = locus(s, l), p = locus(all, l);
        const int k = distinctCount(a);
        const int range = *std::max_element(a.begin(), a.end()) - *std::min_element(a.begin(), a.end());
        const int pooledRange = *std::max_element(p.begin(), p.end()) - *std::min_element(p.begin(), p.end());
        v.K += k / static_cast<double>(L);
        v.H += diversity(a) / static_cast<double>(L);
        v.R += range / static_cast<double>(L);
        // The + 1 counts the sizes possible within the range and keeps a locus with one allele at
        // 1 / 1. Alpha's first locus has 3 alleles over a range of 4, hence 3/5.
        v.GW += k / (range + 1.0) / static_cast<double>(L);
        // The same allele count over the range of all samples together: alpha's first locus gives
        // 3/11, as the pooled sizes run from 10 to 20. This can never exceed the value above,
        // since the pooled range is at least the sample's.
        v.NGW += k / (pooledRange + 1.0) / static_cast<double>(L);
    }
    return v;
}

// The squared difference of the mean allele sizes, averaged over loci.
double deltaMuSquared(const Sample& a, const Sample& b) {
    // The means of alpha and beta are 11.3333 and 11.5 at the first locus, 20.6667 and 21 at the
    // second. The squares 0.02778 and 0.11111 average to 0.06944.
    auto mean = [](const Sample& s, std::size_t l) {
        double sum = 0;
        for (const Copy& c : s) sum += c[l];
        return sum / static_cast<double>(s.size());
    };
    double sum = 0;
    for (std::size_t l = 0; l < a[0].size(); ++l) sum += (mean(a, l) - mean(b, l)) * (mean(a, l) - mean(b, l));
    return sum / static_cast<double>(a[0].size());
}

// The values line prints six significant digits.
void expectValue(const ExampleRun& run, const std::string& column, double expected) {
    // The tolerance is relative above 1 and absolute below it, so values near zero are not held to
    // digits that were not printed. The assertion leaves only this function; the calling test goes
    // on to its other columns.
    auto at = run.value.find(column);
    ASSERT_NE(at, run.value.end()) << "no column " << column;
    EXPECT_NEAR(at->second, expected, 1e-5 * std::max(1.0, std::fabs(expected))) << column;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// ---- the examples ---------------------------------------------------------

// The gene copies of examples/ombrecalc/dna/lakes.omp.
const Sample north = sequences({{"ACGTACGTAC", 2}, {"ACGTACGTTC", 1}, {"ACCTACGTTC", 1}});
// Its one variable site, the first, is constant in north, and north's two variable sites are
// constant here. That gives 2 and 1 private sites and 3 in total. The common sequence is shared,
// so the pooled haplotypes number 4 and not 5.
const Sample south = sequences({{"ACGTACGTAC", 3}, {"TCGTACGTAC", 1}});

// The gene copies of examples/ombrecalc/microsat/regions.omp, as read (the
// phase is unknown, the statistics do not depend on it).
const Sample alpha = {{10, 20}, {12, 20}, {10, 22}, {10, 20}, {12, 20}, {14, 22}};
// Two rows are the two gene copies of one individual, but the functions above treat each row as a
// copy on its own.
const Sample beta = {{10, 24}, {10, 20}, {16, 20}, {10, 20}};
// At neither locus does it share an allele with alpha or beta, so the split between the two groups
// is strong. The size 20 occurs elsewhere only at the other locus, and loci are never mixed.
const Sample gammaSample = {{18, 26}, {20, 28}, {18, 26}, {20, 28}};

// Comparing the maps checks the arguments as well as the folder names, so the two manuals have to
// give the same command for an example. A new example folder must be described in both and added
// to the fixed list at the end.
TEST(OmbrecalcExamples, TheManualNamesEveryExampleFolderWithOneCommand) {
    const auto inReadme = commandsIn(sourceRoot / "README.md");
    const auto inDocs = commandsIn(sourceRoot / "docs" / "ombrecalc.md");
    std::set<std::string> named;
    for (const auto& [folder, args] : inReadme) named.insert(folder);
    EXPECT_EQ(named, exampleFolders());
    EXPECT_EQ(inReadme, inDocs);
    EXPECT_EQ(exampleFolders(), (std::set<std::string>{"dna", "microsat"}));
}

// The command comes from the README, so this also shows that the line a user copies works in a
// fresh folder. The whole header is compared, which fixes the order of the columns and not only
// their presence.
TEST(OmbrecalcExamples, HaploidDnaAgainstHandValues) {
    const auto commands = commandsIn(sourceRoot / "README.md");
    ASSERT_EQ(commands.count("dna"), 1u);
    ScratchDir dir;
    const ExampleRun run = runExample(dir, "dna", commands.at("dna"));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.header,
              words("K_1 K_2 mean_K tot_K H_1 H_2 mean_H S_1 S_2 prS_1 prS_2 mean_S tot_S D_1 D_2 mean_D "
                    "FS_1 FS_2 mean_FS Pi_1 Pi_2 mean_Pi FST FST_2_1 PI_2_1"));

    const Sample samples[] = {north, south};
    std::vector<double> K, H, S, D, FS, Pi;
    for (const Sample& s : samples) {
        const int n = static_cast<int>(s.size());
        K.push_back(haplotypes(s));
        H.push_back(haplotypeDiversity(s));
        S.push_back(segregatingSites(s));
        Pi.push_back(meanPairwise(s));
        D.push_back(tajimaD(n, segregatingSites(s), meanPairwise(s)));
        FS.push_back(fuFs(n, haplotypes(s), meanPairwise(s)));
    }
    // The columns number the samples from 1, the arrays from 0.
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i + 1);
        expectValue(run, "K_" + n, K[i]);
        expectValue(run, "H_" + n, H[i]);
        expectValue(run, "S_" + n, S[i]);
        expectValue(run, "Pi_" + n, Pi[i]);
        expectValue(run, "D_" + n, D[i]);
        expectValue(run, "FS_" + n, FS[i]);
        // Sites that vary in this sample and in no other.
        const Sample& other = samples[1 - i];
        // Two samples make "no other" simply the one at 1 - i. A site counts when it varies here
        // and has one state there, whatever that state is.
        int privateSites = 0;
        for (std::size_t l = 0; l < north[0].size(); ++l)
            privateSites += distinctCount(locus(samples[i], l)) > 1 && distinctCount(locus(other, l)) == 1;
        expectValue(run, "prS_" + n, privateSites);
    }
    // Both samples weigh the same, whatever their sizes. The lambda reads exactly two entries.
    auto mean = [](const std::vector<double>& x) { return (x[0] + x[1]) / 2; };
    expectValue(run, "mean_K", mean(K));
    expectValue(run, "mean_H", mean(H));
    expectValue(run, "mean_S", mean(S));
    expectValue(run, "mean_D", mean(D));
    expectValue(run, "mean_FS", mean(FS));
    expectValue(run, "mean_Pi", mean(Pi));
    expectValue(run, "tot_K", haplotypes(pooled({north, south})));
    expectValue(run, "tot_S", segregatingSites(pooled({north, south})));
    expectValue(run, "FST", fstOf({north, south}));
    // With two samples the pair is the whole data set, so the pairwise value must agree with the
    // global FST.
    expectValue(run, "FST_2_1", fstOf({north, south}));
    expectValue(run, "PI_2_1", meanBetween(north, south));
    // The manual's table, as printed.
    expectValue(run, "FST", 1.0 / 6);
    // These two literals do not pass through the helpers, so an error shared by helper and program
    // would still show. South has S = 1 and a mean pairwise distance of 0.5: (0.5 - 1/1.83333) /
    // 0.07423 = -0.6124.
    expectValue(run, "D_2", -0.612372);
}

TEST(OmbrecalcExamples, DiploidMicrosatellitesWithGroupsAgainstHandValues) {
    const auto commands = commandsIn(sourceRoot / "README.md");
    ASSERT_EQ(commands.count("microsat"), 1u);
    ScratchDir dir;
    const ExampleRun run = runExample(dir, "microsat", commands.at("microsat"));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    // The group level first, on the same lines.
    EXPECT_EQ(run.header,
              words("gr_K_1 gr_K_2 gr_mean_K gr_tot_K gr_H_1 gr_H_2 gr_mean_H gr_GW_1 gr_GW_2 gr_mean_GW gr_tot_GW "
                    "gr_NGW_1 gr_NGW_2 gr_R_1 gr_R_2 gr_mean_R gr_tot_R gr_FST gr_FST_2_1 gr_DMUSQ_2_1 "
                    "K_1 K_2 K_3 mean_K tot_K H_1 H_2 H_3 mean_H GW_1 GW_2 GW_3 mean_GW tot_GW "
                    "NGW_1 NGW_2 NGW_3 R_1 R_2 R_3 mean_R tot_R FST FCT FSC FST_2_1 FST_3_1 FST_3_2 "
                    "DMUSQ_2_1 DMUSQ_3_1 DMUSQ_3_2"));

    // The pooled loci serve both levels: they give the totals and the range that NGW divides by.
    const Sample all = pooled({alpha, beta, gammaSample});
    const std::size_t L = 2;
    double totK = 0, totR = 0, totGW = 0;
    for (std::size_t l = 0; l < L; ++l) {
        const std::vector<int> p = locus(all, l);
        const int range = *std::max_element(p.begin(), p.end()) - *std::min_element(p.begin(), p.end());
        // The divisor 2.0 is the number of loci, L, and has to change with it. The loci hold 6 and
        // 5 alleles over ranges of 10 and 8, so the total K is 5.5 and the total R is 9.
        totK += distinctCount(p) / 2.0;
        totR += range / 2.0;
        totGW += distinctCount(p) / (range + 1.0) / 2.0;
    }
    struct Level {
        std::string prefix;
        std::vector<Sample> samples;
    };
    // A group is its samples pooled into one. At the group level alpha and beta become a single
    // sample of ten copies, and gamma stays as it is.
    const Level levels[] = {{"gr_", {pooled({alpha, beta}), gammaSample}}, {"", {alpha, beta, gammaSample}}};
    for (const Level& level : levels) {
        SCOPED_TRACE(level.prefix.empty() ? "samples" : "groups");
        double meanK = 0, meanH = 0, meanGW = 0, meanR = 0;
        const double n = static_cast<double>(level.samples.size());
        for (std::size_t i = 0; i < level.samples.size(); ++i) {
            std::string c = "_";
            c += std::to_string(i + 1);
            const MicrosatValues v = microsatValues(level.samples[i], all);
            expectValue(run, level.prefix + "K" + c, v.K);
            expectValue(run, level.prefix + "H" + c, v.H);
            expectValue(run, level.prefix + "GW" + c, v.GW);
            expectValue(run, level.prefix + "NGW" + c, v.NGW);
            expectValue(run, level.prefix + "R" + c, v.R);
            // An unweighted mean over the samples of the level: the pooled group of ten copies
            // counts no more than gamma with four.
            meanK += v.K / n, meanH += v.H / n, meanGW += v.GW / n, meanR += v.R / n;
            // Pairs are named with the higher number first, as in FST_2_1, and each pair is
            // written once. Hence j stays below i.
            for (std::size_t j = 0; j < i; ++j) {
                const std::string pair = c + "_" + std::to_string(j + 1);
                expectValue(run, level.prefix + "FST" + pair, fstOf({level.samples[i], level.samples[j]}));
                expectValue(run, level.prefix + "DMUSQ" + pair, deltaMuSquared(level.samples[i], level.samples[j]));
            }
        }
        expectValue(run, level.prefix + "mean_K", meanK);
        expectValue(run, level.prefix + "mean_H", meanH);
        expectValue(run, level.prefix + "mean_GW", meanGW);
        expectValue(run, level.prefix + "mean_R", meanR);
        // The totals pool all copies whatever the level, so the same three numbers are expected
        // with and without the gr_ prefix.
        expectValue(run, level.prefix + "tot_K", totK);
        expectValue(run, level.prefix + "tot_R", totR);
        expectValue(run, level.prefix + "tot_GW", totGW);
    }
    // Two pooled groups in one flat group: the global FST is the pair's.
    expectValue(run, "gr_FST", fstOf({pooled({alpha, beta}), gammaSample}));
    // At the sample level the design is nested, two samples in the first group and one in the
    // second. FST here comes from that hierarchy and not from the flat analysis used for the group
    // level.
    const test_support::NestedAmova f = amovaOf({{alpha, beta}, {gammaSample}});
    expectValue(run, "FST", f.fst);
    expectValue(run, "FCT", f.fct);
    expectValue(run, "FSC", f.fsc);
}

// The forms of the manual's project-file section, each on a small project
// whose K and H are plain: relative frequencies, a tab separator and no
// SampleSize, a haplotype list named by identifiers with a sample in an
// external file of the project's folder (run from another folder), words of
// standard data, counts of frequency data, lower-case DNA.
TEST(OmbrecalcExamples, ProjectFileFormsTheManualShows) {
    // Shared by the forms that have one haploid sample. The form with a haplotype list needs two
    // samples and writes its own profile.
    const std::string haploid = "[Profile]\nNbSamples=1\nGenotypicData=0\n";
    struct Case {
        const char* name;
        std::string project;
        std::map<std::string, std::string> files;  // beside the project
        std::map<std::string, double> expected;
    };
    // Expected values follow from the counts. Relative frequencies 0.75 and 0.25 of 4 copies are 3
    // and 1, so H is 0.5. In the haplotype list, acgt and ACGA must differ at one site only; were
    // case to count, S_1 would be 4. In sample b, four of the six pairs differ at one site, so
    // Pi_2 is 2/3.
    const Case cases[] = {
        {"relative frequencies",
         haploid + "DataType=DNA\nLocusSeparator=NONE\nFrequency=REL\n[Data]\n[[Samples]]\nSampleName=\"a\"\n"
                   "SampleSize=4\nSampleData={\nh1 0.75 ACGT\nh2 0.25 ACGA\n}\n",
         {},
         {{"K_1", 2}, {"H_1", 4.0 / 3 * (1 - 9.0 / 16 - 1.0 / 16)}, {"S_1", 1}}},
        {"tab separator, no SampleSize",
         haploid + "DataType=DNA\nLocusSeparator=TAB\n[Data]\n[[Samples]]\nSampleName=\"a\"\n"
                   "SampleData={\nh1 2 A\tC\tG\nh2 1 A\tC\tT\n}\n",
         {},
         {{"K_1", 2}, {"H_1", 2.0 / 3}, {"S_1", 1}, {"Pi_1", 2.0 / 3}}},
        {"haplotype list and external sample",
         "[Profile]\nNbSamples=2\nGenotypicData=0\nDataType=DNA\nLocusSeparator=NONE\n[Data]\n"
         "[[HaplotypeDefinition]]\nHaplListName=\"list\"\nHaplList={\nh1 acgt\nh2 ACGA\nh3 TCGA\n}\n"
         "[[Samples]]\nSampleName=\"a\"\nSampleData={\nh1 3\nh2 1\n}\n"
         "SampleName=\"b\"\nSampleData=EXTERN \"b.txt\"\n",
         {{"b.txt", "h2 2\nh3 2 TCGA\n"}},
         {{"K_1", 2}, {"H_1", 0.5}, {"S_1", 1}, {"K_2", 2}, {"H_2", 2.0 / 3}, {"Pi_2", 2.0 / 3}}},
        {"standard data",
         haploid + "DataType=STANDARD\nLocusSeparator=WHITESPACE\n[Data]\n[[Samples]]\nSampleName=\"a\"\n"
                   "SampleSize=3\nSampleData={\nh1 2 red tall\nh2 1 blue tall\n}\n",
         {},
         {{"K_1", 2}, {"H_1", 2.0 / 3}}},
        {"frequency data",
         haploid + "DataType=FREQUENCY\n[Data]\n[[Samples]]\nSampleName=\"a\"\nSampleSize=4\n"
                   "SampleData={\nt1 2\nt2 1\nt3 1\n}\n",
         {},
         {{"K_1", 3}, {"H_1", 4.0 / 3 * (1 - 0.25 - 1.0 / 16 - 1.0 / 16)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("data/project.omp", c.project);
        for (const auto& [name, text] : c.files) dir.write("data/" + name, text);
        // The run starts in a folder of its own, so that the external file b.txt can be found only
        // by looking beside the project.
        fs::create_directories(dir / "work");
        // The choice of statistics and the settings are read from the working folder, so they go
        // there and not beside the project.
        for (const char* name : {"ssdefs.txt", "omr_run.oms"})
            fs::copy_file(examplesRoot / "dna" / name, dir / "work" / name);
        ProgramResult r = test_support::runProgram(OMBRECALC_BIN, {"../data/project.omp", "stats.txt", "0", "1"},
                                                   dir / "work");
        ASSERT_EQ(r.status, 0) << r.err;
        ExampleRun run;
        run.value = valuesOf(dir.read("work/stats.txt"));
        // Only the listed columns are compared; the DNA example's choice of statistics writes more
        // than these.
        for (const auto& [column, value] : c.expected) expectValue(run, column, value);
        // The result folder goes beside the project.
        EXPECT_TRUE(dir.exists("data/project.res"));
    }
}

// ---- the manual's statements ----------------------------------------------

std::vector<std::string> backticked(const std::string& text) {
    std::vector<std::string> found;
    // The pattern needs a named object, because the iterators keep a pointer to it while they run.
    const std::regex quoted("`([^`]+)`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

// The keyword table of the manual: the keywords of its first cells and the
// columns of its second cells.
void manualKeywordTable(std::set<std::string>& keywords, std::set<std::string>& columns) {
    bool inTable = false;
    for (const std::string& line : test_support::splitLines(test_support::readFile(sourceRoot / "docs" / "ombrecalc.md"))) {
        if (line.rfind("| keyword | columns |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        // The first line that does not begin with a bar ends the table, so later tables of the
        // manual add no keywords.
        if (line.rfind("|", 0) != 0) break;
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
        // The leading bar makes the cell at 0 empty, so the keywords stand in cell 1 and the
        // columns in cell 2. The line of dashes below the header has the same shape and is
        // skipped.
        if (cells.size() < 3 || cells[1].find("---") != std::string::npos) continue;
        for (const std::string& k : backticked(cells[1])) keywords.insert(k);
        for (const std::string& c : backticked(cells[2])) columns.insert(c);
    }
}

// A column of a statistics line as the manual writes it: no level prefix,
// K_i for K_1, FST_r_c for FST_2_1.
std::string columnPattern(std::string column) {
    // The prefix goes first, so that gr_FST_2_1 and FST_2_1 both end as FST_r_c.
    if (column.rfind("gr_", 0) == 0) column.erase(0, 3);
    // The pair of numbers must be replaced before the single one, which would otherwise turn
    // FST_2_1 into FST_2_i.
    column = std::regex_replace(column, std::regex("_[0-9]+_[0-9]+$"), "_r_c");
    return std::regex_replace(column, std::regex("_[0-9]+$"), "_i");
}

TEST(OmbrecalcExamples, EveryKeywordOfTheEngineIsInTheManualWithItsColumns) {
    // The engine's own keyword table.
    const std::string source = test_support::readFile(sourceRoot / "engine" / "run" / "sum_stat.cpp");
    std::set<std::string> engine;
    // Matches an entry by its brace, its quoted name in capitals and the member pointer behind it.
    // Changing how the engine writes these entries means changing this pattern too.
    const std::regex entry(R"re(\{"([A-Z_]+)", &TSumStat::)re");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), entry); it != std::sregex_iterator(); ++it)
        engine.insert((*it)[1]);
    // A pattern that no longer fits the source would find few names or none; this stops the test
    // there, with a plainer failure than the comparisons below.
    ASSERT_GT(engine.size(), 40u);
    std::set<std::string> documented, columns;
    manualKeywordTable(documented, columns);
    documented.insert({"POP_LEVEL", "GROUP_LEVEL"});  // the levels, told above the table
    EXPECT_EQ(documented, engine);

    // Every keyword at both levels on both examples: every column written is
    // one the manual names, and only the individual-level indices are not
    // written by these designs.
    std::string everyKeyword;
    // One keyword to a line, the two level keywords among them, which is what brings the gr_
    // columns into the output.
    for (const std::string& k : engine) everyKeyword += k + "\n";
    std::set<std::string> written;
    for (const auto& [folder, project] : {std::pair{"dna", "lakes.omp"}, std::pair{"microsat", "regions.omp"}}) {
        SCOPED_TRACE(folder);
        ScratchDir dir;
        for (const auto& e : fs::directory_iterator(examplesRoot / folder))
            fs::copy_file(e.path(), dir / e.path().filename().string());
        // Replaces the example's own choice of statistics, copied just before, with the full list.
        dir.write("ssdefs.txt", everyKeyword);
        ProgramResult r = dir.run(OMBRECALC_BIN, {project, "stats.txt", "0", "1", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.err;
        const test_support::Table table = test_support::splitTable(dir.read("stats.txt"));
        ASSERT_EQ(table.size(), 2u);
        for (const std::string& column : table[0])
            if (!column.empty()) {
                EXPECT_EQ(columns.count(columnPattern(column)), 1u) << column;
                written.insert(columnPattern(column));
            }
    }
    std::set<std::string> unwritten;
    // set_difference needs both ranges sorted, which std::set provides. What is left are columns
    // the manual names and neither example writes, so a misspelt or dropped column in the manual
    // shows up here.
    std::set_difference(columns.begin(), columns.end(), written.begin(), written.end(),
                        std::inserter(unwritten, unwritten.end()));
    EXPECT_EQ(unwritten, (std::set<std::string>{"FIS", "FIT"}));
}

TEST(OmbrecalcExamples, FilesARunLeavesInTheWorkingFolder) {
    ScratchDir dir;
    const ExampleRun run = runExample(dir, "dna", {"lakes.omp", "stats.txt", "0", "1"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    std::set<std::string> names;
    // The listing is compared whole, so a file the program newly leaves behind fails the test as
    // much as a missing one. It does not go into lakes.res, whose emptiness is checked separately.
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"lakes.omp", "ssdefs.txt", "omr_run.oms", "stats.txt", "omr_run.txt",
                                            "ombrelin.ini", "randseed.txt", "lakes.res", "MissDataPerLocus.txt"}));
    EXPECT_TRUE(fs::is_directory(dir / "lakes.res"));
    EXPECT_TRUE(fs::is_empty(dir / "lakes.res"));
    const std::vector<std::string> control = test_support::splitLines(dir.read("omr_run.txt"));
    ASSERT_EQ(control.size(), 6u);
    // The first line is left out here and compared below with the ninth line of ombrelin.ini,
    // where the same text must stand.
    EXPECT_EQ(std::vector<std::string>(control.begin() + 1, control.end()),
              (std::vector<std::string>{"use_interf_settings", "lakes.omp", "0", "0", "end"}));
    const std::vector<std::string> ini = test_support::splitLines(dir.read("ombrelin.ini"));
    // Stops the test before the indices 6 and 8 are used on a shorter file.
    ASSERT_GE(ini.size(), 9u);
    EXPECT_EQ(ini[6], OMBRECALC_BIN);
    EXPECT_EQ(ini[8], control[0]);
    // The seed may differ from run to run, so only its form is fixed. regex_match covers the whole
    // text, so nothing may follow that one line.
    EXPECT_TRUE(std::regex_match(dir.read("randseed.txt"),
                                 std::regex("Random number generator initialized with lidum=-?[0-9]+\n")));
    // 27 characters are the header with its line break and the 1 that opens the first locus's
    // line; the rest of the file is left open.
    EXPECT_EQ(dir.read("MissDataPerLocus.txt").substr(0, 27), "Locus#\tFreq. missing data\n1");
}

TEST(OmbrecalcExamples, SettingsFileAsTheManualTellsIt) {
    const std::string settings = test_support::readFile(examplesRoot / "dna" / "omr_run.oms");
    struct Case {
        const char* name;
        std::string settings;
        std::string project;  // replacements in lakes.omp
        std::map<std::string, double> expected;
        std::vector<std::string> absent;
    };
    // Returns the settings with one line's value exchanged. The key must stand on a line after the
    // first, since the search includes the line break before it; with the '=' behind,
    // DistanceMethod does not match DistanceMethodAMOVA. Passing the result of one call as text to
    // another changes two keys.
    auto with = [&](const std::string& key, const std::string& value, std::string text = "") {
        if (text.empty()) text = settings;
        const std::size_t at = text.find("\n" + key + "=");
        text.replace(at + 1, text.find('\n', at + 1) - at - 1, key + "=" + value);
        return text;
    };
    // Gives n3 the sequence of n2 under its own identifier. Counted by identifier the first sample
    // keeps 3 haplotypes and H = 5/6; counted by sequence it has 2 with two copies each, so H =
    // 4/3 * (1 - 1/2) = 2/3.
    const std::string sameAsN2 = "n3 1 ACGTACGTTC";
    const auto kimura = [](const Copy& a, const Copy& b) {
        // q is the share of differing sites, and the transition term is absent because it is zero
        // here. One difference gives q = 0.1 and a distance of about 0.10847. The logarithm needs
        // q below 0.5. The result is per site, hence the factor 10 for Pi_1; FST is a ratio and
        // needs none.
        const double q = differences(a, b) / 10.0;
        return -0.5 * std::log(1 - q) - 0.25 * std::log(1 - 2 * q);
    };
    const Case cases[] = {
        // Missing keys are 0: the weights too, so no distance counts.
        {"missing keys", "TaskNumber=17987\nHaplAMOVA=1\nPrintFstVals=1\nComputePairwiseFST=1\n", "",
         {{"K_1", 3}, {"S_1", 0}, {"Pi_1", 0}, {"D_1", 0}, {"FST", 0}, {"FST_2_1", 0}, {"tot_K", 0}},
         {"PI_2_1"}},
        // A comment line holding the key and '=' is no key line: the file's
        // own TaskNumber line counts.
        {"comment line", "# TaskNumber=0\n" + settings, "", {{"mean_K", 2.5}, {"K_1", 3}, {"FST", 1.0 / 6}}, {}},
        {"identifiers counted", with("InferHaplotypeDefinitionFromDistanceMatrix", "0"), sameAsN2,
         {{"K_1", 3}, {"H_1", 5.0 / 6}, {"tot_K", 0}}, {}},
        {"sequences counted", settings, sameAsN2, {{"K_1", 2}, {"H_1", 2.0 / 3}, {"tot_K", 3}}, {}},
        // The distance method of the diversity indices gives Pi (Tajima's D
        // and Fu's Fs, which take the number of differences, leave it), that
        // of AMOVA gives FST: Kimura 2P over the ten sites, every difference
        // of the example a transversion.
        {"diversity distance method", with("DistanceMethod", "2"), "",
         {{"Pi_1", 10 * meanPairwiseBy(north, kimura)}, {"FST", 1.0 / 6}, {"D_1", tajimaD(4, 2, 7.0 / 6)}},
         {}},
        {"AMOVA distance method", with("DistanceMethodAMOVA", "2"), "",
         {{"Pi_1", 7.0 / 6}, {"FST", amovaOf({{north, south}}, kimura).fst}},
         {}},
        {"pairwise FST not computed", with("PrintMissIntermatchs", "0", with("ComputePairwiseFST", "0")), "", {{"FST", 1.0 / 6}, {"FST_2_1", 0}}, {"PI_2_1"}},
        {"pairwise FST not printed", with("PrintFstVals", "0"), "", {{"FST", 1.0 / 6}}, {"FST_2_1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        for (const char* name : {"lakes.omp", "ssdefs.txt"})
            fs::copy_file(examplesRoot / "dna" / name, dir / name);
        dir.write("omr_run.oms", c.settings);
        // Only the cases on identifiers and sequences change the project; an empty string leaves
        // it as the example has it.
        if (!c.project.empty()) {
            std::string project = dir.read("lakes.omp");
            // The length replaced is that of the new text, so it must be as long as the text
            // searched for. Both are 15 characters, and the rest of the project stays in place.
            project.replace(project.find("n3 1 ACCTACGTTC"), c.project.size(), c.project);
            dir.write("lakes.omp", project);
        }
        ProgramResult r = dir.run(OMBRECALC_BIN, {"lakes.omp", "stats.txt", "0", "1", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.err;
        ExampleRun run;
        run.value = valuesOf(dir.read("stats.txt"));
        for (const auto& [column, value] : c.expected) expectValue(run, column, value);
        // A statistic that is switched off can be written as 0 or left out altogether. The two are
        // told apart: zeros stand among the expected values, missing columns here.
        for (const std::string& column : c.absent) EXPECT_EQ(run.value.count(column), 0u) << column;
    }
}

TEST(OmbrecalcExamples, AppendFlagThatIsNoNumberRewrites) {
    for (const char* flag : {"abc", "run_silent", "0", "1"}) {
        SCOPED_TRACE(flag);
        ScratchDir dir;
        for (const auto& entry : fs::directory_iterator(examplesRoot / "dna"))
            fs::copy_file(entry.path(), dir / entry.path().filename().string());
        // Text from before the run shows whether the program kept the file or started it afresh.
        dir.write("stats.txt", "earlier\n");
        ProgramResult r = dir.run(OMBRECALC_BIN, {"lakes.omp", "stats.txt", flag, "2"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = dir.read("stats.txt");
        // One comparison covers both directions: the earlier text must survive with the flag 1 and
        // must be gone with the other three, words included.
        EXPECT_EQ(text.rfind("earlier\n", 0) == 0, std::string(flag) == "1") << text;
        // The column names have to be there even when the run adds to an existing file.
        EXPECT_NE(text.find("K_1\t"), std::string::npos);
    }
}

}  // namespace
