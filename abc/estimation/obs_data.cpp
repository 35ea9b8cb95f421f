/*
 * Reads text tables of observed statistics, and of the true parameter values that go with them,
 * into one object of float arrays per data line. The constructor reads the observed file at once.
 * The file of true values is read later and matched to the data sets by the order of its non-empty
 * lines, so it relies on the sets being there already. Standardizing sets a flag, after which the
 * same getters return standardized instead of raw values. Malformed input ends in a TException
 * from a shared helper.
 */
#include "estimation/obs_data.h"

#include <cmath>

#include "estimation/text_line_reader.h"
#include "sampling/exception.h"
#include "sampling/number_text.h"
#include "sampling/text_lines.h"
#include "sampling/tokenizer.h"

namespace kestrune {

namespace {

// Never returns, so code after a failed check can rely on the condition that was checked.
[[noreturn]] void fail(const my_string& message) { throw TException(message, _FATAL_ERROR); }

// A field after two separators in a row would be lost without a word.
void refuseFieldsAfterGap(const TTokenizer& fields, const my_string& fileName, long lineNumber) {
    // To be called once the field loop has ended. The tokenizer stops at the empty field between
    // two separators, so in "1<tab><tab>2" the 2 is still left over. A separator at the end of a
    // line leaves nothing and is accepted.
    if (fields.textFollows())
        fail("Two separators in a row on line " + my_string(lineNumber) + " of the file '" + fileName +
             "': the values after them would be lost!");
}

// A value of the file: the whole field a number, finite in the single
// precision it is kept in, else an error naming the file, the line and the
// column.
float numberOf(std::string_view field, const my_string& fileName, long lineNumber, const my_string& column) {
    double value;
    // The result is kept apart from the finiteness test because the message depends on which of
    // the two failed, and the value is looked at only if it was read. The test is made after the
    // cast: 1e39 is finite as a double but beyond the largest float, about 3.4e38.
    bool read = readNumber(field, value);
    if (!read || !std::isfinite(static_cast<float>(value)))
        fail("The value '" + shownInMessage(field) + "' in column '" + column + "' on line " + my_string(lineNumber) +
             " of the file '" + fileName + "' is not a " + (read ? "finite number within single precision!" : "number!"));
    return static_cast<float>(value);
}

}  // namespace

// The array has its full size from the start. The counter, not the size, tells how many values
// have been filled in.
TObsDataSet::TObsDataSet(int numStats) : myObsValues(numStats), numStats(numStats) {}

void TObsDataSet::add(float value) {
    // Checked before the write, so the index stays within the array.
    if (internalCounter >= numStats) fail("Too many values added to an observed data set!");
    myObsValues[internalCounter++] = value;
}

// Starts the true values afresh: the array is filled with zeros and the next value added goes to
// the first place.
void TObsDataSet::setNumTrueParams(int num) {
    numTrueParams = num;
    myTrueParams.assign(num, 0.0f);
    internalTrueParamCounter = 0;
}

void TObsDataSet::addTrueParams(float value) {
    // The number of parameters is 0 until it has been set, so adding a value before that fails
    // here too.
    if (internalTrueParamCounter >= numTrueParams) fail("Too many true parameter values added to an observed data set!");
    myTrueParams[internalTrueParamCounter++] = value;
}

// Both arrays need numStats entries in the order of the names, and the deviations must not be
// zero. The raw values are kept, so a second call starts from them again and does not standardize
// twice. A value of 3 with mean 1 and deviation 2 becomes 1.
void TObsDataSet::standardize(const float* means, const float* sds) {
    myStandardizedObsValues.resize(numStats);
    for (int i = 0; i < numStats; ++i) myStandardizedObsValues[i] = (myObsValues[i] - means[i]) / sds[i];
    standardized = true;
}

// Sets the size of v, so the caller may pass an empty vector. NEWMAT counts elements from 1.
void TObsDataSet::getObsValuesIntoColumnVector(NEWMAT::ColumnVector& v) const {
    v.ReSize(numStats);
    for (int i = 0; i < numStats; ++i) v(i + 1) = myObsValues[i];
}

void TObsDataSet::getStandardizedObsValuesIntoColumnVector(NEWMAT::ColumnVector& v) const {
    if (!standardized) fail("Observed values have not been standardized!");
    v.ReSize(numStats);
    for (int i = 0; i < numStats; ++i) v(i + 1) = myStandardizedObsValues[i];
}

// The log is used while reading and must not be null. If reading fails the exception leaves the
// constructor, so an object that exists holds at least one data set.
TObsData::TObsData(const my_string& fileName, TLog* log) : obsFileName(fileName), logfile(log) { readObsFile(); }

void TObsData::readObsFile() {
    logfile->flush("- Reading observed data file '" + obsFileName + "' ...");
    TTextLineReader reader;
    if (!reader.open(obsFileName.c_str()))
        fail("File with observed statistics '" + obsFileName + "' could not be opened!");
    std::string_view line, field;
    long lineNumber = 0;
    if (reader.nextLine(line)) {
        ++lineNumber;
        // Leading separators are removed first, because they would otherwise read as an empty
        // field and end the names at once.
        TTokenizer fields(withoutLeading(withoutByteOrderMark(line), TSeparators::white), fieldRules::singleSeparatorUntilEmpty);
        while (fields.next(field)) {
            my_string name = toMyString(field);
            // A second column of one name would never be fed from the table.
            if (getStatColNumberFromName(name) >= 0)
                fail("The statistic '" + name + "' is named twice in the .obs-file '" + obsFileName + "'!");
            obsNameVector.push_back(name);
        }
        refuseFieldsAfterGap(fields, obsFileName, lineNumber);
    }
    // Fixed before the data lines are read, since each set is sized by it and compared with it.
    numStats = static_cast<int>(obsNameVector.size());
    while (reader.nextLine(line)) {
        // Counted before empty lines are skipped, so messages give the line as an editor shows it.
        ++lineNumber;
        line = withoutLeading(line, TSeparators::white);
        if (line.empty()) continue;
        auto set = std::make_unique<TObsDataSet>(numStats);
        TTokenizer fields(line, fieldRules::singleSeparatorUntilEmpty);
        while (fields.next(field)) {
            // Has to come before the next line, which looks up the column name by the number of
            // values so far and would run past the last name.
            if (set->numValues() == numStats) fail("More values than names in the .obs-file '" + obsFileName + "'!");
            set->add(numberOf(field, obsFileName, lineNumber, obsNameVector[set->numValues()]));
        }
        // Comes before the test for too few values, so that a gap is reported as a gap and not as
        // missing values.
        refuseFieldsAfterGap(fields, obsFileName, lineNumber);
        if (set->numValues() < numStats) fail("More names than values in the .obs-file '" + obsFileName + "'!");
        obsDataSets.push_back(std::move(set));
    }
    numObsDataSets = static_cast<int>(obsDataSets.size());
    if (numObsDataSets == 0) fail("The .obs-file '" + obsFileName + "' holds no observed data set!");
    logfile->write(" done!");
    logfile->write("   -> " + my_string(numObsDataSets) + " data sets with " + my_string(numStats) +
                   " statistics each.");
}

// Each non-empty line after the names belongs to the observed data set at the same position, and
// the number of lines must match exactly.
void TObsData::readTrueFile(const my_string& fileName) {
    logfile->flush("- Reading file with true parameters'" + fileName + "' ...");
    TTextLineReader reader;
    if (!reader.open(fileName.c_str())) fail("File with true parameters '" + fileName + "' could not be opened!");
    std::string_view line, field;
    long lineNumber = 0;
    if (reader.nextLine(line)) {
        ++lineNumber;
        TTokenizer fields(withoutLeading(line, TSeparators::white), fieldRules::singleSeparatorUntilEmpty);
        while (fields.next(field)) trueNameVector.push_back(toMyString(field));
        refuseFieldsAfterGap(fields, fileName, lineNumber);
    }
    numTrueParams = static_cast<int>(trueNameVector.size());
    int k = 0;
    while (reader.nextLine(line)) {
        ++lineNumber;
        line = withoutLeading(line, TSeparators::white);
        if (line.empty()) continue;
        // Guards the access to set k below. Only a non-empty line counts as one too many.
        if (k == numObsDataSets)
            fail("Too many lines in the file with true parameters '" + fileName + "', more than observed data set!");
        TObsDataSet& set = *obsDataSets[k];
        set.setNumTrueParams(numTrueParams);
        TTokenizer fields(line, fieldRules::singleSeparatorUntilEmpty);
        while (fields.next(field)) {
            if (set.numTrueValues() == numTrueParams)
                fail("More values than names in the file with true parameters'" + fileName + "'!");
            set.addTrueParams(numberOf(field, fileName, lineNumber, trueNameVector[set.numTrueValues()]));
        }
        refuseFieldsAfterGap(fields, fileName, lineNumber);
        if (set.numTrueValues() < numTrueParams)
            fail("More names than values in the file with true parameters'" + fileName + "'!");
        ++k;
    }
    if (k < numObsDataSets)
        fail("Less lines in the file with true parameters'" + fileName + "' than observed data set!");
    logfile->write(" done!");
    logfile->write("   -> " + my_string(numObsDataSets) + " sets with " + my_string(numTrueParams) +
                   " true parameters each.");
}

// Compares whole names one after the other and returns the position from 0, or -1 if there is
// none. While the names line is being read it sees just the names stored so far, which is how a
// repeated name is noticed.
int TObsData::getStatColNumberFromName(const my_string& name) const {
    for (size_t i = 0; i < obsNameVector.size(); ++i)
        if (obsNameVector[i] == name) return static_cast<int>(i);
    return -1;
}

// The flag is raised after all sets are done, so the getters never switch to a set without
// standardized values.
void TObsData::standardizeObservedValues(const float* means, const float* sds) {
    for (auto& set : obsDataSets) set->standardize(means, sds);
    hasBeenStandardized = true;
}

// The pointer refers to the array inside the set and is valid as long as this object lives. One
// taken before standardizing goes on showing the raw values.
const float* TObsData::getObservedValues(int set) const {
    return hasBeenStandardized ? obsDataSets[set]->standardizedValues() : obsDataSets[set]->values();
}

void TObsData::getObsValuesIntoColumnVector(int set, NEWMAT::ColumnVector& v) const {
    if (hasBeenStandardized)
        obsDataSets[set]->getStandardizedObsValuesIntoColumnVector(v);
    else
        obsDataSets[set]->getObsValuesIntoColumnVector(v);
}

// Puts a tab before each name and ends no line, so it continues a header line that the caller has
// begun.
void TObsData::writeTrueParamsHeader(std::ofstream* out) const {
    for (const my_string& name : trueNameVector) *out << '\t' << name;
}

}  // namespace kestrune
