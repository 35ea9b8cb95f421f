/*
 * Turns a template input file into a copy that holds the current parameter values. Reading happens
 * once: each line is cut into literal text and tags, and plain tags are bound to their parameters.
 * Before a simulation the pieces are joined again with the values of that moment. The lines keep
 * pointers into the prior vector, which therefore has to outlive them.
 */
#include "sampling/simulation_program_input_file.h"

#include <fstream>
#include <sstream>

#include "sampling/exception.h"
#include "sampling/text_lines.h"
#include "sampling/tokenizer.h"

namespace kestrune {

// Builds three parallel vectors with one entry per fragment. Text gathers in a literal until a tag
// ends it, so "N NPOP" becomes the text "N " and the tag "NPOP".
TSimulationProgramInputFileLine::TSimulationProgramInputFileLine(const std::string& text, int lineNumber,
                                                                 TPriorVector* priors)
    : lineNumber(lineNumber) {
    std::string line = text;
    // The carriage return has to go before the split, or a tag at the end of the line would read
    // "NPOP\r" and match no parameter. writeLine puts it back.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
        endsWithCarriageReturn = true;
    }
    std::string literal;
    TTokenizer words(line, fieldRules::runsOfBlanksAndTabs);
    for (std::string_view word; words.next(word);) {
        // A word keeps the one separator after it; longer runs shrink to it.
        std::string token(word);
        // At the end of the line nothing follows the word and the separator is empty.
        std::string separator(words.rest().substr(0, 1));
        if (priors->isPriorTag(my_string(token.c_str()))) {
            if (!literal.empty()) {
                fragments.push_back(literal);
                isPriorTag.push_back(false);
            }
            literal = separator;
            fragments.push_back(token);
            isPriorTag.push_back(true);
        } else {
            literal += token + separator;
        }
    }
    // Text after the last tag is still pending here, even if it is a single blank.
    if (!literal.empty()) {
        fragments.push_back(literal);
        isPriorTag.push_back(false);
    }
    for (size_t i = 0; i < fragments.size(); ++i) {
        my_string tag(fragments[i].c_str());
        // A null pointer on a tag tells writeLine to go by name, which draws a hyperprior's value
        // anew for each simulation.
        bool plain = isPriorTag[i] && !priors->isHyperprior(tag);
        tagPrior.push_back(plain ? priors->getPriorFromName(tag) : nullptr);
    }
}

std::vector<std::string> TSimulationProgramInputFileLine::tags() const {
    std::vector<std::string> found;
    for (size_t i = 0; i < fragments.size(); ++i)
        if (isPriorTag[i]) found.push_back(fragments[i]);
    return found;
}

void TSimulationProgramInputFileLine::writeLine(std::ostream& file, TPriorVector* priors,
                                                const my_string& templateName) const {
    // The text is put together only when an error needs it. The lambda refers to the arguments of
    // this call and must not be kept beyond it.
    const TPriorVector::TTagPlace place = [&] {
        return "on line " + my_string(lineNumber) + " of the simulation program input file '" + templateName + "'";
    };
    for (size_t i = 0; i < fragments.size(); ++i) {
        if (tagPrior[i])
            tagPrior[i]->writeCurValue(file);
        else if (isPriorTag[i]) {
            // A word with a hyperprior's mark but no second one stays text.
            if (!priors->writeCurValueToFileFromName(my_string(fragments[i].c_str()), file, place))
                file << fragments[i];
        } else
            file << fragments[i];
    }
    if (endsWithCarriageReturn) file << '\r';
    file << '\n';
}

TSimulationProgramInputFile::TSimulationProgramInputFile(const my_string& name, TPriorVector* priors)
    : simulationProgramInputFilename(name), newSimulationProgramInputFilename(rewrittenTemplateName(name)),
      priors(priors) {
    // On Linux a directory can be opened as a stream and then yields no lines, so it would pass
    // for an empty template.
    refuseDirectory(name.c_str());
    std::ifstream file(name.c_str());
    if (!file.is_open())
        throw TException("The simulation program input file '" + name + "' could not be read!", _FATAL_ERROR);
    std::string line;
    // Skipped blank lines still advance the number, which keeps error messages true to the file.
    for (int lineNumber = 1; readWholeLine(file, line); ++lineNumber) {
        if (withoutLeading(line, TSeparators::white).empty()) continue;
        lines.emplace_back(line, lineNumber, priors);
        // Faulty hyperprior tags stop the program while reading, before a simulation has run.
        for (const std::string& tag : lines.back().tags())
            priors->refuseFaultyHyperpriorTag(my_string(tag.c_str()), name, lineNumber);
    }
}

void TSimulationProgramInputFile::createNewSimulationProgramInputFile() const {
    // The whole text is built in memory first, so an error in a draw leaves the target file
    // untouched.
    std::ostringstream text;
    for (const TSimulationProgramInputFileLine& line : lines)
        line.writeLine(text, priors, simulationProgramInputFilename);
    RewriteResult result = rewriteFile(newSimulationProgramInputFilename.c_str(), text.str());
    if (result == RewriteResult::cannotOpen)
        throw TException("Unable to open '" + newSimulationProgramInputFilename + "' for writing!", _FATAL_ERROR);
    if (result == RewriteResult::cannotWrite)
        throw TException("Unable to write '" + newSimulationProgramInputFilename + "'!", _FATAL_ERROR);
}

}  // namespace kestrune
