// Whole runs of kestrune on mutated copies of its test fixtures, for the
// readers that need a run around them (the input file with its keys and
// overrides, every sampler and every estimation, the child programs and the
// files they exchange). Each run works in a fresh scratch directory on copies
// of one scenario's fixtures, some of them mutated, and must end with exit
// status 0 or 1, within the time limit, with no report of a sanitizer, no
// leak and no error that is not kestrune's own. Runs that break this are
// kept under the findings folder with the reason.
//
// usage: kestrune_mutated_runs <seconds> <findings folder> [seed] [seconds per run] [run log]
// The run log, when given, gets one line per run: its scenario and how it
// ended (its ERROR line, or "completed").

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "text_mutator.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;
using test_support::ScratchDir;

// The fixtures of one kind of run: the files copied from tests/data, those
// that may be mutated, the input file and what is appended to it.
struct Scenario {
    const char* name;
    const char* folder;
    std::vector<std::string> files;
    std::vector<std::string> mutable_;
    std::string input;
    std::string extraKeys;
};

const std::vector<Scenario>& scenarios() {
    static const std::vector<std::string> glm = {"glm.input", "glm.est", "glm.tpl", "glm.def", "glm.obs",
                                                 "lc.txt", "lc_boxcox.txt"};
    static const std::vector<std::string> scripts = {"script.input", "script.est", "run.par", "extra.par",
                                                     "script.obs", "sim.sh", "stats.sh", "record.sh"};
    static const std::vector<std::string> lg = {"lg.est", "lg.tpl", "lg.def", "lg.obs", "lc.txt", "flat_lc.txt",
                                                "blocks.txt", "lc_a.txt", "lc_b.txt", "calibration_file.txt"};
    auto with = [](std::vector<std::string> files, const std::string& input) {
        files.push_back(input);
        return files;
    };
    static const std::vector<Scenario> all = {
        {"standard", "sampling", glm, glm, "glm.input", "nbSims 50\n"},
        {"linear-combinations", "sampling", glm, glm, "glm.input",
         "nbSims 30\nlinearCombName lc.txt\naddDistanceToOutputfile 1\n"},
        {"scripts", "sampling", scripts, {"script.input", "script.est", "run.par", "extra.par", "script.obs"},
         "script.input", ""},
        {"mcmc", "calibrated", with(lg, "mcmc.input"), with(lg, "mcmc.input"), "mcmc.input",
         "nbSims 300\nnumCaliSims 100\n"},
        {"mcmc-calibration-file", "calibrated", with(lg, "mcmc.input"), with(lg, "mcmc.input"), "mcmc.input",
         "nbSims 300\nnumCaliSims 20\ntolerance 0.25\ncalName calibration_file.txt\nlinearCombName lc.txt\n"},
        {"pmc", "calibrated", with(lg, "pmc.input"), with(lg, "pmc.input"), "pmc.input",
         "numInterations 2\nsampleSize 50\nlastSampleSize 20\nnumCaliSims 100\n"},
        {"suffstat", "calibrated", with(lg, "suffstat.input"), with(lg, "suffstat.input"), "suffstat.input",
         "nbSims 300\nnumCaliSims 100\n"},
        {"estimation", "estimation", {"est.input", "one.obs", "replicates.obs", "sims.txt", "model.est"},
         {"est.input", "one.obs", "sims.txt"}, "est.input",
         "standardizeStats 1\nwriteRetained 1\nobsPValue 10\njointPosteriors 2,3\njointPosteriorDensityPoints 20\n"},
        {"replicates", "estimation", {"est.input", "one.obs", "replicates.obs", "sims.txt", "model.est"},
         {"est.input", "replicates.obs", "sims.txt"}, "est.input",
         "estimationType independantReplicates\nobsName replicates.obs\n"},
        {"replicates-chain", "estimation", {"est.input", "one.obs", "replicates.obs", "sims.txt", "model.est"},
         {"est.input", "replicates.obs", "sims.txt", "model.est"}, "est.input",
         "estimationType independantMeasuresMCMC\nobsName replicates.obs\nestName model.est\n"},
    };
    return all;
}

// Values that readers must refuse or survive.
const std::vector<std::string> edgeValues = {
    "nan", "inf", "-inf", "0", "-1", "1", "2", "1e20", "1e-320", "2147483648", "-2147483649",
    "9223372036854775808", "", "abc", "1,000", "10k", "0.5", "1e308", "-0", "1e-5", "3.7", "1e3", "+5",
    "0x10", ".", "e5", "5abc", "1e-8", "-2.5e-1", "4 * N) * 2", "()", "a;b", "#", "//", "=", ";;", "1-",
};

// Keys of kestrune whose values the mutations set.
const std::vector<std::string> keys = {
    "nbSims", "numCaliSims", "tolerance", "rangeProp", "startupLength", "startupAttempts", "mcmcsampling",
    "mcmcSampling", "numInterations", "sampleSize", "lastSampleSize", "runsPerParameterVector", "fixedSeed",
    "addToSeed", "numRetained", "maxReadSims", "posteriorDensityPoints", "diracPeakWidth", "params", "obsPValue",
    "randomValidation", "retainedValidation", "standardizeStats", "writeRetained", "jointPosteriors",
    "jointPosteriorDensityPoints", "jointSamples", "sampleMCMC", "separateOutputFiles", "addDistanceToOutputfile",
    "linearCombName", "doBoxCox", "stdLinearCombForDist", "outName", "simDataName", "sumStatFile",
    "childOutputName", "setStartingPoint", "stopIfStartupFailed", "writeHeader", "calName", "trueParamName",
    "outputPrefix", "estimationType", "samplerType", "obsName", "simName", "estName", "simParam",
    "simulationProgram", "sumStatProgram", "simInputName", "suffStatBlocksFile",
};

// Text pieces that separate, comment, open sections, or simply do not fit.
const std::vector<std::string> pieces = {
    std::string(1, '\0'), "\r", "\n", "\t", " ", "\xFF", "\xEF\xBB\xBF", "//", "(", ")", "=", ";", "#", "-",
    "+", "e", "e-", "..", "[RULES]\n", "[PARAMETERS]\n", "[COMPLEX PARAMETERS]\n", "<", ">", ",", "!", "$",
    "&", "@", "%", "SIMNUM", "SIMINPUTNAME", "SIMDATANAME", "SSFILENAME", "GETFROMINTERNALGLM",
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Why a run is a finding, or empty.
std::string faultOf(const ProgramResult& r) {
    if (r.timedOut) return "did not end within the time limit";
    if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos)
        return "a sanitizer reported";
    if (r.status != 0 && r.status != 1) return "ended with status " + std::to_string(r.status);
    if (r.out.find("ERROR: unhandeled error!") != std::string::npos || r.out.find("ERROR: std::") != std::string::npos)
        return "ended with an error that is not kestrune's own";
    if (r.status == 1 && r.out.find("\nERROR: ") == std::string::npos) return "failed without an ERROR line";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <seconds> <findings folder> [seed] [seconds per run] [run log]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const fs::path findings = argv[2];
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1;
    const double perRun = argc > 4 ? std::atof(argv[4]) : 60.0;
    std::ofstream runLog;
    if (argc > 5) runLog.open(argv[5]);
    fs::create_directories(findings);
    fuzz_support::TextMutator mutator(seed, edgeValues, keys, pieces);

    long runs = 0, refused = 0, faults = 0;
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (elapsed() < seconds) {
        const Scenario& scenario = scenarios()[static_cast<size_t>(runs) % scenarios().size()];
        ScratchDir dir;
        for (const std::string& file : scenario.files) dir.copyFixture(std::string(scenario.folder) + "/" + file);
        writeAll(dir / scenario.input, readAll(dir / scenario.input) + "\n" + scenario.extraKeys);
        // One to three files, each mutated one to four times.
        size_t files = 1 + mutator.below(3);
        for (size_t f = 0; f < files; ++f) {
            const std::string& name = mutator.pick(scenario.mutable_);
            std::string text = readAll(dir / name);
            for (size_t m = 0, n = 1 + mutator.below(4); m < n; ++m) mutator.mutate(text, name == scenario.input);
            writeAll(dir / name, text);
        }
        std::vector<std::string> args = {scenario.input};
        if (mutator.below(4) == 0) args.push_back(mutator.pick(keys) + "=" + mutator.pick(edgeValues));
        if (mutator.below(20) == 0) args.push_back(mutator.pick(keys));
        ProgramResult r = test_support::runProgram(KESTRUNE_BIN, args, dir.path(), perRun);
        ++runs;
        if (r.status == 1) ++refused;
        if (runLog.is_open()) {
            size_t at = r.out.rfind("\nERROR: ");
            runLog << scenario.name << '\t'
                   << (at == std::string::npos ? "completed" : r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1))
                   << '\n';
        }
        std::string fault = faultOf(r);
        if (fault.empty()) continue;
        ++faults;
        fs::path kept = findings / (std::to_string(runs) + "-" + scenario.name);
        fs::copy(dir.path(), kept, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::string command;
        for (const std::string& a : args) command += " '" + a + "'";
        writeAll(kept / "FINDING.txt", fault + "\nkestrune" + command + "\n--- stdout\n" + r.out + "\n--- stderr\n" + r.err);
        std::fprintf(stderr, "finding %ld (%s): %s, kept in %s\n", faults, scenario.name, fault.c_str(),
                     kept.c_str());
    }
    std::printf("kestrune_mutated_runs: %ld runs of kestrune in %.0f s (%ld ended with an error, %ld completed); %s\n",
                runs, elapsed(), refused, runs - refused - faults,
                faults == 0 ? "nothing crashed, hung or tripped a sanitizer"
                            : (std::to_string(faults) + " findings").c_str());
    return faults == 0 ? 0 : 1;
}
