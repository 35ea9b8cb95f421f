// The older build's templates: nothing is read when the group is built; every
// rewrite reads the template again and copies it token by token, each token
// followed by the one character that ended it.
#include "sampling/simulation_program_input_file.h"

#include <fstream>
#include <sstream>

#include "sampling/exception.h"
#include "sampling/text_lines.h"

namespace kestrune {

namespace {

// Writes the value of a parameter name or hyperprior tag; a tag that ends a
// line with CRLF line ends carries the carriage return, which is written
// after the value.
bool writeTag(const my_string& token, std::ostream& out, TPriorVector* priors) {
    if (priors->writeCurValueToFileFromName(token, out)) return true;
    int last = token.length() - 1;
    if (last < 1 || token[last] != '\r') return false;
    if (!priors->writeCurValueToFileFromName(token.extract_before(last), out)) return false;
    out << '\r';
    return true;
}

}  // namespace

TSimulationProgramInputFile::TSimulationProgramInputFile(const my_string& name, TPriorVector* priors)
    : simulationProgramInputFilename(name), newSimulationProgramInputFilename(rewrittenTemplateName(name)),
      priors(priors) {}

void TSimulationProgramInputFile::createNewSimulationProgramInputFile() const {
    refuseDirectory(simulationProgramInputFilename.c_str());
    std::ifstream in(simulationProgramInputFilename.c_str());
    if (!in.is_open())
        throw TException("The simulation program input file '" + simulationProgramInputFilename + "' could not be read!",
                         _FATAL_ERROR);
    std::ostringstream text;
    my_string token;
    while (in.good() && !in.eof()) {
        int end = token.read_to_delim_plus(in);
        if (!writeTag(token, text, priors)) {
            if (token.empty()) continue;
            text << token;
        }
        if (end != my_string::noEndCharacter) text << static_cast<char>(end);
    }
    RewriteResult result = rewriteFile(newSimulationProgramInputFilename.c_str(), text.str());
    if (result == RewriteResult::cannotOpen)
        throw TException("Unable to open '" + newSimulationProgramInputFilename + "' for writing!", _FATAL_ERROR);
    if (result == RewriteResult::cannotWrite)
        throw TException("Unable to write '" + newSimulationProgramInputFilename + "'!", _FATAL_ERROR);
}

}  // namespace kestrune
