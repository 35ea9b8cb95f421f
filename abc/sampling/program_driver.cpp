/*
 * Carries out one complete run from the command line and turns its outcome into an exit status.
 * runKestrune owns the log and catches whatever run throws; run reads the parameters, opens the
 * log file, seeds the generator and then starts either the estimator or a sampler. Parameters, log
 * and generator are created before the estimator or sampler and outlive it, which matters because
 * it is built from pointers to them.
 */
#include "sampling/program_driver.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

#include "estimation/estimator.h"
#include "newmat.h"
#include "sampling/exception.h"
#include "sampling/log.h"
#include "sampling/mcmc_sim.h"
#include "sampling/parameters.h"
#include "sampling/pmc_sim.h"
#include "sampling/random_generator.h"
#include "sampling/sim.h"
#include "sampling/standard_sim.h"
#include "sampling/suff_stat_sim.h"

namespace kestrune {

namespace {

const char* const missingInputFile = "Missing input file! Kestrune requires a valid input file name.";
const char* const noRunType = "Either 'estimationType' or 'samplerType' has to be defined!";
const char* const ignoringSampling = "Ignoring request to perform an ABC sampling!";

void writeBanner(TLog& log) {
    log.newLine();
    log.write("Kestrune 1.1");
    log.write("**************");
    log.newLine();
}

// Reads argv[1] unchecked, so run has to test argc first.
std::unique_ptr<TParameters> readParameters(int argc, char** argv) {
    my_string fileName(argv[1]);
    std::cout << "- Reading inputfile '" << argv[1] << "' ..." << std::flush;
    // A name too long for a my_string would arrive empty.
    if (fileName.empty() && argv[1][0] != '\0')
        throw TException("The name of the input file is longer than " + my_string(my_string::maxLength - 1) +
                             " characters!",
                         _FATAL_ERROR);
    // With argc equal to 2 both pointers coincide and the list of overrides is empty.
    std::vector<std::string> overrides(argv + 2, argv + argc);
    auto parameters = std::make_unique<TParameters>(fileName, overrides);
    std::cout << " done!" << std::endl;
    return parameters;
}

void openLogFile(TLog& log, TParameters& parameters, const my_string& inputFile) {
    my_string name = parameters.getParameter("logFile", false);
    if (name.empty()) return;
    std::cout << "- Writing output to '" << name << std::endl;
    log.openFile(name);
    // The banner was written before this file was opened, so the heading is repeated here for the
    // file alone.
    log.writeFileOnly("Kestrune 1.1");
    log.writeFileOnly("**************");
    log.writeFileOnly("- Used inputfile: " + inputFile);
}

// If both are given, fixedSeed wins and addToSeed is not looked at.
std::unique_ptr<TRandomGenerator> seedGenerator(TLog& log, TParameters& parameters) {
    log.flush("- Initializing random generator ...");
    std::unique_ptr<TRandomGenerator> generator;
    if (parameters.parameterExists("fixedSeed")) {
        // The seed's absolute value must be a 64-bit integer too.
        long int seed = parameters.getIntegerParameter("fixedSeed", true, -LONG_MAX, LONG_MAX);
        generator = std::make_unique<TRandomGenerator>(seed, true);
    } else if (parameters.parameterExists("addToSeed")) {
        // Room for the clock's seconds on either side.
        constexpr long int largestAddition = LONG_MAX / 2;
        long int addition = parameters.getIntegerParameter("addToSeed", true, -largestAddition, largestAddition);
        generator = std::make_unique<TRandomGenerator>(addition);
    } else {
        generator = std::make_unique<TRandomGenerator>();
    }
    // The seed is logged for all three ways of construction, including the two where the input
    // file does not state it.
    log.write(" done with seed " + my_string(generator->getUsedSeed()) + "!");
    return generator;
}

// One row of the sampler table: the name to match, the line to log and the function that builds
// the sampler.
struct SamplerKind {
    const char* value;
    const char* logLine;
    std::unique_ptr<TSim> (*create)(TParameters&, TLog&, TRandomGenerator&);
};

// Gives the sampler constructors one common signature, so that a plain function pointer in
// SamplerKind can hold any of them.
template <typename Sampler>
std::unique_ptr<TSim> create(TParameters& parameters, TLog& log, TRandomGenerator& generator) {
    return std::make_unique<Sampler>(&parameters, &log, &generator);
}

// The samplers that samplerType names, compared exactly.
const std::vector<SamplerKind>& samplerKinds() {
    // Being static, the table is built on the first call and stays in place, which keeps the
    // pointers returned by findSampler valid.
    static const std::vector<SamplerKind> kinds = {
        {"standard", "Performing a Standard Simulation", create<TStandardSim>},
        {"MCMC", "Performing an MCMC Simulation", create<TMcmcSim>},
        {"PMC", "Performing an PMC Simulation", create<TPmcSim>},
        {"SuffStatMCMC", "Performing a Sufficient Statistics Simulation", create<TSuffStatSim>},
    };
    return kinds;
}

// Returns null for an unknown name, which runSampling turns into an error.
const SamplerKind* findSampler(const my_string& type) {
    for (const SamplerKind& kind : samplerKinds())
        if (type == kind.value) return &kind;
    return nullptr;
}

void runEstimation(TParameters& parameters, TRandomGenerator& generator, TLog& log) {
    auto estimator = std::make_unique<TEstimator>(&parameters, &generator, &log);
    estimator->performEstimations();
}

void runSampling(TLog& log, TParameters& parameters, TRandomGenerator& generator) {
    // Tested before the value is fetched, so that a missing samplerType gets the message naming
    // both possible run types.
    if (!parameters.parameterExists("samplerType")) throw TException(noRunType, _FATAL_ERROR);
    my_string type = parameters.getParameter("samplerType", true);
    const SamplerKind* kind = findSampler(type);
    if (!kind) throw TException("Unknown samplerType '" + type + "'!", _FATAL_ERROR);
    log.write(kind->logLine);
    std::unique_ptr<TSim> sampler = kind->create(parameters, log, generator);
    sampler->runSimulations();
}

void run(int argc, char** argv, TLog& log) {
    if (argc < 2) throw TException(missingInputFile, _FATAL_ERROR);
    auto parameters = readParameters(argc, argv);
    openLogFile(log, *parameters, my_string(argv[1]));
    auto generator = seedGenerator(log, *parameters);
    // estimationType takes precedence: with both defined, the sampling request only causes a
    // warning.
    if (parameters->parameterExists("estimationType")) {
        if (parameters->parameterExists("samplerType")) log.warning(ignoringSampling);
        runEstimation(*parameters, *generator, log);
    } else {
        runSampling(log, *parameters, *generator);
    }
    // Asked for after the work, once the estimator or sampler has had its chance to read
    // parameters. A run that throws does not get here.
    my_string unused = parameters->getListOfUnusedParameters();
    if (!unused.empty()) log.write("The following parameters were not used: " + unused + "!");
}

// The new line comes first because an exception can leave a line unfinished, such as the one
// seedGenerator flushes before it reads the seed.
void reportError(TLog& log, const my_string& message) {
    log.newLine();
    log.write("ERROR: " + message);
}

}  // namespace

int runKestrune(int argc, char** argv) {
    std::clock_t start = std::clock();
    TLog log;
    writeBanner(log);
    // Starts as true and is cleared only once run has returned, so no handler needs to set it.
    bool failed = true;
    try {
        run(argc, argv, log);
        failed = false;
    } catch (const TException& error) {
        reportError(log, error.getMessage());
    } catch (const RBD_COMMON::BaseException&) {
        // newmat keeps the text in the class, not in the caught object, hence the static call. A
        // null text is replaced by an empty one.
        const char* text = RBD_COMMON::BaseException::what();
        reportError(log, my_string(text ? text : ""));
    } catch (const std::exception& error) {
        reportError(log, my_string(error.what()));
    } catch (...) {
        reportError(log, my_string("unhandeled error!"));
    }
    // std::clock counts processor time, not elapsed time. At a million ticks per second, the POSIX
    // value, 90000000 ticks give 1.5 minutes.
    float minutes = static_cast<float>(std::clock() - start) / 1000000.0f / 60.0f;
    log.write("Program terminated in " + my_string(minutes) + " min!");
    log.close();
    return failed ? 1 : 0;
}

}  // namespace kestrune
