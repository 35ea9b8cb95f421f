/*
 * Loads one set of observed statistics and keeps the simulated value that belongs to each.
 * Construction reads the observed file; the first reading of simulated data then ties every
 * observed name to a column, and later readings refill the same columns by position. simDataColumn
 * carries that link, so output, saving and restoring all go through it and follow the order of the
 * observed file. Values come either from a text file or from a vector in memory, and
 * getSimDataAsVector picks the path at each reading. The external programs are prepared
 * separately.
 */
#include "sampling/data.h"

#include <cmath>
#include <fstream>

#include "sampling/exception.h"
#include "sampling/number_text.h"
#include "sampling/text_lines.h"
#include "sampling/tokenizer.h"

namespace kestrune {

namespace {

// A child that ended with status 0 and wrote nothing leaves only this
// error: it names the simulation.
TException cannotOpenStatistics(const my_string& file, const my_string& simulation) {
    return TException("The file containing the computed summary statistics '" + file + "' could not be opened in " +
                          simulation + "!",
                      _FATAL_ERROR);
}

}  // namespace

// The observed file is read during construction, so a missing or faulty file makes the constructor
// throw. simDataFileName is set afterwards, as reading does not need it, but it must be in place
// before prepare copies it into a program's arguments.
TData::TData(const my_string& obsFileName, const my_string& simDataFileName, TLog* logFile) {
    init(obsFileName, logFile);
    this->simDataFileName = simDataFileName;
}

TData::TData(const my_string& obsFileName, NEWMAT::ColumnVector* simDataVector, TLog* logFile) {
    init(obsFileName, logFile);
    // From here on both reading methods take their values from the vector and use the file name at
    // most in messages. Only the pointer is kept: the vector must outlive this object's readings.
    getSimDataAsVector = true;
    this->simDataVector = simDataVector;
}

TData::TData(const my_string& obsFileName, TLog* logFile) { init(obsFileName, logFile); }

void TData::init(const my_string& name, TLog* log) {
    logFile = log;
    obsFileName = name;
    readObsfile();
}

void TData::readObsfile() {
    logFile->flush("- reading observed data file '" + obsFileName + "' ...");
    refuseDirectory(obsFileName.c_str());
    std::ifstream file(obsFileName.c_str());
    if (!file.is_open()) throw TException("The .obs file '" + obsFileName + "' could not be opened!", _FATAL_ERROR);
    std::string line;
    skipByteOrderMark(file);
    readWholeLine(file, line);
    for (const std::string& name : splitFields(line, fieldRules::runsOfWhite)) obsDataName.emplace_back(name.c_str());
    numObsData = static_cast<int>(obsDataName.size());
    logFile->write(" done");
    logFile->write("  - read " + my_string(numObsData) + " Data");

    // All per-statistic vectors get one entry per observed name here, which lets the other methods
    // index them by i without further checks. The variances start at 1, so they are neutral as
    // divisors or factors until they are set.
    obsData.assign(static_cast<size_t>(numObsData), 0.0);
    oldData.assign(static_cast<size_t>(numObsData), 0.0);
    obsDataVariance.assign(static_cast<size_t>(numObsData), 1.0);
    simDataColumn.assign(static_cast<size_t>(numObsData), 0);

    // Without a values line there is nothing to compare the simulations with.
    if (!readWholeLine(file, line) || line.empty() || numObsData == 0)
        throw TException("The .obs file '" + obsFileName + "' holds no observed data set!", _FATAL_ERROR);
    TTokenizer values(line, fieldRules::singleSeparator);
    // Exactly one value is taken for each name; anything further on the line is not looked at.
    for (int i = 0; i < numObsData; ++i) {
        std::string_view field = values.nextOrEmpty();
        double& value = obsData[static_cast<size_t>(i)];
        bool number = readNumber(field, value);
        // Parsing may succeed and still give an infinity or NaN, so finiteness is tested
        // separately, and the flag picks the message that fits.
        if (!number || !std::isfinite(value))
            throw TException("The value '" + shownInMessage(field) + "' in column '" +
                                 obsDataName[static_cast<size_t>(i)] + "' on line 2 of the .obs file '" + obsFileName +
                                 (number ? "' is not a finite number!" : "' is not a number!"),
                             _FATAL_ERROR);
    }
    // Until the first reading every observed statistic looks at a zero column.
    simDataInput.assign(1, 0.0);
}

void TData::prepare(TProgramCall& call, const my_string& program, const my_string& arguments,
                    const my_string& sumStatsTempFileName) {
    // The argument text is cut at '#', and three words are replaced: "SIMDATANAME#-n#SIMNUM" gives
    // the simulated data file's name, a literal -n and a place for the simulation number. The two
    // file names are fixed now; the number is supplied only when the call is run.
    for (const my_string& argument : splitList(arguments, '#')) {
        if (argument == "SIMDATANAME")
            call.addLiteral(simDataFileName);
        else if (argument == "SSFILENAME")
            call.addLiteral(sumStatsTempFileName);
        else if (argument == "SIMNUM")
            call.addSimnum(argument);
        else
            call.addLiteral(argument);
    }
    // The runner is created last, once the argument list is complete.
    call.createRunner(program);
}

void TData::initializeSumstatProgramm(const my_string& program, const my_string& arguments,
                                      const my_string& sumStatsTempFileName) {
    prepare(sumStatProgram, program, arguments, sumStatsTempFileName);
}

void TData::initializeScriptBeforeSSCalc(const my_string& script, const my_string& arguments,
                                         const my_string& sumStatsTempFileName) {
    prepare(scriptBeforeSSCalc, script, arguments, sumStatsTempFileName);
}

void TData::initializeScriptAfterSSCalc(const my_string& script, const my_string& arguments,
                                        const my_string& sumStatsTempFileName) {
    prepare(scriptAfterSSCalc, script, arguments, sumStatsTempFileName);
}

void TData::setOutputFile(int descriptor) {
    sumStatProgram.setOutputFile(descriptor);
    scriptBeforeSSCalc.setOutputFile(descriptor);
    scriptAfterSSCalc.setOutputFile(descriptor);
}

// Must run once before readSimData, because it sets the column names, the links from observed
// statistics to columns and the size of the value buffer that later readings rely on.
void TData::readInitialSimData(const my_string& simFilename) {
    if (getSimDataAsVector) {
        readInitialFromVector(simFilename);
        return;
    }
    logFile->flush("- reading simulated datafile '" + simFilename + "' ...");
    std::ifstream file(simFilename.c_str());
    if (!file.is_open()) throw cannotOpenStatistics(simFilename, initialSimulation);
    std::string line;
    readWholeLine(file, line);
    simDataName = splitFields(line, fieldRules::runsOfWhite);
    numSimData = static_cast<int>(simDataName.size());
    logFile->write(" done");
    logFile->write("  - read " + my_string(numSimData) + " Data");
    simDataInput.assign(static_cast<size_t>(numSimData), 0.0);

    // Columns are matched before the values are read, so that a short values
    // line can be told by the columns that are in use.
    for (int i = 0; i < numObsData; ++i) {
        const my_string& name = obsDataName[static_cast<size_t>(i)];
        int column = -1;
        // The search stops at the first match, so of two columns with the same name the left one
        // is used.
        for (int j = 0; j < numSimData && column < 0; ++j)
            if (simDataName[static_cast<size_t>(j)] == name.c_str()) column = j;
        if (column < 0)
            throw TException("Column name '" + name + "' in the file containing the computed summary statistics '" +
                                 simFilename + "' missing!",
                             _FATAL_ERROR);
        simDataColumn[static_cast<size_t>(i)] = column;
        // Marks how far a values line must reach. With observed A and C and file columns A B C D,
        // the links are 0 and 2 and this becomes 2: a line of three values is accepted, one of two
        // is refused.
        if (column > lastMatchedColumn) lastMatchedColumn = column;
    }
    // The marks must be set before the values are read, since readSimDataLine looks them up to
    // decide which values have to be finite.
    markColumnsInUse();
    readWholeLine(file, line);
    readSimDataLine(line, simFilename, initialSimulation);
}

void TData::markColumnsInUse() {
    // Needs numSimData and a valid link for every observed statistic. Two observed statistics may
    // share a column; it is then simply marked twice.
    columnInUse.assign(static_cast<size_t>(numSimData), false);
    for (int column : simDataColumn) columnInUse[static_cast<size_t>(column)] = true;
}

// A vector has no column names, so the number after the underscore in the observed name picks the
// element: Stat_3 reads row 3, index 2. The text before the underscore is not checked.
// lastMatchedColumn stays unset, as only lines of text can be too short.
void TData::readInitialFromVector(const my_string& simFilename) {
    numSimData = simDataVector->Nrows();
    simDataName.assign(static_cast<size_t>(numSimData), std::string());
    simDataInput.assign(static_cast<size_t>(numSimData), 0.0);
    for (int i = 0; i < numObsData; ++i) {
        my_string number = obsDataName[static_cast<size_t>(i)].extract_after('_');
        long long n;
        // The range test relies on n having been read, so it comes after readInteger. Numbers
        // below 1 or above the row count are refused here; otherwise the link would point outside
        // simDataInput.
        if (!readInteger(std::string_view(number.c_str(), static_cast<size_t>(number.length())), n) || n < 1 ||
            n > numSimData)
            throw TException("Column name 'Stat_" + number + "' in the file containing the computed summary statistics '" +
                                 simFilename + "' missing!",
                             _FATAL_ERROR);
        simDataColumn[static_cast<size_t>(i)] = static_cast<int>(n - 1);
    }
    markColumnsInUse();
    readSimDataVector(initialSimulation);
}

void TData::readSimDataVector(const my_string& simulation) {
    for (int j = 0; j < numSimData; ++j) {
        // element counts from 0 while the statistics are named from 1, hence j + 1 in the message.
        // Elements that no observed statistic uses may be infinite or NaN and are copied as they
        // are. The row count is that of the first reading, so the vector must not shrink
        // afterwards.
        double value = simDataVector->element(j);
        if (columnInUse[static_cast<size_t>(j)] && !std::isfinite(value))
            throw TException("The INTERNALGLM program computed the statistic 'Stat_" + my_string(j + 1) + "' as " +
                                 my_string(std::to_string(value).c_str()) + ", which is not a finite number, in " +
                                 simulation + "!",
                             _FATAL_ERROR);
        simDataInput[static_cast<size_t>(j)] = value;
    }
}

void TData::readSimData(const my_string& simFilename, const my_string& simulation) {
    if (getSimDataAsVector) {
        readSimDataVector(simulation);
        return;
    }
    // The file is opened anew for each simulation, so it must have been written completely before
    // this call.
    std::ifstream file(simFilename.c_str());
    if (!file.is_open()) throw cannotOpenStatistics(simFilename, simulation);
    std::string header, line;
    readWholeLine(file, header);
    readWholeLine(file, line);
    // An empty file is told by the values it lacks.
    if (!withoutLeading(header, TSeparators::white).empty() || !withoutLeading(line, TSeparators::white).empty())
        refuseOtherColumns(header, simFilename, simulation);
    readSimDataLine(line, simFilename, simulation);
}

void TData::refuseOtherColumns(const std::string& header, const my_string& simFilename,
                               const my_string& simulation) const {
    // The values are read by position: under other names they would be
    // recorded as the initial simulation's statistics.
    std::vector<std::string> names = splitFields(header, fieldRules::runsOfWhite);
    // The whole header must agree in names, order and number, even for columns that are not in
    // use, because a shift in any of them would move the values behind it.
    if (names == simDataName) return;
    // Finds the first position where the lists part. As they are known to differ, exactly one of
    // three cases holds: another name, a missing column or an extra one. For A B C at first and A
    // C now, j stops at 1 and the message reports column 2 as 'C' instead of 'B'.
    size_t j = 0;
    while (j < names.size() && j < simDataName.size() && names[j] == simDataName[j]) ++j;
    const my_string file = "The file containing the computed summary statistics '" + simFilename + "' ";
    const my_string column = my_string(static_cast<int>(j + 1));
    my_string fault;
    if (j < names.size() && j < simDataName.size())
        fault = file + "names column " + column + " '" + shownInMessage(names[j]) + "' in " + simulation +
                " where the initial simulation named it '" + my_string(simDataName[j].c_str()) + "'!";
    else if (j < simDataName.size())
        fault = file + "has no column " + column + " in " + simulation + " where the initial simulation named it '" +
                my_string(simDataName[j].c_str()) + "'!";
    else
        fault = file + "has a column " + column + " '" + shownInMessage(names[j]) + "' in " + simulation +
                " that the initial simulation did not have!";
    throw TException(fault, _FATAL_ERROR);
}

void TData::readSimDataLine(const std::string& line, const my_string& simFilename, const my_string& simulation) {
    std::vector<std::string> fields = splitFields(line, fieldRules::runsOfWhite);
    for (int j = 0; j < numSimData; ++j) {
        const std::string& column = simDataName[static_cast<size_t>(j)];
        // Only columns behind the last one in use may lack a value. The reading then ends early
        // and those entries keep what they held before. Surplus fields beyond numSimData are
        // ignored.
        if (j >= static_cast<int>(fields.size())) {
            if (j <= lastMatchedColumn)
                throw TException("The file containing the computed summary statistics '" + simFilename +
                                     "' holds no value for column '" + my_string(column.c_str()) + "' in " +
                                     simulation + "!",
                                 _FATAL_ERROR);
            return;
        }
        const std::string& field = fields[static_cast<size_t>(j)];
        double& value = simDataInput[static_cast<size_t>(j)];
        // Every field present must be a number, even in a column that is not in use; only the
        // demand for a finite value is limited to used columns. Values are written straight into
        // simDataInput, so after an exception the columns to the left already hold the new
        // simulation.
        if (!readNumber(field, value))
            throw TException("The file containing the computed summary statistics '" + simFilename +
                                 "' holds no number in column '" + my_string(column.c_str()) + "' in " + simulation +
                                 "!",
                             _FATAL_ERROR);
        // A statistic in use that is no finite number would reach the table
        // and every distance; 1e400 is as infinite as inf there.
        if (columnInUse[static_cast<size_t>(j)] && !std::isfinite(value))
            throw TException("The file containing the computed summary statistics '" + simFilename +
                                 "' holds the value '" + shownInMessage(field) +
                                 "', which is not a finite number, in column '" + my_string(column.c_str()) + "' in " +
                                 simulation + "!",
                             _FATAL_ERROR);
    }
}

void TData::writeHeader(std::ostream& file) const {
    // Each name is preceded by a tab and no line end is written, so the caller can put its own
    // columns before and after. writeData uses the same order and layout, which keeps values under
    // their names.
    for (const my_string& name : obsDataName) file << '\t' << name;
}

void TData::writeData(std::ostream& file) const {
    for (int i = 0; i < numObsData; ++i) file << '\t' << simulatedValue(i);
}

void TData::saveOldValues() {
    // Saved by observed statistic, not by file column, so columns that are not in use are neither
    // saved nor restored. One set is kept: a second call replaces the first.
    for (int i = 0; i < numObsData; ++i) oldData[static_cast<size_t>(i)] = simulatedValue(i);
}

void TData::resetOldValues() {
    // Writes back through the column links, so simulatedValue and writeData show the saved
    // simulation again. Before any save this would put in the zeros set at construction.
    for (int i = 0; i < numObsData; ++i) simulatedValue(i) = oldData[static_cast<size_t>(i)];
}

}  // namespace kestrune
