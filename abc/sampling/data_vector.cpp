/*
 * Joins the statistics of several TData objects into one list and measures how far simulated
 * values lie from observed ones. The constructor, run after the initial simulation, creates the
 * data objects, finds their simulated files, attaches the programs and collects pointers to the
 * observed values and variances. initializeDataObjects then makes the first read and collects the
 * pointers to simulated values, so it must precede distances and output that use them. After that
 * calculateSumStats runs the programs and reads anew for each simulation. All data objects share
 * one statistics file, so each is run and read completely before the next.
 */
#include "sampling/data_vector.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "sampling/exception.h"
#include "sampling/glm.h"
#include "sampling/simulation_program_input_file.h"
#include "sampling/text_lines.h"

namespace kestrune {

namespace {

// As the sole entry of simDataName this word asks for the statistics vector of the built-in
// simulator instead of a file.
const char* const fromInternalGlm = "GETFROMINTERNALGLM";
const char* const inputNameTag = "SIMINPUTNAME";
// Must equal the number of characters in inputNameTag, because simulatedDataNames uses it to step
// over the tag.
constexpr int inputNameTagLength = 12;

using VisitedDirectories = std::set<std::pair<dev_t, ino_t>>;

// Equal times count as not before, so a file stamped at the very start of the run is taken as
// written by it. Nanoseconds decide only within the same second: 5 s 0 ns is not before 4 s
// 999999999 ns.
bool notBefore(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

struct Matches {
    std::vector<std::string> written, older;
};

// Calls itself for each subdirectory. `dir` is the path used for system calls, while `shown` is
// the same path without the starting folder: a search from '.' opens './out/sim.arp' but records
// 'out/sim.arp'.
void locateBelow(const std::string& file, const std::string& dir, const std::string& shown, const timespec& since,
                 VisitedDirectories& visited, Matches& found) {
    struct stat info;
    if (stat(dir.c_str(), &info) != 0) return;
    // Links back to a directory already searched cannot make the search loop.
    if (!visited.insert({info.st_dev, info.st_ino}).second) return;
    DIR* listing = opendir(dir.c_str());
    // Ordinary files reach this point as well, since the loop below passes on names without
    // checking their type. They end here because opendir fails for them.
    if (!listing) return;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        std::string path = dir + "/" + name;
        if (name == file) {
            struct stat entryInfo;
            // stat follows symbolic links, so a link is judged by its target's type and time. A
            // directory with the wanted name is no match and goes on to be searched, provided its
            // name has no dot.
            if (stat(path.c_str(), &entryInfo) == 0 && !S_ISDIR(entryInfo.st_mode)) {
                (notBefore(entryInfo.st_mtim, since) ? found.written : found.older).push_back(shown + name);
                continue;
            }
        }
        // This also leaves out '.' and '..'; without it the search would climb into the parent
        // folder. A folder such as 'run.1' is not entered either.
        if (name.find('.') != std::string::npos) continue;
        locateBelow(file, path, shown + name + "/", since, visited, found);
    }
    closedir(listing);
}

// Builds the list for error messages: a, b and c become 'a', 'b' and 'c', two names are joined by
// 'and' alone, and no names give an empty string.
my_string quotedList(const std::vector<my_string>& names) {
    my_string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += my_string(i == 0 ? "'" : i + 1 == names.size() ? " and '" : ", '") + names[i] + "'";
    return list;
}

}  // namespace

namespace {

my_string statisticsFileName(TParameters* parameters) {
    my_string name = parameters->getParameter("sumStatFile", false);
    return name.empty() ? my_string(TDataVector::defaultSumStatFile) : name;
}

// The statistics come straight from the built-in simulator's vector.
bool statisticsFromInternalGlm(const std::vector<my_string>& simNames, TInputFileVector* inputFiles) {
    // group(0) is looked at only after the count is known to be one. The keyword alone is not
    // enough: the single group must also run the built-in simulator.
    return simNames.size() == 1 && simNames[0] == fromInternalGlm && inputFiles->numGroups() == 1 &&
           inputFiles->group(0).getSimulationProgram()->getMyExe() == TGLM::keyword;
}

}  // namespace

std::vector<my_string> TDataVector::statisticsWrittenBySimulations(TParameters* parameters,
                                                                   TInputFileVector* inputFiles) {
    if (!parameters->getParameter("sumStatProgram", false).empty()) return {};
    // Works from the parameters rather than from data objects, because the answer is needed before
    // the initial simulation, when no object exists yet.
    if (statisticsFromInternalGlm(splitList(parameters->getParameter("simDataName", false), ';'), inputFiles))
        return {};
    return {statisticsFileName(parameters)};
}

std::vector<my_string> TDataVector::locateFilesWrittenSince(const my_string& file, const my_string& dir,
                                                             const timespec& since, std::vector<my_string>* older) {
    VisitedDirectories visited;
    Matches found;
    locateBelow(file.c_str(), dir.c_str(), "", since, visited, found);
    std::vector<my_string> written;
    for (const std::string& path : found.written) written.emplace_back(path.c_str());
    // Matches are appended to `older`; what the caller already had in it stays.
    if (older)
        for (const std::string& path : found.older) older->emplace_back(path.c_str());
    return written;
}

timespec TDataVector::fileSystemTime() {
    // A relative name puts the file in the working folder. mkstemp writes the final name over the
    // X characters, so this must be a modifiable array, and unlink below relies on the changed
    // name.
    char name[] = ".kestrune-start-XXXXXX";
    int descriptor = mkstemp(name);
    timespec now{};
    struct stat info;
    if (descriptor >= 0 && fstat(descriptor, &info) == 0) now = info.st_mtim;
    if (descriptor >= 0) {
        close(descriptor);
        unlink(name);
    }
    // A time still at zero means that no stamp was obtained. The coarse clock is used because
    // Linux typically stamps files from it; the fine clock can run slightly ahead and make a file
    // written just afterwards look older than the run.
    if (now.tv_sec == 0 && now.tv_nsec == 0) clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

TDataVector::TDataVector(TParameters* parameters, TInputFileVector* inputFiles, TLog* logFile,
                         const timespec& initialStart)
    : logFile(logFile), inputFiles(inputFiles) {
    // Set first, since the steps below log this name and hand it to every program and script.
    sumStatsTempFileName = statisticsFileName(parameters);
    stdLinearCombForDist = parameters->getdoubleParameter("stdLinearCombForDist", false) != 0.0;
    if (stdLinearCombForDist) logFile->write("  - linear combinations are standardized");
    logFile->write("  - reading summary statistics from file '" + sumStatsTempFileName + "'");

    std::vector<my_string> obsNames = splitList(parameters->getParameter("obsName"), ';');
    if (obsNames.empty()) throw TException("No observed data file is given in 'obsName'!", _FATAL_ERROR);
    std::vector<my_string> simNames = simulatedDataNames(parameters, obsNames.size());
    // The data objects must exist before programs and scripts can be attached to them, and their
    // number decides how many argument lists are accepted.
    createDataObjects(obsNames, simNames, initialStart);
    readSumStatPrograms(parameters, simNames.size());
    summarizeDataObjects();
    readScripts(parameters, true);
    readScripts(parameters, false);

    // The simulated data, now located, and the statistics file as before the
    // initial simulation.
    std::vector<my_string> written;
    // front() is valid here because an empty obsName has already been refused and at least one
    // object was made. Statistics taken from the simulator's vector have no simulated-data file to
    // report.
    if (!vecDataObjects.front()->readsFromSimulator() && !simNames.empty())
        for (const auto& data : vecDataObjects) written.push_back(data->simDataFileName);
    for (const my_string& file : statisticsWrittenBySimulations(parameters, inputFiles)) written.push_back(file);
    inputFiles->setFilesWrittenBySimulations(written);
}

std::vector<my_string> TDataVector::simulatedDataNames(TParameters* parameters, size_t numObsFiles) {
    my_string list = parameters->getParameter("simDataName", false);
    // No names is a valid setting: the data objects are then created without a simulated-data
    // file.
    if (list.empty()) return {};
    std::vector<my_string> names = splitList(list, ';');
    // Only a single entry is expanded, into one name per input file. With 'SIMINPUTNAME_1.arp', an
    // input called pop once its extension is removed yields 'pop_1.arp'.
    if (names.size() == 1 && names[0].contains(inputNameTag)) {
        my_string pattern = names[0];
        int at = pattern.find(inputNameTag);
        my_string before = pattern.extract_before(at);
        my_string after = pattern.extract_between(at + inputNameTagLength, pattern.length());
        names.clear();
        for (const my_string& input : inputFiles->getVectorOfInputFileNames())
            names.push_back(before + withoutFileExtension(input) + after);
    }
    // Checked after the expansion, so with the tag it is the number of input files that must equal
    // the number of observed files. createDataObjects depends on this when it pairs both lists by
    // index.
    if (names.size() != numObsFiles)
        throw TException("The number of .obs files and files with simulated data are unequal!", _FATAL_ERROR);
    return names;
}

void TDataVector::createDataObjects(const std::vector<my_string>& obsNames, const std::vector<my_string>& simNames,
                                    const timespec& initialStart) {
    if (statisticsFromInternalGlm(simNames, inputFiles)) {
        NEWMAT::ColumnVector* statistics = inputFiles->group(0).getSimulationProgram()->getPointerToData();
        // Taking only the first observed file loses none: there is exactly one simulated name
        // here, and simulatedDataNames has made sure that the counts agree.
        vecDataObjects.push_back(std::make_unique<TData>(obsNames[0], statistics, logFile));
    } else if (!simNames.empty()) {
        for (size_t i = 0; i < obsNames.size(); ++i)
            vecDataObjects.push_back(std::make_unique<TData>(obsNames[i], simNames[i], logFile));
        // Runs once all objects exist, because it goes through them and replaces the plain file
        // name in each by the path found.
        locateSimulatedData(initialStart);
    } else {
        for (const my_string& name : obsNames) vecDataObjects.push_back(std::make_unique<TData>(name, logFile));
    }
    numDataObjects = static_cast<int>(vecDataObjects.size());
}

void TDataVector::locateSimulatedData(const timespec& initialStart) {
    // Only a file that the initial simulation wrote is the simulated data: it
    // is removed before every later simulation, and a user's file of the same
    // name elsewhere below the working folder must not be.
    for (auto& data : vecDataObjects) {
        my_string name = data->simDataFileName;
        std::vector<my_string> older;
        // The search starts in the working folder, so the paths found are relative to it and hold
        // only as long as the process stays there.
        std::vector<my_string> written = locateFilesWrittenSince(name, ".", initialStart, &older);
        my_string fault;
        // Exactly one freshly written match is accepted. No match at all, only older matches, and
        // several fresh ones each get their own message; older matches beside a single fresh one
        // are ignored.
        if (written.empty() && older.empty())
            fault = "The file containing the simulated data '" + name + "' has not been found!";
        else if (written.empty())
            fault = "The file containing the simulated data '" + name +
                    "' has not been written by the initial simulation: " + quotedList(older) +
                    (older.size() == 1 ? " is older than the run!" : " are older than the run!");
        else if (written.size() > 1)
            fault = "The initial simulation wrote more than one file containing the simulated data '" + name +
                    "': " + quotedList(written) + "; which one to read cannot be told!";
        // No summary-statistics program has run yet, so an empty TFailedRun is passed. If the
        // simulation program failed, that is named as the cause of the missing file.
        if (!fault.empty())
            throw explained(TException(fault, _FATAL_ERROR), TFailedRun(), TData::initialSimulation);
        logFile->write("  - file '" + name + "' is located in directory '" + written.front() + "'");
        // From here on the object carries the path, for instance 'out/sim.arp' instead of
        // 'sim.arp', and this is what the constructor reports as written by simulations.
        data->simDataFileName = written.front();
    }
}

void TDataVector::readSumStatPrograms(TParameters* parameters, size_t numSimNames) {
    my_string programList = parameters->getParameter("sumStatProgram", false);
    if (programList.empty()) {
        logFile->write("  - sumStatProgram not defined");
        logFile->write("    - assuming simulation program or script to write file: '" + sumStatsTempFileName +
                       "' containing the summary statistics");
        return;
    }
    useSumstatProgram = true;
    std::vector<my_string> programs = splitList(programList, ';');
    std::vector<my_string> arguments = splitList(parameters->getParameter("sumStatParam"), ';');
    // Accepted are one program with one list for all, one program with a list per simulated file,
    // or a program and a list per simulated file. With two files, two programs and one list are
    // refused.
    size_t p = programs.size(), a = arguments.size(), s = numSimNames, n = vecDataObjects.size();
    const TException wrongNumber(
        "Wrong number of programs to calculate summary statistics or defined argument lists for these programs!",
        _FATAL_ERROR);
    if (p == 1 && a == 1) {
        logFile->write("  - using '" + programs[0] + "'  to compute summary statistics");
        for (auto& data : vecDataObjects)
            data->initializeSumstatProgramm(programs[0], arguments[0], sumStatsTempFileName);
    } else if (p == 1 && a == s) {
        // Guards the indexing below. Without simDataName the count s is 0, so an empty argument
        // list would equal s and still not supply the n entries that the loop reads.
        if (a < n) throw wrongNumber;
        logFile->write("  - using '" + programs[0] + "' to compute summary statistics");
        for (size_t i = 0; i < n; ++i)
            vecDataObjects[i]->initializeSumstatProgramm(programs[0], arguments[i], sumStatsTempFileName);
    } else if (p == s && a == s) {
        // Programs and lists are equal in number here, so this one check covers the indexing of
        // both.
        if (a < n) throw wrongNumber;
        logFile->write("  - using multiple program to compute summary statistics:");
        for (size_t i = 0; i < n; ++i) {
            logFile->write("    - '" + programs[i] + "'");
            vecDataObjects[i]->initializeSumstatProgramm(programs[i], arguments[i], sumStatsTempFileName);
        }
    } else {
        throw wrongNumber;
    }
}

void TDataVector::readScripts(TParameters* parameters, bool before) {
    my_string script = parameters->getParameter(before ? "launchBeforeSS" : "launchAfterSS", false);
    // Leaves the launch flag false, and runPrograms then skips this step.
    if (script.empty()) return;
    std::vector<my_string> lists =
        splitList(parameters->getParameter(before ? "launchBeforeSSParam" : "launchAfterSSParam", false), ';');
    // None or one list serves all data objects; from two upwards there must be exactly one for
    // each.
    if (lists.size() > 1 && lists.size() != vecDataObjects.size())
        throw TException(before ? "Unequal number of files with simulated data sets and parameter specifications for the "
                                  "script/program to launch before the calculation of summary statistics!"
                                : "Unequal number of files with simulated data sets and parameter specifications for the "
                                  "script/program to launch after the calculation of summary statistics!",
                         _FATAL_ERROR);
    for (size_t i = 0; i < vecDataObjects.size(); ++i) {
        // With three objects, a single list is used at index 0 three times, three lists are used
        // at 0, 1 and 2, and no list gives each object an empty one.
        my_string list = lists.empty() ? my_string() : lists[lists.size() == 1 ? 0 : i];
        if (before)
            vecDataObjects[i]->initializeScriptBeforeSSCalc(script, list, sumStatsTempFileName);
        else
            vecDataObjects[i]->initializeScriptAfterSSCalc(script, list, sumStatsTempFileName);
    }
    if (before) {
        // Set after every object has its script, since runPrograms then launches it for all of
        // them.
        launchScriptBeforeSS = true;
        logFile->write("  - calling script '" + script + "' BEFORE each call of the program to compute summary statistics");
    } else {
        launchScriptAfterSS = true;
        logFile->write("  - calling script '" + script + "' AFTER each call of the program to compute summary statistics");
    }
}

void TDataVector::summarizeDataObjects() {
    numObsData = 0;
    for (size_t j = 0; j < vecDataObjects.size(); ++j) {
        TData& data = *vecDataObjects[j];
        numObsData += data.numObsData;
        for (int i = 0; i < data.numObsData; ++i) {
            // These addresses point into vectors inside the data objects. The objects stay put on
            // the heap, but the vectors must not be resized later or the pointers would dangle.
            pointersToObsData.push_back(&data.obsData[static_cast<size_t>(i)]);
            pointersToVariances.push_back(&data.obsDataVariance[static_cast<size_t>(i)]);
            my_string name = data.obsDataName[static_cast<size_t>(i)];
            // The prefix keeps equal names from different files apart and counts from 0: H from
            // the second file becomes Obs1_H. With a single file the names stay as written.
            if (vecDataObjects.size() > 1) name = "Obs" + my_string(static_cast<int>(j)) + "_" + name;
            obsDataNamesWithPrefix.push_back(name);
        }
    }
}

void TDataVector::setOutputFile(int descriptor) {
    for (auto& data : vecDataObjects) data->setOutputFile(descriptor);
}

void TDataVector::runPrograms(TData& data, int simnum, TFailedRun& failed) {
    // The order is fixed: this script can prepare what the statistics program reads, and the later
    // one can still change the statistics file before it is read.
    if (launchScriptBeforeSS) data.launchScriptBeforeSSCalc(simnum);
    if (useSumstatProgram) {
        // A program that writes nothing must not leave the statistics of the
        // previous simulation (or data set) to be read.
        unlink(sumStatsTempFileName.c_str());
        // The outcome is noted, not thrown. The caller tries to read first, and only if that fails
        // does the note help to explain the error.
        failed.note("summary-statistics program", data.getSumStatProgram(), data.calculateSumStats(simnum));
    }
    if (launchScriptAfterSS) data.launchScriptAfterSSCalc(simnum);
}

TException TDataVector::explained(const TException& error, const TFailedRun& statistics,
                                  const my_string& simulation) const {
    // The simulation program comes first: what it did not write, the
    // summary-statistics program could not read.
    const TFailedRun& simulationProgram = inputFiles->getFailedRun();
    // Only one of the two runs is blamed. The statistics run is used when the simulation program
    // did not fail, even if the statistics run itself is empty.
    return afterFailedRun(error, simulationProgram.happened() ? simulationProgram : statistics, simulation);
}

void TDataVector::initializeDataObjects() {
    // Cleared so that a repeated call builds the list anew instead of doubling it and shifting it
    // against the observed values.
    pointersToSimData.clear();
    for (auto& data : vecDataObjects) {
        // A fresh record for each object, so a failed program of one is not blamed for a reading
        // error of another.
        TFailedRun failed;
        runPrograms(*data, -1, failed);
        try {
            data->readInitialSimData(sumStatsTempFileName);
        } catch (const TException& error) {
            throw explained(error, failed, TData::initialSimulation);
        }
        // Gives resetOldValues something to return to before any later simulation has been saved.
        data->saveOldValues();
        // Collected in the same order as summarizeDataObjects used, so index k means the same
        // statistic in the observed, simulated and variance lists.
        for (int i = 0; i < data->numObsData; ++i) pointersToSimData.push_back(&data->simulatedValue(i));
    }
}

void TDataVector::calculateSumStats(int simnum) { calculateSumStats(simnum, "simulation " + my_string(simnum)); }

void TDataVector::calculateSumStats(int simnum, const my_string& simulation) {
    for (auto& data : vecDataObjects) {
        TFailedRun failed;
        runPrograms(*data, simnum, failed);
        try {
            // Objects are updated one after the other. If the second one throws, the first already
            // holds the new simulation's values.
            data->readSimData(sumStatsTempFileName, simulation);
        } catch (const TException& error) {
            throw explained(error, failed, simulation);
        }
    }
}

// The root of the summed squared differences, each divided by its variance. Observed 3 and 5,
// simulated 1 and 2, variances 4 and 9 give 4/4 + 9/9 = 2, so about 1.41. Variances must not be
// zero.
double TDataVector::calculateDistance() {
    double sum = 0.0;
    for (int k = 0; k < numObsData; ++k) {
        double d = *pointersToObsData[static_cast<size_t>(k)] - *pointersToSimData[static_cast<size_t>(k)];
        sum += d * d / *pointersToVariances[static_cast<size_t>(k)];
    }
    return std::sqrt(sum);
}

// Takes numObsData values in the combined order instead of the stored simulated ones, so it does
// not need initializeDataObjects to have run.
double TDataVector::calculateDistance(const double* values) {
    double sum = 0.0;
    for (int k = 0; k < numObsData; ++k) {
        double d = *pointersToObsData[static_cast<size_t>(k)] - values[k];
        sum += d * d / *pointersToVariances[static_cast<size_t>(k)];
    }
    return std::sqrt(sum);
}

double TDataVector::calculateDistance(TLinearComb* linearComb) {
    // The combinations have to be computed from the current simulated values first, because the
    // distance below looks only at obsPCA and simPCA.
    linearComb->calcSimDataPCA(pointersToSimData);
    return calculateDistanceLinearComb(linearComb);
}

double TDataVector::calculateDistance(const double* values, TLinearComb* linearComb) {
    linearComb->calcSimDataPCA(values);
    return calculateDistanceLinearComb(linearComb);
}

// Uses simPCA as it stands, so a direct caller must have had it computed for the simulation in
// question.
double TDataVector::calculateDistanceLinearComb(TLinearComb* linearComb) {
    double sum = 0.0;
    for (int j = 0; j < linearComb->numLinearComb; ++j) {
        size_t c = static_cast<size_t>(j);
        double d = linearComb->obsPCA[c] - linearComb->simPCA[c];
        double term = d * d;
        // Observed 2 and simulated -1 differ by 3, which adds 9, or 1 when standardized with a
        // variance of 9.
        if (stdLinearCombForDist) term /= linearComb->linearCombVariances[c];
        sum += term;
    }
    return std::sqrt(sum);
}

// `colNames` must hold at least numColNames entries and `arrayToFill` room for numObsData.
// Statistics H and K against columns K, x, H fill in 2 and 0. Names are compared with their prefix
// where there is one.
bool TDataVector::matchColumns(const std::vector<my_string>& colNames, int numColNames, int* arrayToFill) const {
    for (int k = 0; k < numObsData; ++k) {
        const my_string& name = obsDataNamesWithPrefix[static_cast<size_t>(k)];
        int position = -1;
        // The loop ends at the first match, so of two columns with the same name the left one
        // counts.
        for (int c = 0; c < numColNames && position < 0; ++c)
            if (colNames[static_cast<size_t>(c)] == name) position = c;
        // A missing column leaves by exception, with the positions of earlier statistics already
        // filled in. The return value is therefore true whenever the method returns.
        if (position < 0)
            throw TException("The data column '" + name + "' is missing in the calibration File!!!", _FATAL_ERROR);
        arrayToFill[k] = position;
    }
    return true;
}

// Returns copies of the present values; later changes to the observed data do not reach them.
std::vector<double> TDataVector::getObsDataVector() const {
    std::vector<double> values;
    for (double* value : pointersToObsData) values.push_back(*value);
    return values;
}

void TDataVector::writeHeader(std::ostream& file) const {
    for (const my_string& name : obsDataNamesWithPrefix) file << '\t' << name;
}

// Follows the order of writeHeader, so columns line up. Before initializeDataObjects the pointer
// list is empty and nothing is written.
void TDataVector::writeData(std::ostream& file) const {
    for (double* value : pointersToSimData) file << '\t' << *value;
}

// `j` counts from 0 and must be below numDataObjects. The data object writes its own names, so the
// Obs prefix of the combined header does not appear.
void TDataVector::writeHeaderOnlyOneDataObject(int j, std::ostream& file) const {
    vecDataObjects[static_cast<size_t>(j)]->writeHeader(file);
}

void TDataVector::writeDataOnlyOneDataObject(int j, std::ostream& file) const {
    vecDataObjects[static_cast<size_t>(j)]->writeData(file);
}

void TDataVector::saveOldValues() {
    for (auto& data : vecDataObjects) data->saveOldValues();
}

// Goes back for all objects together, so the combined list does not mix values of two simulations.
// The state restored is that of the last saveOldValues, or of the initialising run if none
// followed.
void TDataVector::resetOldValues() {
    for (auto& data : vecDataObjects) data->resetOldValues();
}

}  // namespace kestrune
