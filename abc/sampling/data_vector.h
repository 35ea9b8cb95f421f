#ifndef KESTRUNE_DATA_VECTOR_H
#define KESTRUNE_DATA_VECTOR_H

#include <ctime>
#include <memory>
#include <ostream>
#include <vector>

#include "sampling/data.h"
#include "sampling/input_file_vector.h"
#include "sampling/linear_comb.h"
#include "sampling/log.h"
#include "sampling/my_string.h"
#include "sampling/parameters.h"

namespace kestrune {

// The statistics of all observed-data files of a run as one combined list:
// the first file's statistics in their order, then the second's, and so on.
// Every statistic has a column name, an observed value, a simulated value
// and a variance slot.
class TDataVector {
public:
    static constexpr const char* defaultSumStatFile = "summary_stats_temp.txt";

    // Built after the initial simulation, whose simulated-data files it
    // locates among the files written since `initialStart` (see
    // fileSystemTime); the default, the epoch, takes every file.
    TDataVector(TParameters* parameters, TInputFileVector* inputFiles, TLog* logFile,
                const timespec& initialStart = timespec{});
    TDataVector(const TDataVector&) = delete;
    TDataVector& operator=(const TDataVector&) = delete;

    // The statistics file that the simulation programs write themselves
    // (none when a summary-statistics program writes it or the built-in
    // simulator hands its statistics over): to be removed before the
    // initial simulation.
    static std::vector<my_string> statisticsWrittenBySimulations(TParameters* parameters, TInputFileVector* inputFiles);

    void setOutputFile(int descriptor);
    // The initialising run: programs with simulation number -1, the columns
    // matched by name.
    void initializeDataObjects();
    // The programs of every observed-data file with the simulation number,
    // then the statistics. `simulation` names the simulation in errors
    // ("calibration simulation 4"); without it, "simulation <simnum>". An
    // error of reading after a program that failed names that program.
    void calculateSumStats(int simnum);
    void calculateSumStats(int simnum, const my_string& simulation);

    // The paths of the files of that name below a directory that were last
    // written at or after `since` (depth first, in listing order, never into
    // names with a dot, each directory visited once). Folders of that name
    // are no match. `older` receives the matches written before `since`.
    static std::vector<my_string> locateFilesWrittenSince(const my_string& file, const my_string& dir,
                                                          const timespec& since, std::vector<my_string>* older = nullptr);
    // The time the file system stamps on a file written now in the working
    // folder: a file made and removed at once, so that its coarse clock (or
    // a file server's) is the one compared. The clock when no file can be
    // made there.
    static timespec fileSystemTime();

    double calculateDistance();
    double calculateDistance(const double* values);
    double calculateDistance(TLinearComb* linearComb);
    double calculateDistance(const double* values, TLinearComb* linearComb);
    double calculateDistanceLinearComb(TLinearComb* linearComb);

    // For every statistic, the position of its column among the first
    // numColNames names.
    bool matchColumns(const std::vector<my_string>& colNames, int numColNames, int* arrayToFill) const;
    std::vector<my_string> getNamesVector() const { return obsDataNamesWithPrefix; }
    std::vector<double> getObsDataVector() const;

    void writeHeader(std::ostream& file) const;
    void writeData(std::ostream& file) const;
    void writeHeaderOnlyOneDataObject(int j, std::ostream& file) const;
    void writeDataOnlyOneDataObject(int j, std::ostream& file) const;
    void saveOldValues();
    void resetOldValues();

    int numDataObjects = 0;
    int numObsData = 0;
    bool stdLinearCombForDist = false;
    std::vector<double*> pointersToObsData;
    std::vector<double*> pointersToSimData;
    std::vector<double*> pointersToVariances;
    std::vector<my_string> obsDataNamesWithPrefix;

private:
    std::vector<std::unique_ptr<TData>> vecDataObjects;
    TLog* logFile;
    my_string sumStatsTempFileName;
    TInputFileVector* inputFiles;
    bool useSumstatProgram = false;
    bool launchScriptAfterSS = false;
    bool launchScriptBeforeSS = false;

    std::vector<my_string> simulatedDataNames(TParameters* parameters, size_t numObsFiles);
    void createDataObjects(const std::vector<my_string>& obsNames, const std::vector<my_string>& simNames,
                           const timespec& initialStart);
    void locateSimulatedData(const timespec& initialStart);
    void readSumStatPrograms(TParameters* parameters, size_t numSimNames);
    void readScripts(TParameters* parameters, bool before);
    void summarizeDataObjects();
    // Runs the programs; a failed summary-statistics program is noted.
    void runPrograms(TData& data, int simnum, TFailedRun& failed);
    // The error of reading a simulation's results, naming the program that
    // failed first in it.
    TException explained(const TException& error, const TFailedRun& statistics, const my_string& simulation) const;
};

}  // namespace kestrune

#endif
