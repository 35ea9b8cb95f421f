// The groups' log lines and the loop over their simulation programs, apart
// from the groups' set-up so that a build may report in its own way.
#include <unistd.h>

#include <sstream>

#include "sampling/input_file_vector.h"

namespace kestrune {

void TInputFile::writeNamesToLogfile(TLog* logFile) const {
    for (const auto& file : simulationProgramInputFiles)
        logFile->write("  - '" + file.simulationProgramInputFilename + "'");
}

void TInputFile::writeNewNamesToLogfile(TLog* logFile) const {
    for (const auto& file : simulationProgramInputFiles)
        logFile->write("  - '" + file.newSimulationProgramInputFilename + "'");
}

void TInputFileVector::performSimulations(int simnum) {
    for (const my_string& file : filesWrittenBySimulations) unlink(file.c_str());
    for (auto& group : vecInputFileObjects) {
        // The simulation program always gets -1 for "SIMNUM"; the scripts get
        // the simulation number.
        if (group->performSimulation(-1) < 0) logSimulationFailure();
        if (launchScriptAfterSimulation) group->launchScriptAfterSimulations(simnum);
    }
}

void TInputFileVector::logSimulationFailure() {
    logFile->warning("Simulation program returned an error!");
    if (!logFile->hasFile()) return;
    std::ostringstream names, values;
    priors->writeHeader(names);
    priors->writeParameters(values);
    logFile->writeFileOnly("The following parameters were used:");
    logFile->flushFileOnly("Parameter names:" + names.str());
    logFile->writeFileOnly("Values:");
    logFile->writeFileOnly(values.str());
}

}  // namespace kestrune
