// Whole runs of Tarnwick --script on mutated copies of the 5 x 5 square
// world, for its readers that need a run around them: the settings file, the
// vegetation map, the conversion-table list and table, the population
// sources, the sample file and the genetic data file. Each run opens the
// settings, builds and runs the world and simulates its genetics in a fresh
// scratch directory, with one to three of those files mutated, and must end
// with status 0 or 1 within the time limit, with no report of a sanitizer;
// a run that fails must say why on standard error ("ERROR line" or "SCRIPT
// ERROR") and leave no project file without its profile. Runs that break
// this are kept under the findings folder with the reason.
//
// usage: tarnwick_mutated_runs <Tarnwick> <seconds> <findings folder> [seed] [seconds per run]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "text_mutator.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;
using test_support::ScratchDir;

const std::vector<std::string> edgeValues = {
    "nan", "inf", "-inf", "0", "-1", "1", "2", "5", "1e20", "1e-320", "2147483647", "2147483648", "-2147483648",
    "4294967296", "", "abc", "1,000", "0.5", "1e308", "1e999", "-0", "1e-5", "3.7", "4e1", "+5", "0x10", ".", "e5",
    "5abc", "-0.01", "1e10", "100000000", "3000", "-1e30",
};

// Settings lines the mutations add, each given an edge value.
const std::vector<std::string> settingsLines = {
    "EndTime =", "GenerationTime =", "RealBPTime =", "MigrationRate =", "GrowthRate =", "ChosenDemographicModel =",
    "NumGeneticSimulations =", "MaxNumGenerations =", "DoublePopulationMode =", "FrictionChoice =",
    "TauValue =", "AncestralSize =", "GenotypicData =", "LDDProportion =", "MigrationRate_P2 =",
    "GrowthRate_P2 =", "MigrRate_P1_to_P2 =", "MigrRate_P2_to_P1 =", "Veg2K_P2_File = k_list.txt\n#",
    "PresVegetationFile =", "PopDensityFile =", "SampleFile =", "GeneticFile =", "NexusFile =",
};

const std::vector<std::string> pieces = {
    std::string(1, '\0'), "\r", "\n", "\t", " ", "\xFF", "#", "=", "-", "+", "e", "..", "#chromosome\n",
    "MICROSAT", "DNA", "SNP", "RFLP", "ncols", "nrows", "cellsize", "nodata_value",
};

const char* const Settings =
    "DoublePopulationMode = 0\nGammaShapeParamAllCells = 2\nGammaScaleParamAllCells = 4\n"
    "Veg2KFile = k_list.txt\nVeg2FFile = f_list.txt\nFrictionChoice = 0\nChosenDemographicModel = 1\n"
    "GrowthRate = 0.5\nGenerationTime = 25\nRealBPTime = 0\nMaxNumGenerations = 100000\nAncestralSize = 0\n"
    "PresVegetationFile = square.asc\nPopDensityFile = square_sources.txt\nMigrationRate = 0.2\nEndTime = 40\n"
    "TauValue = 0\nSampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 2\nGenotypicData = 0\n"
    "ArrivalCellFile = p.col\n";

const std::vector<std::string> mutable_ = {"world.txt", "square.asc", "square_sources.txt", "k.txt",
                                           "k_list.txt", "s.sam", "g.par"};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Why a run is a finding, or empty.
std::string faultOf(const ProgramResult& r, const fs::path& dir) {
    if (r.timedOut) return "did not end within the time limit";
    if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos)
        return "a sanitizer reported";
    if (r.status != 0 && r.status != 1) return "ended with status " + std::to_string(r.status);
    if (r.status == 1 && r.err.find("ERROR line ") == std::string::npos &&
        r.err.find("SCRIPT ERROR line ") == std::string::npos)
        return "failed without saying why on standard error";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir / "GeneticsOutput", error))
        if (entry.path().extension() == ".omp" && readAll(entry.path()).find("[Profile]") == std::string::npos)
            return "left the half-written project " + entry.path().filename().string();
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <Tarnwick> <seconds> <findings folder> [seed] [seconds per run]\n", argv[0]);
        return 2;
    }
    // The runs work in scratch folders: the program is named from here.
    const std::string program = fs::absolute(argv[1]).string();
    const double seconds = std::atof(argv[2]);
    const fs::path findings = argv[3];
    const unsigned seed = argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 1;
    const double perRun = argc > 5 ? std::atof(argv[5]) : 60.0;
    fs::create_directories(findings);
    fuzz_support::TextMutator mutator(seed, edgeValues, settingsLines, pieces);

    long runs = 0, refused = 0, faults = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (elapsed() < seconds) {
        ScratchDir dir;
        for (const char* file : {"square.asc", "square_sources.txt", "k_list.txt", "f_list.txt", "k.txt", "f.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        dir.write("world.txt", Settings);
        dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
        dir.write("g.par", "1\n#chromosome\n2\nDNA 30 0 0.01 0.6\nMICROSAT 2 0 0.001 0 3\n");
        dir.write("p.col", "1\nA 0 2.5 2.5 0\n");
        dir.write("script.txt",
                  "dialog BrowseProjectDialog world.txt\nclick FrictionForm.OpenSettingsBitBtn\n"
                  "click FrictionForm.LoadData\nclick FrictionForm.RunSimul\nanswer OK\n"
                  "click FrictionForm.ButtonSimulGenetdata\n");
        for (std::size_t f = 0, files = 1 + mutator.below(3); f < files; ++f) {
            const std::string& name = mutator.pick(mutable_);
            std::string text = readAll(dir / name);
            for (std::size_t m = 0, n = 1 + mutator.below(4); m < n; ++m) mutator.mutate(text, name == "world.txt");
            writeAll(dir / name, text);
        }
        const ProgramResult r = test_support::runProgram(program, {"--script", "script.txt"}, dir.path(), perRun);
        ++runs;
        if (r.status == 1) ++refused;
        const std::string fault = faultOf(r, dir.path());
        if (fault.empty()) continue;
        ++faults;
        const fs::path kept = findings / std::to_string(runs);
        fs::copy(dir.path(), kept, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        writeAll(kept / "FINDING.txt", fault + "\n--- stdout\n" + r.out + "\n--- stderr\n" + r.err);
        std::fprintf(stderr, "finding %ld: %s, kept in %s\n", faults, fault.c_str(), kept.c_str());
    }
    std::printf("tarnwick_mutated_runs: %ld runs of Tarnwick in %.0f s (%ld ended with an error, %ld completed); %s\n",
                runs, elapsed(), refused, runs - refused - faults,
                faults == 0 ? "nothing crashed, hung or tripped a sanitizer"
                            : (std::to_string(faults) + " findings").c_str());
    return faults == 0 ? 0 : 1;
}
