// The AMOVA engine with 1000 permutations on 10 samples of 100 gene copies
// of 1000 DNA sites (60 haplotypes in six clades, shared within and between
// samples), in one group and in two groups of five, against a yardstick
// that makes the same shuffles and recomputes every sum of squared
// deviations after each one over all pairs of gene copies of the
// precomputed distance matrix; both report their P-values, which agree.
// Then the locus-by-locus AMOVA without permutations on the same data, each
// polymorphic site a locus (time per site), and whole ombrecalc processes on
// the data as a project file. Last, whole processes on a diploid project
// whose one individual is counted 10^5 to 4 x 10^5 times, against the
// haploid project of the same gene copies.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "comparisons/amova_for_tests.h"
#include "foundation/random_numbers.h"
#include "project/project.h"
#include "project/project_for_tests.h"
#include "support/ombrecalc_settings.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;

// grouping() and project() spell out two groups of five samples as literal numbers, so a change
// here has to be made there too.
constexpr int numSamples = 10;
constexpr int copiesPerSample = 100;
constexpr int numSites = 1000;
constexpr int numClades = 6;
constexpr int perClade = 10;
// A haplotype's index is clade * perClade plus its place in the clade, so place 7 of clade 2 is
// haplotype 27. The order in which Data() pushes sequences and the way it draws copies both rely
// on this.
constexpr int numHaplotypes = numClades * perClade;

// The data: haplotype sequences and, per sample, the haplotype of each of
// its gene copies.
struct Data {
    std::vector<std::string> haplotypes;
    std::vector<std::vector<int>> samples;
    std::vector<double> distances;  // K x K, number of differences

    Data() {
        // The fixed start gives the same data in every process, so times and P-values can be
        // compared between runs.
        std::uint64_t state = 20240611;
        auto next = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The upper 31 bits are used because the low bits of such a generator have short
            // periods; the lowest one merely alternates. 31 bits also fit a non-negative int.
            return static_cast<unsigned>(state >> 33);
        };
        const char bases[] = "ACGT";
        std::string root(numSites, 'A');
        for (char& c : root) c = bases[next() % 4];
        for (int clade = 0; clade < numClades; ++clade) {
            std::string ancestor = root;
            // One site in 40 is redrawn, and a quarter of the redraws give the old base again, so
            // an ancestor differs from the root at about 1000 / 40 * 3/4 = 19 sites. The same
            // reckoning gives about 4 sites between a haplotype and its ancestor.
            for (char& c : ancestor)
                if (next() % 40 == 0) c = bases[next() % 4];
            for (int h = 0; h < perClade; ++h) {
                std::string s = ancestor;
                for (char& c : s)
                    if (next() % 200 == 0) c = bases[next() % 4];
                haplotypes.push_back(s);
            }
        }
        // Copies from any clade, a few more from the sample's own: a weak
        // structure, whose tests give P-values between 0 and 1.
        for (int s = 0; s < numSamples; ++s) {
            std::vector<int> copies;
            for (int k = 0; k < copiesPerSample; ++k) {
                // The own clade comes up with chance 0.03 + 0.97 / 6, about 0.19, and any other
                // with about 0.16. Samples 0 to 3 favour the same clades as samples 6 to 9, since
                // the clade is s % 6.
                const int clade = next() % 100 < 3 ? s % numClades : static_cast<int>(next() % numClades);
                copies.push_back(clade * perClade + static_cast<int>(next() % perClade));
            }
            samples.push_back(copies);
        }
        distances.assign(numHaplotypes * numHaplotypes, 0.0);
        for (int a = 0; a < numHaplotypes; ++a)
            for (int b = 0; b < numHaplotypes; ++b) {
                int n = 0;
                for (int i = 0; i < numSites; ++i) n += haplotypes[a][i] != haplotypes[b][i];
                // Both halves are filled and the diagonal is 0, so d() takes its arguments in
                // either order.
                distances[a * numHaplotypes + b] = n;
            }
    }
    double d(int a, int b) const { return distances[static_cast<std::size_t>(a * numHaplotypes + b)]; }

    std::string project() const {
        std::ostringstream out;
        out << "[Profile]\n\tTitle=\"AMOVA benchmark\"\n\tNbSamples=" << numSamples
            << "\n\tDataType=DNA\n\tGenotypicData=0\n\tLocusSeparator=NONE\n\tMissingData='?'\n\n[Data]\n\t[[Samples]]\n";
        for (int s = 0; s < numSamples; ++s) {
            out << "\t\tSampleName=\"pop" << s + 1 << "\"\n\t\tSampleSize=" << copiesPerSample << "\n\t\tSampleData={\n";
            std::vector<int> counts(numHaplotypes, 0);
            for (int h : samples[static_cast<std::size_t>(s)]) ++counts[static_cast<std::size_t>(h)];
            // Haplotypes missing from the sample are left out. The counts written still add up to
            // SampleSize, because each gene copy was counted once, and a haplotype keeps its name
            // and sequence in every sample that has it.
            for (int h = 0; h < numHaplotypes; ++h)
                if (counts[static_cast<std::size_t>(h)] > 0)
                    out << "\t\t\th" << h + 1 << " " << counts[static_cast<std::size_t>(h)] << " "
                        << haplotypes[static_cast<std::size_t>(h)] << "\n";
            out << "\t\t}\n";
        }
        out << "\t[[Structure]]\n\t\tStructureName=\"two\"\n\t\tNbGroups=2\n";
        for (int g = 0; g < 2; ++g) {
            out << "\t\tGroup={";
            // Group 0 lists pop1 to pop5 and group 1 pop6 to pop10, the same split as grouping(2)
            // with names counted from 1.
            for (int s = 5 * g; s < 5 * g + 5; ++s) out << " \"pop" << s + 1 << "\"";
            out << " }\n";
        }
        return out.str();
    }
};

// Built on the first call and shared afterwards. The benchmarks call it before their loops so that
// building the sequences and the distance matrix is not timed.
const Data& data() {
    static const Data d;
    return d;
}

// Any argument other than 1 gives the two groups. The samples must stay in ascending order,
// because Yardstick numbers its populations by their place in these lists.
std::vector<std::vector<int>> grouping(int groups) {
    if (groups == 1) return {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
    return {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}};
}

// A negative argument restarts the ran3 sequence. Engine and yardstick must each be preceded by
// this call, or they would draw different numbers and their P-values could not be compared
// exactly.
void seed() {
    long s = -2024;
    ran3(&s);
}

double draw() {
    long one = 1;
    return ran3(&one);
}

// The engine on the data: its P-values.
std::vector<double> engine(int groups) {
    for_tests::AmovaInput in(numHaplotypes, [](int a, int b) { return data().d(a, b); });
    for (int s = 0; s < numSamples; ++s) in.add_sample(std::string("pop").append(std::to_string(s + 1)), data().samples[static_cast<std::size_t>(s)]);
    in.set_groups(grouping(groups));
    in.run.NumPermutationsAMOVA = 1000;
    in.run_amova(0);
    // The order matters to the comparison with Yardstick::run(): FST goes with its vc test, FSC
    // with vb and FCT with va. With one group the single value goes with va.
    if (groups == 1) return {in.record.p_fst};
    return {in.record.p_fst, in.record.p_fsc, in.record.p_fct};
}

// The yardstick: the gene copies laid out as the engine lays them out (a
// sample's copies by haplotype in order of first appearance), the same
// shuffles from the same generator, and after each one every sum of
// squared deviations from all pairs of gene copies.
class Yardstick {
public:
    explicit Yardstick(int groups) : _groups(grouping(groups)) {
        for (const std::vector<int>& g : _groups)
            for (int s : g) {
                // The offset is taken before the sample's copies are appended, so the length below
                // is the growth of _copies since then.
                _start.push_back(static_cast<int>(_copies.size()));
                std::vector<int> order, counts(numHaplotypes, 0);
                // A sample 7, 3, 7 gives the order 7, 3 and the layout 7, 7, 3. The shuffles swap
                // by position, so another layout would send other haplotypes to a population for
                // the same random numbers.
                for (int h : data().samples[static_cast<std::size_t>(s)])
                    if (counts[static_cast<std::size_t>(h)]++ == 0) order.push_back(h);
                for (int h : order)
                    for (int c = 0; c < counts[static_cast<std::size_t>(h)]; ++c) _copies.push_back(h);
                _length.push_back(static_cast<int>(_copies.size()) - _start.back());
            }
        for (std::size_t p = 0; p < _start.size(); ++p) _order.push_back(static_cast<int>(p));
    }

    // The observed components come from the arrangement the object holds, and the tests leave that
    // arrangement shuffled. A further run therefore needs a new Yardstick, as both callers make.
    std::vector<double> run() {
        const int R = 1000;
        const int s = static_cast<int>(std::sqrt(static_cast<float>(R)));
        // The count is rounded up to a multiple of s: with R = 1000, s is 31, R / s is 32 and P =
        // 33 * 31 = 1023 permutations.
        const long P = (R / s + 1) * s;
        const Components observed = components();
        if (_groups.size() == 1) {
            long hits = 0;
            for (long i = 0; i < P; ++i) {
                shuffle_within_groups();
                const double v = components().va;
                // A tie counts as a hit. The tolerance is needed because equal arrangements can be
                // summed in a different order and differ in the last digits.
                hits += std::fabs(v - observed.va) < 1e-10 || v > observed.va;
            }
            return {static_cast<double>(hits) / P};
        }
        // Within a test each shuffle starts from the result of the one before; between tests the
        // observed layout has to come back, hence this copy.
        const std::vector<int> copies = _copies;
        long hitsC = 0, hitsB = 0, hitsA = 0;
        for (long i = 0; i < P; ++i) {
            shuffle_all();
            const double v = components().vc;
            // Structure among the populations lowers the variance within them, so here the hits
            // are the small values, while the vb and va tests count the large ones.
            hitsC += std::fabs(v - observed.vc) < 1e-10 || v < observed.vc;
        }
        // Without this the next test would shuffle within groups whose copies had already been
        // mixed across the whole data.
        _copies = copies;
        for (long i = 0; i < P; ++i) {
            shuffle_within_groups();
            const double v = components().vb;
            hitsB += std::fabs(v - observed.vb) < 1e-10 || v > observed.vb;
        }
        // The last test moves whole populations, so they must again hold their own gene copies.
        _copies = copies;
        for (long i = 0; i < P; ++i) {
            shuffle_populations();
            const double v = components().va;
            hitsA += std::fabs(v - observed.va) < 1e-10 || v > observed.va;
        }
        return {static_cast<double>(hitsC) / P, static_cast<double>(hitsB) / P, static_cast<double>(hitsA) / P};
    }

private:
    struct Components {
        double va = 0, vb = 0, vc = 0;
    };

    // Takes each unordered pair once, so n positions cost n(n - 1) / 2 lookups. For two groups
    // that is 499,500 for the total, 249,500 within groups and 49,500 within populations, 798,500
    // per arrangement.
    double pairs(const std::vector<int>& positions) const {
        double sum = 0;
        for (std::size_t i = 0; i < positions.size(); ++i)
            for (std::size_t j = i + 1; j < positions.size(); ++j)
                sum += data().d(_copies[static_cast<std::size_t>(positions[i])], _copies[static_cast<std::size_t>(positions[j])]);
        return sum;
    }
    std::vector<int> positions_of(int population) const {
        std::vector<int> p;
        for (int k = 0; k < _length[static_cast<std::size_t>(population)]; ++k)
            p.push_back(_start[static_cast<std::size_t>(population)] + k);
        return p;
    }

    // The components of the current arrangement, every sum from its pairs.
    Components components() const {
        std::vector<int> all;
        for (int k = 0; k < static_cast<int>(_copies.size()); ++k) all.push_back(k);
        const double N = static_cast<double>(all.size());
        // A sum of squared deviations equals the sum of the pairwise distances divided by the
        // number of copies, which is why no mean is needed here or for the groups and populations
        // below.
        const double total = pairs(all) / N;
        double withinPops = 0, withinGroups = 0, squares = 0, A = 0, Q = 0;
        std::size_t at = 0;
        for (const std::vector<int>& g : _groups) {
            std::vector<int> group;
            double groupSquares = 0;
            for (std::size_t m = 0; m < g.size(); ++m) {
                // The groups take consecutive entries of _order, so permuting _order regroups
                // whole populations without moving a gene copy. An empty population would divide
                // by zero on the next line.
                const std::vector<int> own = positions_of(_order[at++]);
                withinPops += pairs(own) / static_cast<double>(own.size());
                group.insert(group.end(), own.begin(), own.end());
                groupSquares += static_cast<double>(own.size() * own.size());
            }
            const double n = static_cast<double>(group.size());
            withinGroups += pairs(group) / n;
            squares += groupSquares;
            A += groupSquares / n;
            Q += n * n;
        }
        const double P = static_cast<double>(_start.size()), G = static_cast<double>(_groups.size());
        Components c;
        if (_groups.size() == 1) {
            // With ten samples of 100 copies squares is 100,000, so n = (1000 - 100) / 9 = 100,
            // the common sample size. vb and vc stay 0 in this case and run() does not read them.
            const double n = (N - squares / N) / (P - 1);
            const double msA = (total - withinPops) / (P - 1), msW = withinPops / (N - P);
            c.va = (msA - msW) / n;
            return c;
        }
        // Two groups of five samples of 100 give A = 200 and Q = 500,000, hence n = 800 / 8 = 100,
        // n1 = 100 / 1 = 100 and n2 = 500 / 1 = 500. The divisors need at least two groups and
        // more populations than groups.
        const double n = (N - A) / (P - G), n1 = (A - squares / N) / (G - 1), n2 = (N - Q / N) / (G - 1);
        const double msA = (total - withinGroups) / (G - 1), msB = (withinGroups - withinPops) / (P - G),
                     msC = withinPops / (N - P);
        c.vc = msC;
        // The components are solved from the bottom up, since the expected msB is vc + n * vb and
        // the expected msA is vc + n1 * vb + n2 * va; va therefore needs vb first.
        c.vb = (msB - msC) / n;
        c.va = (msA - msC - n1 * c.vb) / n2;
        return c;
    }

    template <class Swap>
    static void shuffle(int first, int last, int stop, bool floored, Swap swap) {
        // Positions below stop are not drawn for. They keep whatever is left, and their order
        // among themselves does not change any sum.
        for (int k = last; k >= stop; --k) {
            const double u = draw();
            // For first = 500, k = 999 and u = 0.5 the float branch gives 500 + 249 = 749. Its
            // rounding to float is part of the result, as double could pick another position for
            // the same draw. The floored branch ignores first and so suits ranges that start at 0.
            const int r = floored ? static_cast<int>(std::floor(u * k))
                                  : first + static_cast<int>(static_cast<float>(u) * static_cast<float>(k - first));
            swap(k, r);
        }
    }
    void swap_copies(int a, int b) { std::swap(_copies[static_cast<std::size_t>(a)], _copies[static_cast<std::size_t>(b)]); }

    void shuffle_within_groups() {
        int start = 0, population = 0;
        for (const std::vector<int>& g : _groups) {
            int length = 0;
            for (std::size_t m = 0; m < g.size(); ++m) length += _length[static_cast<std::size_t>(population + static_cast<int>(m))];
            // The first group shuffles positions 499 down to 100, the second 999 down to 600, so
            // no copy leaves its group. The lengths are looked up by layout number, not through
            // _order.
            shuffle(start, start + length - 1, start + _length[static_cast<std::size_t>(population)], false,
                    [this](int a, int b) { swap_copies(a, b); });
            start += length;
            population += static_cast<int>(g.size());
        }
    }
    void shuffle_all() {
        // Positions 999 down to 100 are drawn, 900 numbers per shuffle; the first population gets
        // the remaining 100 copies.
        shuffle(0, static_cast<int>(_copies.size()) - 1, _length[0], false, [this](int a, int b) { swap_copies(a, b); });
    }
    void shuffle_populations() {
        // Five draws, for places 9 down to 5, fill the second group and leave the first with the
        // rest.
        shuffle(0, static_cast<int>(_order.size()) - 1, static_cast<int>(_groups[0].size()), true,
                [this](int a, int b) { std::swap(_order[static_cast<std::size_t>(a)], _order[static_cast<std::size_t>(b)]); });
    }

    std::vector<std::vector<int>> _groups;
    // _start and _length are indexed by population in layout order and stay fixed after
    // construction; the shuffles change _copies and _order alone.
    std::vector<int> _copies, _start, _length;
    std::vector<int> _order;  // populations by position among the groups
};

void AmovaEngine(benchmark::State& state) {
    const int groups = static_cast<int>(state.range(0));
    data();
    std::vector<double> p;
    for (auto _ : state) {
        // Restarting in each iteration makes all of them do the same work and give the same
        // P-values.
        seed();
        p = engine(groups);
    }
    // The yardstick runs once, outside the timed loop, from the same start of the random sequence
    // as the engine.
    seed();
    const std::vector<double> yardstick = Yardstick(groups).run();
    // The doubles are compared exactly, so 1 requires equal hit counts and equal divisors, not
    // just close values.
    state.counters["same_P"] = p == yardstick ? 1 : 0;
    for (std::size_t i = 0; i < p.size(); ++i) state.counters[std::string("P").append(std::to_string(i + 1))] = p[i];
}
BENCHMARK(AmovaEngine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void AmovaYardstick(benchmark::State& state) {
    const int groups = static_cast<int>(state.range(0));
    data();
    std::vector<double> p;
    for (auto _ : state) {
        seed();
        p = Yardstick(groups).run();
    }
    for (std::size_t i = 0; i < p.size(); ++i) state.counters[std::string("P").append(std::to_string(i + 1))] = p[i];
}
// The number of iterations is fixed because one is slow: with two groups it evaluates 3 * 1023 + 1
// = 3070 arrangements, about 2.5 thousand million distance lookups.
BENCHMARK(AmovaYardstick)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

// The data read as a project, as a run prepares it.
class ProjectWork {
public:
    ProjectWork() {
        dir.enter();
        dir.write("amova.omp", data().project());
        // Preparing is tried only after a successful read. Throwing stops the benchmark from
        // timing a project that was not set up.
        if (!for_tests::read_project(project, dir.file("amova.omp")) || !for_tests::prepare_project(project))
            throw std::runtime_error("the benchmark project cannot be read");
        settings& s = project.runSettings;
        s.dataType = DNA;
        s.resultFileName = "";
        // 0x200 is the 512 that the whole-process settings give as TaskNumber.
        s.TaskNumber = 0x200;
        s.HaplAMOVA = 0;
        s.LocByLocAMOVA = 1;
        s.NumPermutationsAMOVA = 0;
        s.AllowedLevelOfMissingData = 0.05;
        // '?' is the missing-data character that project() declares. The sum is the divisor for
        // the time per site.
        for (long l = 0; l < project.alleleDB.count(); ++l) sites += project.alleleDB[l]->is_polymorph('?');
    }
    test_support::ScratchDir dir;
    Project project;
    long sites = 0;
};

void LocusByLocusAmova(benchmark::State& state) {
    ProjectWork work;
    // No file is opened, so text sent to this stream is dropped.
    std::fstream report;
    for (auto _ : state) work.project.LocusByLocusAMOVA(&report);
    state.counters["sites"] = static_cast<double>(work.sites);
    // The rate is sites times iterations over the elapsed time, and kInvert turns it into seconds
    // per site: 200 sites in 0.1 s would show 0.0005.
    state.counters["per_site"] = benchmark::Counter(static_cast<double>(work.sites),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(LocusByLocusAmova)->Unit(benchmark::kMillisecond);

// Whole processes on the project file: the AMOVA of the two groups with
// 1000 permutations, and the locus-by-locus AMOVA without permutations.
void WholeOmbrecalcProcess(benchmark::State& state) {
    test_support::ScratchDir dir;
    dir.enter();
    dir.write("amova.omp", data().project());
    dir.write("omr_run.oms",
              test_support::ombrecalcSettings(
                  state.range(0) == 0
                      ? std::map<std::string, std::string>{{"TaskNumber", "512"}, {"HaplAMOVA", "1"}, {"NumPermutationsAMOVA", "1000"}}
                      : std::map<std::string, std::string>{{"TaskNumber", "512"}, {"LocByLocAMOVA", "1"}, {"NumPermutationsAMOVA", "0"}}));
    dir.write("ssdefs.txt", "POP_LEVEL\nGLOBAL_FSTAT\n");
    const std::vector<std::string> args = {OMBRECALC_BIN, "amova.omp", "stats.txt", "0", "1", "run_silent"};
    // An untimed run checks that the program works with these files; after an error the loop below
    // makes no iterations. The timed runs do not check the exit status.
    if (test_support::spawnQuietly(args) != 0) state.SkipWithError("ombrecalc failed");
    for (auto _ : state) test_support::spawnQuietly(args);
}
// The work happens in a child process, whose CPU time is not counted for this one, so elapsed time
// is used.
BENCHMARK(WholeOmbrecalcProcess)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// One individual counted n times in the first of two diploid
// microsatellite samples (gametic phase unknown), through whole processes
// with the AMOVA and the pairwise FST without permutations; the yardstick
// is the haploid project of the same gene copies, each copy of the
// individual a haplotype counted n times.
std::string counted_individual_project(long n, bool diploid) {
    const std::string profile = std::string("[Profile]\nNbSamples=2\nDataType=MICROSAT\nGenotypicData=") +
                                (diploid ? "1\nGameticPhase=0" : "0") +
                                "\nLocusSeparator=WHITESPACE\n[Data]\n[[Samples]]\n";
    // A diploid individual is one entry with its second gene copy on a line of its own. The
    // haploid form makes two entries, a1a and a1b for a1, each with the full count, so both
    // projects hold the same gene copies.
    auto individual = [&](const char* id, long count, const char* first, const char* second) {
        if (diploid) return std::string(id) + " " + std::to_string(count) + " " + first + "\n   " + second + "\n";
        return std::string(id) + "a " + std::to_string(count) + " " + first + "\n" + id + "b " + std::to_string(count) +
               " " + second + "\n";
    };
    return profile + "SampleName=\"a\"\nSampleData={\n" + individual("a1", n, "10 20", "12 20") +
           individual("a2", 1, "10 22", "14 20") + "}\nSampleName=\"b\"\nSampleData={\n" +
           individual("b1", 1, "10 24", "16 20") + individual("b2", 1, "10 20", "14 20") +
           "}\n[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={\"a\" \"b\"}\n";
}

void counted_individual_run(benchmark::State& state, bool diploid) {
    test_support::ScratchDir dir;
    dir.enter();
    dir.write("counted.omp", counted_individual_project(state.range(0), diploid));
    // 1536 is 512, the task number of the AMOVA runs above, plus 1024.
    dir.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", "1536"},
                                                              {"HaplAMOVA", "1"},
                                                              {"NumPermutationsAMOVA", "0"},
                                                              {"ComputePairwiseFST", "1"},
                                                              {"PrintFstVals", "1"},
                                                              {"NumPermutationsFST", "0"}}));
    dir.write("ssdefs.txt", "POP_LEVEL\nGLOBAL_FSTAT PAIRWISE_FST\n");
    const std::vector<std::string> args = {OMBRECALC_BIN, "counted.omp", "stats.txt", "0", "1", "run_silent"};
    if (test_support::spawnQuietly(args) != 0) state.SkipWithError("ombrecalc failed");
    for (auto _ : state) test_support::spawnQuietly(args);
    // Sample a has n + 1 individuals and sample b has 2, with two copies each: 2(n + 3) = 2n + 6,
    // or 200,006 for n = 100,000.
    state.counters["gene_copies"] = static_cast<double>(2 * state.range(0) + 6);
}

void DiploidCountedIndividual(benchmark::State& state) { counted_individual_run(state, true); }
void HaploidSameCopies(benchmark::State& state) { counted_individual_run(state, false); }
// The counts double from one argument to the next, so a cost proportional to the count shows as
// doubling times. HaploidSameCopies must keep the same arguments to be compared row by row.
BENCHMARK(DiploidCountedIndividual)
    ->Arg(100000)->Arg(200000)->Arg(400000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HaploidSameCopies)->Arg(100000)->Arg(200000)->Arg(400000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
