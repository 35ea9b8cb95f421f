// The older build's group log lines (no closing quote) and its report of a
// simulation program ended by a signal.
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
