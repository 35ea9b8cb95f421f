// Cleaning and reading project files, and the preparations that follow, in
// MB/s of project text: a DNA project of 1000 sequences x 10000 sites and a
// microsatellite project of 10000 diploid individuals x 50 loci, each also
// at a tenth of its size. Linear work keeps the throughput at full size
// within reach of the tenth's.
//
// Run: build/release/bench/ombrecalc_project_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "project/cleaner.h"
#include "project/project.h"
#include "project/project_for_tests.h"

namespace {

using namespace ombrecalc;

struct Kind {
    const char* name;
    bool dna;
    int individuals;  // sequences, or diploid individuals
};

const Kind kinds[] = {
    {"dna_1000x10000", true, 1000},
    {"dna_100x10000", true, 100},
    {"microsat_10000x50", false, 10000},
    {"microsat_1000x50", false, 1000},
};

constexpr int samples_per_project = 10;
constexpr int dna_sites = 10000;
constexpr int microsat_loci = 50;

// A scratch folder, the working directory of the benchmarks.
const std::string& folder() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ombrecalc-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::filesystem::current_path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::current_path("/", ignored);
            std::filesystem::remove_all(folder(), ignored);
        });
        return pattern;
    }();
    return dir;
}

// Sequences that differ from one ancestor at about one site in a hundred,
// some in lower case; microsatellite sizes from 100 to 130 with a little
// missing data.
std::string project_text(const Kind& kind) {
    std::mt19937 random(12345);
    std::string text;
    text.reserve(static_cast<std::size_t>(kind.individuals) * (kind.dna ? dna_sites + 20 : 2 * 4 * microsat_loci + 40));
    text += "[Profile]\n\tTitle=\"benchmark\"\n\tNbSamples=";
    text += std::to_string(samples_per_project);
    text += "\n";
    if (kind.dna) {
        text += "\tDataType=DNA\n\tGenotypicData=0\n\tLocusSeparator=NONE\n";
    } else {
        text += "\tDataType=MICROSAT\n\tGenotypicData=1\n\tGameticPhase=1\n\tLocusSeparator=WHITESPACE\n";
    }
    text += "\n[Data]\n\t[[Samples]]\n";
    const char bases[] = "ACGT";
    std::string ancestor(dna_sites, 'A');
    for (char& c : ancestor) c = bases[random() % 4];
    const int per_sample = kind.individuals / samples_per_project;
    int id = 0;
    for (int s = 0; s < samples_per_project; ++s) {
        text += "\t\tSampleName=\"pop";
        text += std::to_string(s);
        text += "\"\n\t\tSampleSize=";
        text += std::to_string(per_sample);
        text += "\n\t\tSampleData={\n";
        for (int i = 0; i < per_sample; ++i, ++id) {
            if (kind.dna) {
                std::string sequence = ancestor;
                for (char& c : sequence) {
                    if (random() % 100 == 0) c = bases[random() % 4];
                    if (random() % 50 == 0) c = static_cast<char>(c - 'A' + 'a');
                }
                text += "\t\t\th";
                text += std::to_string(id);
                text += "\t1\t";
                text += sequence;
                text += "\n";
            } else {
                for (int copy = 0; copy < 2; ++copy) {
                    if (copy == 0) {
                        text += "\t\t\tind";
                        text += std::to_string(id);
                        text += " 1";
                    } else {
                        text += "\t\t\t      ";
                    }
                    for (int l = 0; l < microsat_loci; ++l)
                        text += random() % 200 == 0 ? std::string(" ?") : ' ' + std::to_string(100 + random() % 31);
                    text += "\n";
                }
            }
        }
        text += "\t\t}\n";
    }
    return text;
}

// The project file of a kind, written once.
const std::string& project_file(const Kind& kind) {
    static std::string paths[std::size(kinds)];
    std::string& path = paths[&kind - kinds];
    if (path.empty()) {
        path = folder() + "/" + kind.name + ".omp";
        std::ofstream(path, std::ios::binary) << project_text(kind);
    }
    return path;
}

double bytes_of(const Kind& kind) { return static_cast<double>(std::filesystem::file_size(project_file(kind))); }

void BM_CleanAndRead(benchmark::State& state) {
    const Kind& kind = kinds[state.range(0)];
    const std::string& path = project_file(kind);
    for (auto _ : state) {
        Project project;
        if (!for_tests::read_project(project, path)) state.SkipWithError("project not read");
        benchmark::DoNotOptimize(project.samples->count());
    }
    state.SetLabel(kind.name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_of(kind)));
}
BENCHMARK(BM_CleanAndRead)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Each preparation step of a read project, timed apart; the counters are
// MB/s of project text.
void BM_Preparations(benchmark::State& state) {
    const Kind& kind = kinds[state.range(0)];
    const std::string& path = project_file(kind);
    using clock = std::chrono::steady_clock;
    double upper = 0, separators = 0, verify = 0, vectors = 0, gametes = 0;
    auto seconds = [](clock::time_point a, clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<Project>();
        if (!for_tests::read_project(*project, path)) state.SkipWithError("project not read");
        Samples& samples = *project->samples;
        // Sequences are read without a separator; the removal is timed as
        // it scans every content of a project that has one.
        if (kind.dna)
            for (long i = 0; i < samples.count(); ++i) samples[i]->profile.LocusSeparator = ' ';
        state.ResumeTiming();
        auto t0 = clock::now();
        samples.convert_dna_upper();
        auto t1 = clock::now();
        samples.rm_separators();
        auto t2 = clock::now();
        samples.init_all_pointers(&project->alleleDB);
        samples[0]->make_all_blanks(project->profile.LocusSeparator);
        if (kind.dna)
            project->build_all_vectors(project->alleleDB);
        else
            samples.build_all_vectors(project->profile.LocusSeparator);
        auto t3 = clock::now();
        if (!samples.verify_data()) state.SkipWithError("data refused");
        auto t4 = clock::now();
        if (!kind.dna) samples.phen_to_gam(&project->haploList, &project->profile, &project->runSettings);
        auto t5 = clock::now();
        upper += seconds(t0, t1);
        separators += seconds(t1, t2);
        vectors += seconds(t2, t3);
        verify += seconds(t3, t4);
        gametes += seconds(t4, t5);
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    const double megabytes = bytes_of(kind) * static_cast<double>(state.iterations()) / 1e6;
    auto rate = [&](double s) { return s > 0 ? megabytes / s : 0.0; };
    state.counters["upper_MBps"] = rate(upper);
    if (kind.dna) state.counters["separators_MBps"] = rate(separators);
    state.counters["vectors_MBps"] = rate(vectors);
    state.counters["verify_MBps"] = rate(verify);
    if (!kind.dna) state.counters["phen_to_gam_MBps"] = rate(gametes);
    state.SetLabel(kind.name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_of(kind)));
}
BENCHMARK(BM_Preparations)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
