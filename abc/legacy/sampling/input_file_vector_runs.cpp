// The older build's group log lines (no closing quote) and its report of a
// simulation program ended by a signal.
#include <unistd.h>

#include <sstream>

#include "sampling/input_file_vector.h"

namespace kestrune {

void TInputFile::writeNamesToLogfile(TLog* logFile) const {
    for (const auto& file : simulationProgramInputFiles) logFile->write("  - '" + file.simulationProgramInputFilename);
}

void TInputFile::writeNewNamesToLogfile(TLog* logFile) const {
    for (const auto& file : simulationProgramInputFiles)
        logFile->write("  - '" + file.newSimulationProgramInputFilename);
}

void TInputFileVector::performSimulations(int simnum) {
    // What the programs write is removed first: a program that writes
    // nothing leaves no stale file to be read as its result.
    for (const my_string& file : filesWrittenBySimulations) unlink(file.c_str());
    for (auto& group : vecInputFileObjects) {
        if (group->performSimulation(-1) < 0) logSimulationFailure();
        if (launchScriptAfterSimulation) group->launchScriptAfterSimulations(simnum);
    }
}

void TInputFileVector::logSimulationFailure() {
    logFile->warning("Simulation program returned an error");
    std::ostringstream names, values;
    priors->writeHeader(names);
    priors->writeParameters(values);
    logFile->writeFileOnly("The following parameters were used:");
    logFile->flushFileOnly("Parameter names:" + names.str());
    logFile->writeFileOnly("Values:");
    logFile->writeFileOnly(values.str());
    logFile->writeFileOnly("");
}

}  // namespace kestrune
