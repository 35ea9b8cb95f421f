/*
 * Writes the tab-separated result tables of a sampling run. TOutputVector turns the list of
 * intervals into open tables and hands every header and row call to all of them; each table
 * decides by its own interval whether to record the simulation. A row must follow the column order
 * of its header: number, parameters, statistics, optional linear combinations, optional distance.
 * The data and input objects are borrowed pointers and must outlive the tables.
 */
#include "sampling/output.h"

#include <climits>

#include "sampling/exception.h"
#include "sampling/number_text.h"

namespace kestrune {

// Opening truncates, so an existing table of that name is emptied at construction, before a header
// is written.
TOutput::TOutput(int sampling, bool writeDistance, TDataVector* data, TInputFileVector* inputFiles,
                 const my_string& filename)
    : sampling(sampling), filename(filename), writeDistance(writeDistance), data(data), inputFiles(inputFiles) {
    myFile.open(filename.c_str(), std::ios::out | std::ios::trunc);
    if (!myFile.is_open()) throw TException("Unable to open '" + filename + "' for writing!", _FATAL_ERROR);
}

// Outputs named "run" with interval 10 go to "run_sampling10.txt".
TOutput::TOutput(int sampling, const my_string& outName, bool writeDistance, TDataVector* data,
                 TInputFileVector* inputFiles)
    : TOutput(sampling, writeDistance, data, inputFiles, outName + "_sampling" + my_string(sampling) + ".txt") {}

void TOutput::writeHeader() {
    myFile << "Sim";
    inputFiles->priors->writeHeader(myFile);
    data->writeHeader(myFile);
    if (writeDistance) myFile << "\tDistance";
    myFile << std::endl;
}

// Pair this with the writeSimulations overload that takes a linearComb; mixing the overloads would
// leave rows and header with different columns.
void TOutput::writeHeader(TLinearComb* linearComb) {
    myFile << "Sim";
    inputFiles->priors->writeHeader(myFile);
    data->writeHeader(myFile);
    linearComb->writeHeader(myFile);
    if (writeDistance) myFile << "\tDistance";
    myFile << std::endl;
}

// Tests the same flag as the headers, so the distance column and its values appear together.
// std::endl also flushes after every row.
void TOutput::endLine(double distance) {
    if (writeDistance) myFile << '\t' << distance;
    myFile << std::endl;
}

// With interval 10, simulation 20 is written and 25 is skipped; 0 is a multiple of every interval.
// The interval must not be 0, which TOutputVector ensures for its tables.
void TOutput::writeSimulations(int simnum, double distance) {
    if (!records(simnum)) return;
    myFile << simnum;
    inputFiles->priors->writeParameters(myFile);
    data->writeData(myFile);
    endLine(distance);
}

void TOutput::writeSimulations(int simnum, TLinearComb* linearComb, double distance) {
    if (!records(simnum)) return;
    myFile << simnum;
    inputFiles->priors->writeParameters(myFile);
    data->writeData(myFile);
    linearComb->writeSimPCA(myFile);
    endLine(distance);
}

// Here obsFileNumber is the parameter: the member of that name is set only after the base has
// opened the file.
TOutputOneObs::TOutputOneObs(int sampling, int obsFileNumber, const my_string& outName, bool writeDistance,
                             TDataVector* data, TInputFileVector* inputFiles)
    : TOutput(sampling, writeDistance, data, inputFiles,
              outName + "_Obs" + my_string(obsFileNumber) + "_sampling" + my_string(sampling) + ".txt"),
      obsFileNumber(obsFileNumber) {}

void TOutputOneObs::writeHeader() {
    myFile << "Sim";
    inputFiles->priors->writeHeader(myFile);
    data->writeHeaderOnlyOneDataObject(obsFileNumber, myFile);
    if (writeDistance) myFile << "\tDistance";
    myFile << std::endl;
}

void TOutputOneObs::writeSimulations(int simnum, double distance) {
    if (!records(simnum)) return;
    myFile << simnum;
    inputFiles->priors->writeParameters(myFile);
    data->writeDataOnlyOneDataObject(obsFileNumber, myFile);
    endLine(distance);
}

TOutputVector::TOutputVector(const my_string& samplingList, const my_string& outName, TDataVector* data,
                             TInputFileVector* inputFiles, bool writeDistance, bool separateOutputFiles,
                             const my_string& samplingKey)
    : separateOutputFiles(separateOutputFiles) {
    // Taking tokens eats the string, so the loop works on a copy.
    my_string list = samplingList;
    std::vector<int> seen;
    while (!list.empty()) {
        // For "1;;10" this takes "1" and leaves ";;10"; the removal below drops one ';' and the
        // next call skips the other. Only delimiters left, as in ";;", give an empty token and an
        // empty list, which ends the loop.
        my_string token = list.extract_sub_str(';');
        list.remove(0, 1);
        if (token.empty()) continue;
        long long interval;
        // Any integral notation passes, so "1e3" means 1000, while "1.5" and "3abc" are refused.
        // The interval may be used only after a successful read, hence the order of the tests
        // below.
        bool isInteger = readInteger(std::string_view(token.c_str(), static_cast<size_t>(token.length())), interval);
        if (isInteger && interval == 0)
            throw TException("A sampling interval of 0 in '" + samplingKey + "' is not possible!", _FATAL_ERROR);
        // The interval names the table and divides the simulation numbers.
        if (!isInteger || interval < 1 || interval > INT_MAX)
            throw TException("The sampling interval '" + shownInMessage(token.c_str()) + "' in '" + samplingKey +
                                 "' is not an integer of 1 or more!",
                             _FATAL_ERROR);
        // The range check above makes this cast lossless.
        int sampling = static_cast<int>(interval);
        // Two tables of one name would write over each other.
        for (int earlier : seen)
            if (earlier == sampling)
                throw TException("The sampling interval " + my_string(sampling) + " is given twice in '" + samplingKey +
                                     "'!",
                                 _FATAL_ERROR);
        // Values are kept rather than text, so "10" and "1e1" count as the same interval.
        seen.push_back(sampling);
        if (!separateOutputFiles) {
            vecOutputFiles.push_back(std::make_unique<TOutput>(sampling, outName, writeDistance, data, inputFiles));
            continue;
        }
        // Tables are grouped by interval: "1;10" with two data objects gives four, the first two
        // for interval 1.
        for (int j = 0; j < data->numDataObjects; ++j)
            vecOutputFiles.push_back(
                std::make_unique<TOutputOneObs>(sampling, j, outName, writeDistance, data, inputFiles));
    }
    // Without a table the run would record nothing.
    if (seen.empty())
        throw TException("The list '" + samplingKey + "' holds no sampling interval!", _FATAL_ERROR);
}

void TOutputVector::writeHeader() {
    for (auto& table : vecOutputFiles) table->writeHeader();
}

void TOutputVector::writeHeader(TLinearComb* linearComb) {
    for (auto& table : vecOutputFiles) table->writeHeader(linearComb);
}

// The call is virtual, so a table for one observed-data file writes just its own statistics.
void TOutputVector::writeSimulations(int simnum, double distance) {
    for (auto& table : vecOutputFiles) table->writeSimulations(simnum, distance);
}

void TOutputVector::writeSimulations(int simnum, TLinearComb* linearComb, double distance) {
    for (auto& table : vecOutputFiles) table->writeSimulations(simnum, linearComb, distance);
}

}  // namespace kestrune
