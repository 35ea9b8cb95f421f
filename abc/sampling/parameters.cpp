/*
 * Loads name and value pairs from a text file, lays overrides over them and answers typed
 * questions about the result. Both constructors keep one order: readFile, the overrides, then
 * finish, which comes last because find compares against the end iterator that finish sets. Lines
 * and overrides both end in store, where a later entry replaces an earlier one. The getters go
 * through find, which leaves curParameter on the matched entry and marks the key as used for
 * getListOfUnusedParameters.
 */
#include "sampling/parameters.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>

#include "sampling/exception.h"
#include "sampling/number_text.h"
#include "sampling/text_lines.h"
#include "sampling/tokenizer.h"

namespace kestrune {

namespace {

TException fatal(const my_string& message) { return TException(message, _FATAL_ERROR); }

// A text that fits a my_string whole.
my_string whole(std::string_view text) {
    my_string s;
    // The view need not end in a NUL, so it is copied into a std::string, whose c_str() does.
    s = std::string(text).c_str();
    return s;
}

}  // namespace

TParameters::TParameters(const my_string& fileName, int numOverrides, const my_string* overrides) {
    readFile(fileName);
    for (int i = 0; i < numOverrides; ++i)
        applyOverride(std::string_view(overrides[i].c_str(), static_cast<size_t>(overrides[i].length())));
    finish();
}

TParameters::TParameters(const my_string& fileName, const std::vector<std::string>& overrides) {
    readFile(fileName);
    for (const std::string& text : overrides) applyOverride(text);
    finish();
}

void TParameters::finish() {
    // The overrides are in the map by now, so a key given only on the command line is also listed
    // as unused when nothing asks for it.
    for (const auto& entry : mapParameter) parameterUsed[entry.first] = false;
    endParameter = mapParameter.end();
}

void TParameters::readFile(const my_string& fileName) {
    inputFileName = fileName;
    // This comes before the open because on Linux a stream can open a directory without an error,
    // and is_open() would not catch it.
    refuseDirectory(fileName.c_str());
    std::ifstream file(fileName.c_str(), std::ios::binary);
    if (!file.is_open()) throw fatal("Input file '" + fileName + "' could not be opened!");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string_view rest = withoutByteOrderMark(text);
    // A line ends at a line feed, and also at a NUL or a byte 0xFF.
    while (!rest.empty()) {
        // The length 3 is given explicitly, since the literal would otherwise end at its own NUL.
        size_t end = rest.find_first_of(std::string_view("\n\0\xFF", 3));
        readLine(rest.substr(0, end));
        // A last line without a terminator takes all that is left, which empties rest and ends the
        // loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
}

void TParameters::readLine(std::string_view line) {
    // The cut comes before the split into fields, so "outName run1//comment" stores run1. A value
    // that contains // can therefore come only from an override.
    size_t comment = line.find("//");
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    TTokenizer fields(line, fieldRules::runsOfWhite);
    std::string_view name, value;
    // A line that holds a name alone defines nothing.
    if (fields.next(name) && fields.next(value))
        store(name, value, ("in the input file '" + shownInMessage(inputFileName.c_str()) + "'").c_str());
}

void TParameters::applyOverride(std::string_view text) {
    // The first equals sign separates, so "expr=a=b" stores a=b under expr. An empty value, as in
    // "logFile=", is accepted.
    size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0)
        throw fatal("The argument '" + shownInMessage(text) + "' is not of the form name=value!");
    store(text.substr(0, equals), text.substr(equals + 1), "on the command line");
}

void TParameters::store(std::string_view name, std::string_view value, const char* where) {
    int limit = my_string::maxLength;
    if (static_cast<int>(name.size()) > limit)
        throw fatal("A parameter name " + my_string(where) + " is longer than " + my_string(limit) + " characters ('" +
                    shownInMessage(name) + "')!");
    if (static_cast<int>(value.size()) > limit)
        throw fatal("The value of the parameter '" + shownInMessage(name) + "' " + my_string(where) + " is longer than " +
                    my_string(limit) + " characters!");
    // Assigning through the index replaces an existing value, which is how overrides win over the
    // file and the last of several duplicate lines counts.
    mapParameter[whole(name)] = whole(value);
}

// On success curParameter points at the entry, and the getters read the value from there. After a
// miss it equals endParameter and must not be dereferenced.
bool TParameters::find(const my_string& name) {
    for (curParameter = mapParameter.begin(); curParameter != endParameter; ++curParameter) {
        if (curParameter->first == name) {
            parameterUsed[name] = true;
            return true;
        }
    }
    return false;
}

bool TParameters::parameterExists(const my_string& name) { return find(name); }

my_string TParameters::getParameter(const my_string& name, bool required) {
    if (find(name)) return curParameter->second;
    if (required) throw fatal("The parameter '" + name + "' is not defined in the inputfile!");
    return my_string();
}

double TParameters::getdoubleParameter(const my_string& name, bool required) {
    if (!find(name)) {
        if (required) throw fatal("The parameter '" + name + "' is not defined in the inputfile!");
        return 0.0;
    }
    const my_string& text = curParameter->second;
    double value;
    if (!readNumber(std::string_view(text.c_str(), static_cast<size_t>(text.length())), value))
        throw fatal("The value '" + shownInMessage(text.c_str()) + "' of the parameter '" + name + "' is not a number!");
    return value;
}

long long TParameters::getIntegerParameter(const my_string& name, bool required, long long lowest, long long highest,
                                           long long absent) {
    if (!find(name)) {
        if (required) throw fatal("The parameter '" + name + "' is not defined in the inputfile!");
        return absent;
    }
    const my_string& text = curParameter->second;
    long long value;
    if (!readInteger(std::string_view(text.c_str(), static_cast<size_t>(text.length())), value) || value < lowest ||
        value > highest)
        throw fatal("The value '" + shownInMessage(text.c_str()) + "' of the parameter '" + name +
                    "' is not an integer from " + my_string(static_cast<long int>(lowest)) + " to " +
                    my_string(static_cast<long int>(highest)) + "!");
    return value;
}

double TParameters::getFiniteParameter(const my_string& name, bool required) {
    double value = getdoubleParameter(name, required);
    // A missing optional key gives 0.0, which is finite, so this branch is reached only after a
    // successful find and curParameter is valid in the message.
    if (!std::isfinite(value))
        throw fatal("The value '" + shownInMessage(curParameter->second.c_str()) + "' of the parameter '" + name +
                    "' is not a finite number!");
    return value;
}

my_string TParameters::getPathPrefixParameter(const my_string& name, bool required) {
    my_string value = getParameter(name, required);
    // PATH_MAX counts the terminating NUL, so the longest accepted prefix has PATH_MAX - 1
    // characters.
    if (value.length() >= PATH_MAX)
        throw fatal("The value of the parameter '" + name + "' is longer than a path can be (" +
                    my_string(PATH_MAX - 1) + " characters)!");
    return value;
}

int TParameters::getIntParameter(const my_string& name, bool required, int lowest, int absent) {
    // The upper bound INT_MAX and the int arguments keep the result within int, so the cast loses
    // nothing.
    return static_cast<int>(getIntegerParameter(name, required, lowest, INT_MAX, absent));
}

my_string TParameters::getListOfUnusedParameters() const {
    my_string list;
    for (const auto& [name, used] : parameterUsed) {
        if (used) continue;
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list;
}

int countFrom(double value) {
    // The comparisons are negated so that nan, which fails every ordering, returns INT_MIN here
    // instead of reaching the cast. Otherwise 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
    if (!(value > INT_MIN)) return INT_MIN;
    if (!(value < INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace kestrune
