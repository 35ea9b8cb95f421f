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
bool writeTag(const my_string& token, std::ostream& out, TPriorVector* priors, const TPriorVector::TTagPlace& place) {
    if (priors->writeCurValueToFileFromName(token, out, place)) return true;
    int last = token.length() - 1;
    if (last < 1 || token[last] != '\r') return false;
    if (!priors->writeCurValueToFileFromName(token.extract_before(last), out, place)) return false;
    out << '\r';
    return true;
}

// The line of the file that holds the character before the offset; the last
// line for an offset of -1. Found only for a message: the token reader skips
// empty lines without a count.
int lineOfOffset(const my_string& name, std::streamoff offset) {
    std::ifstream in(name.c_str(), std::ios::binary);
    int line = 1;
    for (std::streamoff at = 0; offset < 0 || at < offset; ++at) {
        const int c = in.get();
        if (!in.good()) break;
        if (c == '\n') ++line;
    }
    return line;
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
        const int last = token.length() - 1;
        const my_string tag = last >= 1 && token[last] == '\r' ? token.extract_before(last) : token;
        // The line is counted only for an error, the stream still just after
        // the token.
        auto line = [&] {
            const std::streamoff after = end == my_string::noEndCharacter ? -1 : std::streamoff(in.tellg()) - 1;
            return lineOfOffset(simulationProgramInputFilename, after);
        };
        const TPriorVector::TTagPlace place = [&] {
            return "on line " + my_string(line()) + " of the simulation program input file '" +
                   simulationProgramInputFilename + "'";
        };
        if (!priors->hyperpriorTagFault(tag).empty())
            priors->refuseFaultyHyperpriorTag(tag, simulationProgramInputFilename, line());
        if (!writeTag(token, text, priors, place)) {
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
