/*
 * Connects the drawn parameter values with the programs that simulate from them. TInputFileVector
 * holds one TInputFile per group of templates, and all groups share its one set of priors. Its
 * constructor reads the settings and gives each group a simulation program and optional scripts. A
 * simulation then takes two steps: a createNewInputFiles variant updates the priors and writes the
 * input files, running any before-scripts, and performSimulations runs the programs and any
 * after-scripts.
 */
#include "sampling/input_file_vector.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "sampling/exception.h"
#include "sampling/glm.h"
#include "sampling/number_text.h"
#include "sampling/text_lines.h"

namespace kestrune {

namespace {

const char* const inputNameTag = "SIMINPUTNAME";
// Must stay equal to the length of the tag, because the selector is cut off at this position.
constexpr int inputNameTagLength = 12;

}  // namespace

TInputFile::TInputFile(const my_string& names, TPriorVector* priors) : priors(priors) {
    for (my_string name : splitList(names, '#')) {
        // Names are trimmed before the test, so an entry of blanks alone adds no template and
        // takes up no index: "a.par# #b.par" gives a.par index 0 and b.par index 1.
        name.trim_blanks();
        if (!name.empty()) simulationProgramInputFiles.emplace_back(name, priors);
    }
}

// Covers the scripts as well as the simulation program, so the output of a group's children goes
// to one place.
void TInputFile::setOutputFile(int descriptor) {
    simulationProgram.setOutputFile(descriptor);
    scriptBeforeSimulations.setOutputFile(descriptor);
    scriptAfterSimulations.setOutputFile(descriptor);
}

void TInputFile::createNewInputFile() {
    for (const auto& file : simulationProgramInputFiles) file.createNewSimulationProgramInputFile();
}

my_string TInputFile::getFirstSimulationProgramInputFile() const {
    if (simulationProgramInputFiles.empty())
        throw TException("No simulation program input file specified!", _FATAL_ERROR);
    // The name is that of the rewritten file the program reads, not of the template.
    return simulationProgramInputFiles.front().newSimulationProgramInputFilename;
}

namespace {

// The rewritten template that a "SIMINPUTNAME" argument names: the characters
// after the argument's first twelve select it, none selecting the first.
my_string selectedTemplate(const my_string& argument, const std::vector<TSimulationProgramInputFile>& templates) {
    // "SIMINPUTNAME" leaves an empty selector and "SIMINPUTNAME1" leaves "1", which picks the
    // second template, since the index counts from 0.
    my_string selector = argument.extract_between(inputNameTagLength, argument.length());
    if (selector.empty()) {
        if (templates.empty())
            throw TException("No simulation program input file specified, but requested as argument!", _FATAL_ERROR);
        return templates.front().newSimulationProgramInputFilename;
    }
    long long k;
    // The range is checked while k is still a signed long long, so a negative or very large index
    // is refused before the cast to size_t.
    if (!readInteger(std::string_view(selector.c_str(), static_cast<size_t>(selector.length())), k) || k < 0 ||
        k >= static_cast<long long>(templates.size()))
        throw TException("Simulation program input file " + selector + " specified, but requested as argument!",
                         _FATAL_ERROR);
    return templates[static_cast<size_t>(k)].newSimulationProgramInputFilename;
}

void prepareArguments(TProgramCall& call, const my_string& arguments,
                      const std::vector<TSimulationProgramInputFile>& templates, TPriorVector* priors) {
    // The order of the tests decides what a word means: the input name tag comes first, then
    // "SIMNUM", then the name of a prior. Whatever matches none of them is passed on as plain
    // text, so a misspelt parameter name becomes a literal argument.
    for (const my_string& argument : splitList(arguments, '#')) {
        if (argument.contains(inputNameTag))
            call.addLiteral(selectedTemplate(argument, templates));
        else if (argument == "SIMNUM")
            call.addSimnum(argument);
        else if (TPrior* prior = priors->getPriorFromName(argument))
            call.addParameter(argument, prior);
        else
            call.addLiteral(argument);
    }
}

}  // namespace

void TInputFile::initializeSimulationProgramm(const my_string& program, const my_string& arguments,
                                              TRandomGenerator* randomGenerator) {
    // The arguments must be in place before the runner is made, because TGLM is constructed from
    // the values of this call.
    prepareArguments(simulationProgram, arguments, simulationProgramInputFiles, priors);
    if (program == TGLM::keyword) {
        if (!simulationProgram.checkParameters())
            throw TException("The INTERNALGLM program requires model parameter tag as arguments!", _FATAL_ERROR);
        // At this stage a parameter is still represented by its name, which is why names of priors
        // and "SIMNUM" are accepted beside numbers.
        const std::vector<my_string>& values = simulationProgram.getValues();
        // The parameter values follow the two file names; a word that names
        // no parameter would be read as 0.
        for (size_t i = 2; i < values.size(); ++i) {
            // Only whether the text reads as a number matters here; the value itself is dropped,
            // and TGLM reads the argument again in each run.
            double number;
            if (!priors->getPriorFromName(values[i]) && values[i] != "SIMNUM" &&
                !readNumber(std::string_view(values[i].c_str(), static_cast<size_t>(values[i].length())), number))
                throw TException("The INTERNALGLM argument '" + shownInMessage(values[i].c_str()) +
                                     "' is neither a model parameter nor a number!",
                                 _FATAL_ERROR);
        }
        // The TGLM constructor reads the definition file at once, so a bad file or a wrong number
        // of arguments is reported during setup and not at the first simulation.
        simulationProgram.setRunner(
            std::make_unique<TGLM>(values.data(), static_cast<int>(values.size()), randomGenerator));
    } else {
        simulationProgram.createRunner(program);
    }
}

// A script may use the same tags as the simulation program, including the names of the group's
// rewritten input files. The built-in simulator's keyword has no special meaning here.
void TInputFile::initializeScript(TProgramCall& call, const my_string& script, const my_string& arguments) {
    prepareArguments(call, arguments, simulationProgramInputFiles, priors);
    call.createRunner(script);
}

void TInputFile::initializeScriptBeforeSimulation(const my_string& script, const my_string& arguments) {
    initializeScript(scriptBeforeSimulations, script, arguments);
}

void TInputFile::initializeScriptAfterSimulation(const my_string& script, const my_string& arguments) {
    initializeScript(scriptAfterSimulations, script, arguments);
}

TInputFileVector::TInputFileVector(TParameters* parameters, TLog* logFile, TRandomGenerator* randomGenerator)
    : logFile(logFile), randomGenerator(randomGenerator) {
    estFile = parameters->getParameter("estName");
    // The priors must exist before the groups, which keep a plain pointer to them. This object
    // owns the priors, so that pointer is valid as long as the groups are used through it.
    priors = std::make_unique<TPriorVector>(estFile, logFile, randomGenerator);

    // A semicolon separates groups, and "#" separates the templates within one: "a#b;c" makes two
    // groups, the first with two templates.
    for (const my_string& names : splitList(parameters->getParameter("simInputName"), ';'))
        vecInputFileObjects.push_back(std::make_unique<TInputFile>(names, priors.get()));
    logFile->write("- names of simulation input files:");
    for (const auto& group : vecInputFileObjects) group->writeNamesToLogfile(logFile);
    logFile->write("- names of parsed simulation input files:");
    for (const auto& group : vecInputFileObjects) group->writeNewNamesToLogfile(logFile);

    // Programs and scripts are read after the groups are built, since their counts are compared
    // with the number of groups and their arguments may name a group's templates.
    readSimulationPrograms(parameters);
    readScripts(parameters, true);
    readScripts(parameters, false);
}

void TInputFileVector::readSimulationPrograms(TParameters* parameters) {
    std::vector<my_string> programs = splitList(parameters->getParameter("simulationProgram"), ';');
    std::vector<my_string> arguments = splitList(parameters->getParameter("simParam"), ';');
    size_t groups = vecInputFileObjects.size();
    // One program with one argument list serves every group. Otherwise there must be a list per
    // group: with three groups, one program and three lists share the program, and three programs
    // with three lists are paired by position, but three programs with one list are refused.
    if (programs.size() == 1 && arguments.size() == 1) {
        logFile->write("- using simulation program: '" + programs[0] + "'");
        for (auto& group : vecInputFileObjects)
            group->initializeSimulationProgramm(programs[0], arguments[0], randomGenerator);
        return;
    }
    if (arguments.size() != groups)
        throw TException("Unequal number of input files and argument lists for the simulation program!", _FATAL_ERROR);
    if (programs.size() == 1) {
        logFile->write("- using simulation program: '" + programs[0] + "'");
        for (size_t i = 0; i < groups; ++i)
            vecInputFileObjects[i]->initializeSimulationProgramm(programs[0], arguments[i], randomGenerator);
        return;
    }
    if (programs.size() != arguments.size())
        throw TException(
            "The number of simulation programs and the number of argument lists for the simulation program do not match!",
            _FATAL_ERROR);
    logFile->write("- using multiple simulation programs:");
    // Both earlier checks have passed, so programs and arguments have exactly one entry per group
    // and the index is valid in all three vectors.
    for (size_t i = 0; i < groups; ++i) {
        logFile->write("  - '" + programs[i] + "'");
        vecInputFileObjects[i]->initializeSimulationProgramm(programs[i], arguments[i], randomGenerator);
    }
}

void TInputFileVector::readScripts(TParameters* parameters, bool before) {
    my_string script = parameters->getParameter(before ? "launchBeforeSim" : "launchAfterSim", false);
    // Scripts are optional; without one the launch flag is left as it is and the parameter lists
    // are not looked at.
    if (script.empty()) return;
    std::vector<my_string> lists =
        splitList(parameters->getParameter(before ? "launchBeforeSimParam" : "launchAfterSimParam", false), ';');
    size_t groups = vecInputFileObjects.size();
    if (lists.size() > 1 && lists.size() != groups)
        throw TException(before ? "Unequal number of input files and parameter specifications for the script/program to "
                                  "launch before the simulations!"
                                : "Unequal number of input files and parameter specifications for the script to launch "
                                  "after the simulations!",
                         _FATAL_ERROR);
    for (size_t i = 0; i < groups; ++i) {
        // No list gives every group an empty one, a single list is shared, and otherwise group i
        // takes list i, which the check above has made possible.
        my_string list = lists.empty() ? my_string() : lists[lists.size() == 1 ? 0 : i];
        if (before)
            vecInputFileObjects[i]->initializeScriptBeforeSimulation(script, list);
        else
            vecInputFileObjects[i]->initializeScriptAfterSimulation(script, list);
    }
    if (before) {
        // The flag applies to all groups, which is sound because the loop has just given each of
        // them the script.
        launchScriptBeforeSimulation = true;
        logFile->write("  - calling script '" + script + "' BEFORE each call of the simulation program");
    } else {
        launchScriptAfterSimulation = true;
        logFile->write("  - calling script '" + script + "' AFTER each call of the simulation program");
    }
}

void TInputFileVector::setOutputFile(int descriptor) {
    for (auto& group : vecInputFileObjects) group->setOutputFile(descriptor);
}

void TInputFileVector::createNewInputFiles(int simnum) {
    // The priors are updated first, because the files are filled from their current values.
    priors->getNewValues();
    writeNewInputFiles(simnum);
}

void TInputFileVector::createNewInputFilesMcmc(int simnum) {
    priors->getNewValuesMcmc();
    writeNewInputFiles(simnum);
}

bool TInputFileVector::creatNewInputFilesPMC(const double* values, int) {
    // When the priors refuse the values, no script runs and the input files of the previous
    // simulation stay untouched.
    if (!priors->getNewValuesPMC(values)) return false;
    // This path has no simulation number to hand on, so a before-script gets -1.
    writeNewInputFiles(-1);
    return true;
}

// Updates one prior and writes no input files.
void TInputFileVector::getNewValueMcmc(const int& priorNumber) { priors->getNewValuesMcmc(priorNumber); }

void TInputFileVector::writeNewInputFiles(int simnum) {
    for (auto& group : vecInputFileObjects) {
        // The script runs before the files of its own group are written, but after those of the
        // groups ahead of it.
        if (launchScriptBeforeSimulation) group->launchScriptBeforeSimulations(simnum);
        group->createNewInputFile();
    }
}

namespace {

// Compares device and inode, so a relative and an absolute path, or a link and its target, count
// as the same file. If either file cannot be looked up the answer is false.
bool sameFile(const my_string& a, const my_string& b) {
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

// Decides which result files performSimulations deletes before a run. A file that a built-in
// simulator rewrites in place is left out; the runners must already be set, which the constructor
// has done.
void TInputFileVector::setFilesWrittenBySimulations(const std::vector<my_string>& files) {
    filesWrittenBySimulations.clear();
    for (const my_string& file : files) {
        bool rewrittenInPlace = false;
        // The cast gives null for an outside program or a group without a runner, so only built-in
        // simulators are compared.
        for (const auto& group : vecInputFileObjects)
            if (const auto* glm = dynamic_cast<const TGLM*>(group->getSimulationProgram()))
                rewrittenInPlace = rewrittenInPlace || sameFile(glm->getOutputFilename(), file);
        if (!rewrittenInPlace) filesWrittenBySimulations.push_back(file);
    }
}

void TInputFileVector::performSimulations(int simnum) {
    // Old results are removed first, so that a program which fails to write its file cannot leave
    // the previous simulation's statistics to be read as new. A file that is not there is no
    // error, as the result of unlink is not used.
    for (const my_string& file : filesWrittenBySimulations) unlink(file.c_str());
    // Starts afresh in each call, so a failure noted in an earlier simulation does not carry over.
    failedRun = TFailedRun();
    for (auto& group : vecInputFileObjects) {
        // The simulation program always gets -1 for "SIMNUM"; the scripts get
        // the simulation number.
        int result = group->performSimulation(-1);
        // A child ended by a signal gives signalledResult, -100, whereas exit statuses and the
        // built-in simulator's 1 are not negative. A nonzero exit status is therefore not logged
        // here, but it is still passed to failedRun below.
        if (result < 0) logSimulationFailure();
        const TExecuteProgram* program = group->getSimulationProgram();
        // The built-in simulator is left out, since its 1 means success and is not an exit status.
        if (program && program->getMyExe() != TGLM::keyword) failedRun.note("simulation program", program, result);
        // The after-script runs whatever the result was, and a failed group does not stop the
        // groups behind it.
        if (launchScriptAfterSimulation) group->launchScriptAfterSimulations(simnum);
    }
}

std::vector<my_string> TInputFileVector::getVectorOfInputFileNames() const {
    std::vector<my_string> names;
    // Gives one name per group, in group order, and raises an error if a group has no template.
    for (const auto& group : vecInputFileObjects) names.push_back(group->getFirstSimulationProgramInputFile());
    return names;
}

}  // namespace kestrune
