#include "sampling/parameters.h"

#include <climits>
#include <fstream>
#include <sstream>

#include "sampling/exception.h"

namespace kestrune {

TParameters::TParameters(const my_string& fileName, int numOverrides, const my_string* overrides) {
    readFile(fileName);
    for (int i = 0; i < numOverrides; ++i) applyOverride(overrides[i]);
    for (const auto& entry : mapParameter) parameterUsed[entry.first] = false;
    endParameter = mapParameter.end();
}

void TParameters::readFile(const my_string& fileName) {
    std::ifstream file(fileName.c_str());
    if (!file.is_open()) throw TException("Input file '" + fileName + "' could not be opened!", _FATAL_ERROR);
    my_string line;
    while (file.good() && !file.eof()) {
        line.read_line(file);
        line = line.extract_before_doubleSlash();
        if (line.empty()) continue;
        std::istringstream fields(line.c_str());
        my_string name, value;
        name.read_to_delim(fields);
        fields >> std::ws;
        value.read_to_delim(fields);
        if (!name.empty() && !value.empty()) mapParameter[name] = value;
    }
}

void TParameters::applyOverride(const my_string& text) {
    int pos = text.find_first_of('=');
    if (pos < 0)
        mapParameter[text] = text;
    else
        mapParameter[text.extract_before(pos)] = text.extract_after(pos);
}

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
    if (required) throw TException("The parameter '" + name + "' is not defined in the inputfile!", _FATAL_ERROR);
    return my_string();
}

double TParameters::getdoubleParameter(const my_string& name, bool required) {
    if (find(name)) return curParameter->second.toDouble();
    if (required) throw TException("The parameter '" + name + "' is not defined in the inputfile!", _FATAL_ERROR);
    return 0.0;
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
    if (!(value > INT_MIN)) return INT_MIN;
    if (!(value < INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace kestrune
