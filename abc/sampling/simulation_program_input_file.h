#ifndef KESTRUNE_SIMULATION_PROGRAM_INPUT_FILE_H
#define KESTRUNE_SIMULATION_PROGRAM_INPUT_FILE_H

#include <ostream>
#include <string>
#include <vector>

#include "sampling/my_string.h"
#include "sampling/prior_vector.h"

namespace kestrune {

// One template line cut into literal text and tags (whole words that name a
// parameter or are a hyperprior tag).
class TSimulationProgramInputFileLine {
public:
    TSimulationProgramInputFileLine(const std::string& line, int lineNumber, TPriorVector* priors);

    // The line with every tag replaced by its current value, and a line end;
    // errors of a hyperprior draw name the line of the template.
    void writeLine(std::ostream& file, TPriorVector* priors, const my_string& templateName) const;
    // Its tags, in line order.
    std::vector<std::string> tags() const;

private:
    std::vector<std::string> fragments;
    std::vector<bool> isPriorTag;
    // The parameter of a plain tag, found once; hyperprior tags draw anew
    // each time and stay looked up by name.
    std::vector<TPrior*> tagPrior;
    bool endsWithCarriageReturn = false;
    int lineNumber;
};

// A template input file of the simulation program, read once; before each
// simulation a rewritten copy is written with the current values.
class TSimulationProgramInputFile {
public:
    TSimulationProgramInputFile(const my_string& name, TPriorVector* priors);

    void createNewSimulationProgramInputFile() const;

    my_string simulationProgramInputFilename;
    my_string newSimulationProgramInputFilename;

private:
    TPriorVector* priors;
    std::vector<TSimulationProgramInputFileLine> lines;
};

// "-temp" before the extension; only a dot in the last path component
// counts as one, so ../cfg/input becomes ../cfg/input-temp.
my_string rewrittenTemplateName(const my_string& name);

// The name without its extension, by the same rule.
my_string withoutFileExtension(const my_string& name);

}  // namespace kestrune

#endif
