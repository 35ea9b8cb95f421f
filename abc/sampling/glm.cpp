/*
 * Simulates statistics from a linear model with correlated normal noise, inside the process
 * instead of in a child. The constructor reads C, c0 and Sigma from the definition file, checks
 * the argument count against them and factors Sigma once. Each execute then fills P from its
 * arguments, draws fresh noise, computes s and, unless getPointerToData has been called, writes s
 * to the statistics file. Errors in the definitions or arguments are raised as fatal TExceptions.
 */
#include "sampling/glm.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "newmatap.h"
#include "sampling/exception.h"
#include "sampling/number_text.h"
#include "sampling/text_lines.h"
#include "sampling/tokenizer.h"

namespace kestrune {

namespace {

// The lines of the definition file, read whole and trimmed; a carriage
// return before the line feed is not part of a line.
class DefinitionLines {
public:
    // Both references are kept, so the stream and the name must outlive this object.
    DefinitionLines(std::istream& in, const my_string& fileName) : in(in), fileName(fileName) {}

    std::string next() {
        std::string line;
        readWholeLine(in, line);
        // Empty lines count too, so the line number in an error message is the one an editor
        // shows.
        ++number;
        return std::string(trimmed(line, TSeparators::white));
    }
    bool good() const { return in.good(); }

    std::vector<double> valuesOf(const std::string& line) const { return TGLM::rowValues(line, number, fileName); }

private:
    std::istream& in;
    const my_string& fileName;
    int number = 0;
};

TException definitionError(const my_string& file, const my_string& what) {
    return TException("The file with the definitions of the matrices '" + file + "' " + what, _FATAL_ERROR);
}

}  // namespace

TGLM::TGLM(const my_string* arguments, int n, TRandomGenerator* randomGenerator)
    : numStats(0), numParams(0), writeOutput(true), randomGenerator(randomGenerator) {
    if (n < 3) throw TException("The INTERNALGLM program requires at least three parameters!", _FATAL_ERROR);
    myExe = keyword;
    outputFilename = arguments[1];
    readDefinitions(arguments[0]);
    // These checks come after the reading because the number of parameters is the number of
    // columns of C. Three columns need n = 5: two file names and three values.
    if (n < numParams + 2) throw TException("Too few parameters passed to the INTERNALGLM program!", _FATAL_ERROR);
    if (n > numParams + 2) throw TException("Too many parameters passed to the INTERNALGLM program!", _FATAL_ERROR);
    try {
        // A is the lower triangular factor with A times its transpose equal to Sigma, which gives
        // A * e the covariance Sigma. The factorisation throws when Sigma is not positive
        // definite.
        A = NEWMAT::Cholesky(Sigma);
    } catch (const RBD_COMMON::BaseException&) {
        throw TException("INTERNALGLM program: problem solving the Cholesky decomposition of Sigma!", _FATAL_ERROR);
    }
    e.ReSize(numStats);
    s.ReSize(numStats);
    P.ReSize(numParams);
}

void TGLM::readDefinitions(const my_string& fileName) {
    refuseDirectory(fileName.c_str());
    std::ifstream file(fileName.c_str());
    if (!file.is_open()) throw definitionError(fileName, "could not be opend!");
    DefinitionLines lines(file, fileName);
    if (lines.next() != "C") throw definitionError(fileName, "does not start with matrix C (tag missing?)!");

    std::vector<std::vector<double>> rows;
    rows.push_back(lines.valuesOf(lines.next()));
    // The first row fixes the number of columns that the later rows must match.
    numParams = static_cast<int>(rows[0].size());
    // The rows of C have no stated count; they end at the first line that contains "c0" anywhere,
    // so "c0 (intercepts)" also ends them. Testing the stream before each read turns a missing tag
    // into an error instead of an endless loop over empty lines.
    for (;;) {
        if (!lines.good()) throw definitionError(fileName, "does not contain the vector c0 (tag missing?)!");
        std::string line = lines.next();
        if (line.find("c0") != std::string::npos) break;
        if (line.empty()) continue;
        rows.push_back(lines.valuesOf(line));
        if (static_cast<int>(rows.back().size()) != numParams)
            throw definitionError(fileName,
                                  "contains unequal number of values on the different lines specifying the matrix C!");
    }
    numStats = static_cast<int>(rows.size());
    C.ReSize(numStats, numParams);
    // element() counts from 0, unlike the operator() of the same matrices, which counts from 1.
    for (int r = 0; r < numStats; ++r)
        for (int c = 0; c < numParams; ++c) C.element(r, c) = rows[r][c];

    std::vector<double> intercepts = lines.valuesOf(lines.next());
    if (static_cast<int>(intercepts.size()) > numStats) throw definitionError(fileName, "contains too many values for c0!");
    if (static_cast<int>(intercepts.size()) < numStats) throw definitionError(fileName, "contains too few values for c0!");
    c0.ReSize(numStats);
    for (int r = 0; r < numStats; ++r) c0.element(r) = intercepts[r];

    if (lines.next() != "Sigma") throw definitionError(fileName, "does not contain the matrix Sigma (tag missing?)!");
    Sigma.ReSize(numStats);
    // Rows are numbered from 0 here, and the messages about too many or too few values give this
    // row index, not the line in the file. An empty line is an error within Sigma, though it is
    // skipped within C.
    for (int r = 0; r < numStats; ++r) {
        std::string line = lines.next();
        if (line.empty()) throw definitionError(fileName, "contains too few rows for Sigma!");
        std::vector<double> values = lines.valuesOf(line);
        if (static_cast<int>(values.size()) > numStats)
            throw definitionError(fileName, "contains too many values for Sigma on line " + my_string(r) + "!");
        if (static_cast<int>(values.size()) < numStats)
            throw definitionError(fileName, "contains too few values for Sigma on line " + my_string(r) + "!");
        // The lower triangle holds: of each pair the value on the lower row wins.
        for (int c = 0; c <= r; ++c) Sigma.element(r, c) = values[c];
    }
    // The end of the file also reads as an empty line, so a closing blank line is optional.
    if (!lines.next().empty()) throw definitionError(fileName, "contains too few rows for Sigma!!");
}

int TGLM::execute(const my_string* arguments, int n) {
    // The first two arguments are file names, so parameter i comes from argument i + 2.
    for (int i = 0; i < numParams && i + 2 < n; ++i) {
        // A literal argument must be a number, not one taken for 0.
        const my_string& argument = arguments[i + 2];
        double value;
        if (!readNumber(std::string_view(argument.c_str(), static_cast<size_t>(argument.length())), value) ||
            !std::isfinite(value))
            throw TException("The INTERNALGLM program received '" + shownInMessage(argument.c_str()) +
                                 "' as the value of its parameter " + my_string(i + 1) + ", which is not a finite number!",
                             _FATAL_ERROR);
        P.element(i) = value;
    }
    // The noise starts as independent standard normals and must be drawn anew in each run, since
    // the next step overwrites e with the correlated values.
    for (int i = 0; i < numStats; ++i) e.element(i) = randomGenerator->getNormalRandom(0.0, 1.0);
    e = A * e;
    s = C * P + c0 + e;
    if (writeOutput) writeStatistics();
    // A negative result marks a failed run for TInputFileVector, so 1 counts as success.
    return 1;
}

void TGLM::writeStatistics() const {
    std::ostringstream text;
    for (int i = 1; i <= numStats; ++i) text << (i > 1 ? "\t" : "") << "Stat_" << i;
    text << '\n';
    for (int i = 0; i < numStats; ++i) text << (i > 0 ? "\t" : "") << s.element(i);
    text << '\n';
    // The whole text is built before the file is touched.
    if (rewriteFile(outputFilename.c_str(), text.str()) != RewriteResult::done)
        throw TException("INTERNALGLM program: the output file '" + outputFilename + "' could not be opened!",
                         _FATAL_ERROR);
}

NEWMAT::ColumnVector* TGLM::getPointerToData() {
    writeOutput = false;
    // The vector belongs to this object, and each run assigns to it in place, so a caller can ask
    // once and read the new statistics after every execute.
    return &s;
}

}  // namespace kestrune
