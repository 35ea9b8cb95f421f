#ifndef KESTRUNE_DATA_H
#define KESTRUNE_DATA_H

#include <ostream>
#include <string>
#include <vector>

#include "newmat.h"
#include "sampling/log.h"
#include "sampling/my_string.h"
#include "sampling/program_call.h"

namespace kestrune {

// One observed-data file: its observed statistics, the summary-statistics
// program (with scripts before and after it) that computes the simulated
// ones, and the simulated value of every observed statistic.
//
// The simulated statistics come from the statistics file (matched by column
// name on the first reading, read by position afterwards) or from the
// built-in simulator's vector.
class TData {
public:
    // How errors name the simulation run while the sampler is set up.
    static constexpr const char* initialSimulation = "the initial simulation";

    TData(const my_string& obsFileName, const my_string& simDataFileName, TLog* logFile);
    TData(const my_string& obsFileName, NEWMAT::ColumnVector* simDataVector, TLog* logFile);
    TData(const my_string& obsFileName, TLog* logFile);
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;

    void initializeSumstatProgramm(const my_string& program, const my_string& arguments,
                                   const my_string& sumStatsTempFileName);
    void initializeScriptBeforeSSCalc(const my_string& script, const my_string& arguments,
                                      const my_string& sumStatsTempFileName);
    void initializeScriptAfterSSCalc(const my_string& script, const my_string& arguments,
                                     const my_string& sumStatsTempFileName);
    void setOutputFile(int descriptor);

    int launchScriptBeforeSSCalc(int simnum) { return scriptBeforeSSCalc.run(simnum); }
    // The summary-statistics program's result (0 without one).
    int calculateSumStats(int simnum) { return sumStatProgram.run(simnum); }
    const TExecuteProgram* getSumStatProgram() const { return sumStatProgram.getRunner(); }
    int launchScriptAfterSSCalc(int simnum) { return scriptAfterSSCalc.run(simnum); }

    // First reading: matches every observed name to a column.
    void readInitialSimData(const my_string& simFilename);
    // Every later reading, by position, under the columns of the first.
    // `simulation` names the simulation ("simulation 3") in the errors of a
    // file that cannot be read. A statistic in use must be a finite number.
    void readSimData(const my_string& simFilename, const my_string& simulation);

    // The statistics come from the built-in simulator's vector, not a file.
    bool readsFromSimulator() const { return getSimDataAsVector; }

    void writeHeader(std::ostream& file) const;
    void writeData(std::ostream& file) const;
    void saveOldValues();
    void resetOldValues();

    double& simulatedValue(int i) { return simDataInput[static_cast<size_t>(simDataColumn[static_cast<size_t>(i)])]; }
    double simulatedValue(int i) const { return simDataInput[static_cast<size_t>(simDataColumn[static_cast<size_t>(i)])]; }

    int numObsData = 0;
    std::vector<double> obsData;
    std::vector<double> oldData;
    // Unit variances until a calibration sets them.
    std::vector<double> obsDataVariance;
    std::vector<my_string> obsDataName;
    my_string obsFileName;
    my_string simDataFileName;

private:
    std::vector<int> simDataColumn;  // observed statistic i -> column of simDataInput
    std::vector<bool> columnInUse;   // some observed statistic reads the column
    std::vector<double> simDataInput;
    std::vector<std::string> simDataName;
    int numSimData = 0;
    int lastMatchedColumn = -1;
    TLog* logFile;
    bool getSimDataAsVector = false;
    NEWMAT::ColumnVector* simDataVector = nullptr;
    TProgramCall sumStatProgram;
    TProgramCall scriptBeforeSSCalc;
    TProgramCall scriptAfterSSCalc;

    void init(const my_string& obsFileName, TLog* logFile);
    void readObsfile();
    void prepare(TProgramCall& call, const my_string& program, const my_string& arguments,
                 const my_string& sumStatsTempFileName);
    void readInitialFromVector(const my_string& simFilename);
    void markColumnsInUse();
    void readSimDataLine(const std::string& line, const my_string& simFilename, const my_string& simulation);
    // A later statistics file must name the initial simulation's columns.
    void refuseOtherColumns(const std::string& header, const my_string& simFilename,
                            const my_string& simulation) const;
    void readSimDataVector(const my_string& simulation);
};

}  // namespace kestrune

#endif
