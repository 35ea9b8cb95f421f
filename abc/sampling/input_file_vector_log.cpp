// The groups' log lines and the report of a failed simulation program,
// apart from the groups so that a build may word them in its own way.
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
