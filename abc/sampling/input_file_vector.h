#ifndef KESTRUNE_INPUT_FILE_VECTOR_H
#define KESTRUNE_INPUT_FILE_VECTOR_H

#include <memory>
#include <vector>

#include "sampling/execute_program.h"
#include "sampling/log.h"
#include "sampling/my_string.h"
#include "sampling/parameters.h"
#include "sampling/program_call.h"
#include "sampling/prior_vector.h"
#include "sampling/random_generator.h"
#include "sampling/simulation_program_input_file.h"

namespace kestrune {

// One simulation-program group: its templates, its simulation program and
// the optional scripts before and after it.
class TInputFile {
public:
    TInputFile(const my_string& names, TPriorVector* priors);
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    void writeNamesToLogfile(TLog* logFile) const;
    void writeNewNamesToLogfile(TLog* logFile) const;
    void setOutputFile(int descriptor);
    void createNewInputFile();
    my_string getFirstSimulationProgramInputFile() const;
    int numTemplates() const { return static_cast<int>(simulationProgramInputFiles.size()); }

    void initializeSimulationProgramm(const my_string& program, const my_string& arguments,
                                      TRandomGenerator* randomGenerator);
    void initializeScriptBeforeSimulation(const my_string& script, const my_string& arguments);
    void initializeScriptAfterSimulation(const my_string& script, const my_string& arguments);

    int performSimulation(int simnum) { return simulationProgram.run(simnum); }
    int launchScriptBeforeSimulations(int simnum) { return scriptBeforeSimulations.run(simnum); }
    int launchScriptAfterSimulations(int simnum) { return scriptAfterSimulations.run(simnum); }

    TExecuteProgram* getSimulationProgram() const { return simulationProgram.getRunner(); }

private:
    std::vector<TSimulationProgramInputFile> simulationProgramInputFiles;
    TPriorVector* priors;
    TProgramCall simulationProgram;
    TProgramCall scriptBeforeSimulations;
    TProgramCall scriptAfterSimulations;

    void initializeScript(TProgramCall& call, const my_string& script, const my_string& arguments);
};

// All simulation-program groups of a run and the model they own.
class TInputFileVector {
public:
    TInputFileVector(TParameters* parameters, TLog* logFile, TRandomGenerator* randomGenerator);
    TInputFileVector(const TInputFileVector&) = delete;
    TInputFileVector& operator=(const TInputFileVector&) = delete;

    void setOutputFile(int descriptor);
    void createNewInputFiles(int simnum);
    void createNewInputFilesMcmc(int simnum);
    bool creatNewInputFilesPMC(const double* values, int simnum);
    void getNewValueMcmc(const int& priorNumber);
    void writeNewInputFiles(int simnum);
    // Files that the programs of a simulation write anew: removed before
    // every later run of the simulation programs, so that a program that
    // writes nothing leaves no earlier simulation's data to be read. A file
    // that the built-in simulator rewrites in place is kept.
    void setFilesWrittenBySimulations(const std::vector<my_string>& files);
    void performSimulations(int simnum);
    // The first simulation program of the last performSimulations that did
    // not end with status 0; the built-in simulator never fails.
    const TFailedRun& getFailedRun() const { return failedRun; }
    std::vector<my_string> getVectorOfInputFileNames() const;

    double getPriorDensity() { return priors->getPriorDensity(); }
    double getOldPriorDensity() { return priors->getOldPriorDensity(); }
    double getPriorDensity(const double* values) { return priors->getPriorDensity(values); }
    int getNumberOfSimplePriorFromName(const my_string& name) { return priors->getNumberOfSimplePriorFromName(name); }
    void setPriorValue(int priorNumber, double value) { priors->setSimplePriorValue(priorNumber, value); }
    void updateCombinedParameters() { priors->updateCombinedParameters(); }

    int numGroups() const { return static_cast<int>(vecInputFileObjects.size()); }
    TInputFile& group(int i) { return *vecInputFileObjects[static_cast<size_t>(i)]; }

    std::unique_ptr<TPriorVector> priors;

private:
    std::vector<std::unique_ptr<TInputFile>> vecInputFileObjects;
    TLog* logFile;
    my_string estFile;
    bool launchScriptAfterSimulation = false;
    bool launchScriptBeforeSimulation = false;
    TRandomGenerator* randomGenerator;
    std::vector<my_string> filesWrittenBySimulations;
    TFailedRun failedRun;

    void readSimulationPrograms(TParameters* parameters);
    void readScripts(TParameters* parameters, bool before);
    void logSimulationFailure();
};

}  // namespace kestrune

#endif
