// The older build's run: a console log for the banner, the errors and the run
// time, and a run log (with the log file) for everything else; the clock seed
// with an addition only; the estimation chosen here.
#include "sampling/program_driver.h"

#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "estimation/independant_measures_estimation.h"
#include "estimation/independant_measures_mcmc_estimation.h"
#include "estimation/standard_estimation.h"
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

// Takes the program from its command line to its exit code. The input file is read first, since it
// names the log file, the addition to the seed and the kind of run. Next come the run log and the
// generator, and then either an estimation or a sampling, both working on the same parameters,
// generator and log. Errors travel as exceptions up to runKestrune(), which prints them on the
// console log and returns 1.
const char* const bannerTitle = "Kestrune 1.1";
const char* const bannerRule = "**************";

std::unique_ptr<TParameters> readParameters(int argc, char** argv) {
    my_string fileName(argv[1]);
    std::cout << "- Reading inputfile '" << argv[1] << "' ..." << std::flush;
    // A name too long for a my_string would arrive empty.
    if (fileName.empty() && argv[1][0] != '\0')
        throw TException("The name of the input file is longer than " + my_string(my_string::maxLength - 1) +
                             " characters!",
                         _FATAL_ERROR);
    // Arguments after the input file's name are passed on as overrides; with argc at 2 the range
    // is empty.
    std::vector<std::string> overrides(argv + 2, argv + argc);
    auto parameters = std::make_unique<TParameters>(fileName, overrides);
    std::cout << " done!" << std::endl;
    return parameters;
}

std::unique_ptr<TLog> openRunLog(TParameters& parameters, const my_string& inputFile) {
    auto log = std::make_unique<TLog>();
    my_string name = parameters.getParameter("logFile", false);
    // Without a log file's name the log is returned with no file opened. It is never null, so
    // run() can dereference it at once.
    if (name.empty()) return log;
    std::cout << "- Writing output to '" << name << std::endl;
    log->openFile(name);
    log->writeFileOnly(bannerTitle);
    log->writeFileOnly(bannerRule);
    log->writeFileOnly("- Used inputfile: " + inputFile);
    return log;
}

std::unique_ptr<TRandomGenerator> seedGenerator(TLog& log, TParameters& parameters) {
    log.flush("- Initializing random generator ...");
    long int addition = 0;
    // The addition and the clock's seconds, multiplied by at most 10 in
    // single precision, stay within a 64-bit integer.
    constexpr long int largestAddition = 100000000000000000L;
    // Ten times the limit is 1e18, well below the 64-bit maximum of about 9.2e18, so the seed's
    // conversion from float to integer stays defined.
    if (parameters.parameterExists("addToSeed"))
        addition = parameters.getIntegerParameter("addToSeed", true, -largestAddition, largestAddition);
    auto generator = std::make_unique<TRandomGenerator>(addition);
    // Logs the seed after its sign and size were adjusted. The clock takes part in it, so it is
    // not the addition that the user gave.
    log.write(" done with seed " + my_string(generator->getUsedSeed()) + "!");
    return generator;
}

void runEstimation(TParameters& parameters, TRandomGenerator& generator, TLog& log) {
    // An estimation takes precedence when both types are given: run() tests estimationType first,
    // and samplerType only leads to this warning.
    if (parameters.parameterExists("samplerType")) log.warning("Ignoring request to perform an ABC sampling!");
    my_string type = parameters.getParameter("estimationType", false);
    std::unique_ptr<TBaseEstimation> estimation;
    // An empty type means that estimationType is present without a value; when it is absent, run()
    // goes to runSampling() instead.
    if (type == "standard" || type.empty()) {
        log.write("- Performing a standard estimation.");
        estimation = std::make_unique<TStandardEstimation>(&parameters, &generator, &log);
    } else if (type == "independantReplicates") {
        log.write("- Performing an estimation based on independent replicates.");
        estimation = std::make_unique<TIndependantMeasuresEstimation>(&parameters, &generator, &log);
    } else if (type == "independantMeasuresMCMC") {
        log.write("- Performing an MCMC estimation based on independent replicates.");
        estimation = std::make_unique<TIndependantMeasuresMCMCEstimation>(&parameters, &generator, &log);
    } else {
        throw TException("The estimation type '" + type + "' does not exist!", _FATAL_ERROR);
    }
    // The estimation was given plain pointers to objects that run() owns. It is destroyed at the
    // end of this function, before any of them.
    estimation->performEstimations();
}

// Gives every sampler the same function signature, so that its creation can be stored as a plain
// function pointer in SamplerKind. The samplers take the log before the generator, the estimations
// the other way round.
template <typename Sampler>
std::unique_ptr<TSim> create(TParameters& parameters, TLog& log, TRandomGenerator& generator) {
    return std::make_unique<Sampler>(&parameters, &log, &generator);
}

// Ties a value of samplerType to its log line and its factory. A new sampler needs only another
// row in the table in runSampling().
struct SamplerKind {
    const char* value;
    const char* logLine;
    std::unique_ptr<TSim> (*create)(TParameters&, TLog&, TRandomGenerator&);
};

void runSampling(TParameters& parameters, TRandomGenerator& generator, TLog& log) {
    if (!parameters.parameterExists("samplerType"))
        throw TException("Either 'estimationType' or 'samplerType' has to be defined!", _FATAL_ERROR);
    static const SamplerKind kinds[] = {
        {"standard", "Performing a Standard Simulation", create<TStandardSim>},
        {"MCMC", "Performing an MCMC Simulation", create<TMcmcSim>},
        {"PMC", "Performing an PMC Simulation", create<TPmcSim>},
        {"SuffStatMCMC", "Performing a Sufficient Statistics Simulation", create<TSuffStatSim>},
    };
    my_string type = parameters.getParameter("samplerType", true);
    // A match runs its sampler and returns, so getting past the loop means that no row has this
    // type.
    for (const SamplerKind& kind : kinds) {
        if (type != kind.value) continue;
        log.write(kind.logLine);
        std::unique_ptr<TSim> sampler = kind.create(parameters, log, generator);
        sampler->runSimulations();
        return;
    }
    throw TException("Unknown samplerType '" + type + "'!", _FATAL_ERROR);
}

// Everything from the input file on. The run log lives as long as the
// process: whatever went to its file stays there when an error follows.
void run(int argc, char** argv, std::unique_ptr<TLog>& runLog) {
    // Has to come first: readParameters() and the lines below read argv[1], and the overrides
    // start at argv + 2.
    if (argc < 2)
        throw TException("Missing input file! Kestrune requires a valid input file name.", _FATAL_ERROR);
    std::unique_ptr<TParameters> parameters = readParameters(argc, argv);
    runLog = openRunLog(*parameters, my_string(argv[1]));
    std::unique_ptr<TRandomGenerator> generator = seedGenerator(*runLog, *parameters);
    if (parameters->parameterExists("estimationType"))
        runEstimation(*parameters, *generator, *runLog);
    else
        runSampling(*parameters, *generator, *runLog);
    // Asked for only after the run, because parameters are looked up along the way, samplerType
    // for one inside runSampling(). A run that throws does not get this far.
    my_string unused = parameters->getListOfUnusedParameters();
    if (!unused.empty()) runLog->write("The following parameters were not used: " + unused + "!");
}

}  // namespace

int runKestrune(int argc, char** argv) {
    std::clock_t start = std::clock();
    TLog console;
    console.newLine();
    console.write(bannerTitle);
    console.write(bannerRule);
    console.newLine();
    std::unique_ptr<TLog> runLog;
    // Stays true unless run() returns normally, so each handler below leads to exit code 1 without
    // setting anything.
    bool failed = true;
    try {
        run(argc, argv, runLog);
        failed = false;
    } catch (const TException& error) {
        console.write("ERROR: " + error.getMessage());
    } catch (const RBD_COMMON::BaseException&) {
        // The newmat library keeps its message in static storage, so the text is read through the
        // class and the caught object needs no name. A null text is printed as an empty one.
        const char* text = RBD_COMMON::BaseException::what();
        console.write("ERROR: " + my_string(text ? text : ""));
    } catch (const std::exception& error) {
        console.write("ERROR: " + my_string(error.what()));
    } catch (...) {
        std::cout << "\nERROR: unhandeled error!\nProgram is finished!" << std::endl;
    }
    // std::clock() counts this process's processor time in millionths of a second on POSIX, so
    // waiting for a child program adds next to nothing. A count of 90000000 is 90 seconds, printed
    // as 1.5.
    float minutes = static_cast<float>(std::clock() - start) / 1000000.0f / 60.0f;
    console.write("Program terminated in " + my_string(minutes) + "min!");
    console.close();
    return failed ? 1 : 0;
}

}  // namespace kestrune
