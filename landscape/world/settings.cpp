/*
 * Reads settings files of key = value lines into a map and turns the entries into typed values on
 * request. Beside each value it records the file and line, or the typed edit, it came from, so
 * that a refusal can point the user to the place. readInputFile first checks all lines, then
 * stores them, and then derives the layer counts, the lattice switch and the migration kernels
 * from the map. Values typed later replace those of the file through putTyped, and checkValues
 * tests the ranges of whatever the map then holds. Errors are thrown as fatal TExceptions.
 */
#include "world/settings.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "world/exception.h"
#include "world/number_reader.h"
#include "world/tokeniser.h"

namespace tarnwick {

int NumLayers = 1;
// 0 means that no rebuild has recorded a layer count yet; readInputFile tells the first rebuild
// from later ones by it.
int PreviousNumLayers = 0;
bool UseEfficientLattice = false;

namespace {

// A line of a settings file as key and value, comment cut and both trimmed;
// both empty for a line that holds nothing.
void splitLine(my_string line, my_string& key, my_string& value) {
    if (line.contains('#')) line = line.extract_before('#');
    line.trim_blanks();
    // Both results are cleared before the early return, so a blank or comment-only line cannot
    // leave the caller with old contents.
    key = value = my_string();
    if (line.empty()) return;
    key = line.extract_before('=');
    value = line.extract_after('=');
    key.trim_blanks();
    value.trim_blanks();
}

}  // namespace

void TSettings::storeLine(my_string line, const my_string& fileName, int lineNumber) {
    my_string key, value;
    splitLine(line, key, value);
    if (key.empty() || value.empty()) return;
    // A key that occurs again, in this file or one read later, replaces the earlier value, and its
    // origin moves to the new line with it. The empty last field of the origin marks a value that
    // came from a file and not from an edit.
    mapParameter[key] = value;
    origins[key] = {fileName, lineNumber, value, std::string()};
}

// Does not return: every path ends in a throw, and the getters rely on this to hand back only
// numbers that were read in full. A key that is not in the map is reported by getParameter
// instead.
void TSettings::refuseValue(const my_string& key, const std::string& what) const {
    const my_string value = getParameter(key, true);
    const auto origin = origins.find(key);
    // The origin counts only while its recorded value is still the one in the map. If the entry
    // was changed without its origin, the message leaves out the line, which would show the user a
    // different value.
    const bool known = origin != origins.end() && origin->second.value == value;
    if (known && !origin->second.edit.empty())
        throw TException(my_string("The edit '") + origin->second.edit.c_str() + "' (" + key + ") holds '" + value +
                             "', which is not " + what.c_str(),
                         _FATAL_ERROR);
    my_string text = my_string("The parameter '") + key + "' of the settings file has the value '" + value +
                     "', which is not " + what.c_str();
    // A value the program wrote since has no line.
    if (known) text += my_string(" (line ") + decimalText(origin->second.line) + " of '" + origin->second.file + "')";
    throw TException(text, _FATAL_ERROR);
}

void TSettings::putTyped(const my_string& key, const my_string& value, const std::string& edit) {
    // Blanks and tabs around a typed value are dropped, as around a value of
    // the file.
    my_string trimmed = value;
    trimmed.trim_blanks();
    mapParameter[key] = trimmed;
    // The trimmed text goes into both the map and the origin. Recording the untrimmed one would
    // make refuseValue see a mismatch and no longer name the edit.
    origins[key] = {my_string(), 0, trimmed, edit};
}

void TSettings::readInputFile(const my_string& fileName, const int& rebuild) {
    // A folder opens as a stream that reads nothing, a device as one that
    // never ends: only a regular file is read.
    std::ifstream in(fileName.c_str(), std::ios::binary);
    if (!in || regularFileSize(fileName.c_str()) < 0)
        throw TException(my_string("Inputfile '") + fileName + "' could not be opened!", _FATAL_ERROR);
    std::vector<my_string> lines;
    while (in.good()) {
        // Blank lines are kept too, so index k always stands for line k + 1 in messages and
        // origins.
        lines.emplace_back();
        lines.back().read_line(in);
    }
    // A key left without its value would leave an earlier value (of this
    // file or of one read before) in force unseen: refused before anything
    // is stored.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        my_string key, value;
        splitLine(lines[k], key, value);
        if (!key.empty() && value.empty())
            throw TException(my_string("The parameter '") + key + "' of the settings file has no value (line " +
                                 decimalText(static_cast<int>(k) + 1) + " of '" + fileName +
                                 "'): give it one, or leave the line out",
                             _FATAL_ERROR);
    }
    for (std::size_t k = 0; k < lines.size(); ++k) storeLine(lines[k], fileName, static_cast<int>(k) + 1);
    hasLGMVegetation = parameterExists("LGMVegetationFile") ? 1 : 0;
    // The old count has to be saved before the next line overwrites it. A rebuild from one layer
    // to two leaves PreviousNumLayers at 1 and NumLayers at 2. On the first rebuild there is no
    // earlier count, so the later test sets it to the new one and the two are equal.
    if (rebuild != 0 && PreviousNumLayers > 0) PreviousNumLayers = NumLayers;
    NumLayers = getintParameter("DoublePopulationMode", true) == 1 ? 2 : 1;
    if (rebuild != 0 && PreviousNumLayers == 0) PreviousNumLayers = NumLayers;
    // The switch is optional: without the key it is false, and the existence test comes first
    // because the required read would throw.
    UseEfficientLattice =
        parameterExists("AllowZelvaneEfficientLattice") && getintParameter("AllowZelvaneEfficientLattice", true) == 1;
    readLDDKernels(false);
    // The coast kernel is read only when a coast proportion is given; its shape and scale then
    // become required parameters as well.
    if (parameterExists("LDDProportionCoast")) readLDDKernels(true);
}

bool TSettings::parameterExists(const my_string& key) const { return mapParameter.count(key) != 0; }

my_string TSettings::getParameter(const my_string& key, bool required) const {
    auto entry = mapParameter.find(key);
    if (entry != mapParameter.end()) return entry->second;
    if (required)
        throw TException(my_string("The parameter '") + key + "' is not defined in the inputfile!", _FATAL_ERROR);
    return my_string();
}

double TSettings::getdoubleParameter(const my_string& key, bool required) const {
    // An absent optional key reads as 0, the same as a stored 0, so a caller that must tell them
    // apart asks parameterExists. A key that is present is parsed and may be refused even when it
    // is optional.
    if (!required && !parameterExists(key)) return 0.0;
    const my_string value = getParameter(key, required);
    double number = 0;
    if (!readWhole(value.c_str(), number)) refuseValue(key, wholeRule(number));
    return number;
}

int TSettings::getintParameter(const my_string& key, bool required) const {
    if (!required && !parameterExists(key)) return 0;
    const my_string value = getParameter(key, required);
    // An integer written as a real ("40.0", "4e1") reads as that integer.
    int number = 0;
    if (!readWhole(value.c_str(), number)) refuseValue(key, wholeRule(number));
    return number;
}

// An absent key passes, so this does not make a parameter required. Both bounds are allowed
// values: a rate of exactly 0 or 1 is accepted.
void TSettings::checkRange(const my_string& key, double low, double high) const {
    if (!parameterExists(key)) return;
    const double value = getdoubleParameter(key, true);
    if (value < low || value > high) {
        std::ostringstream range;
        // The default of six digits would print the largest int as 2.14748e+09; ten digits show
        // 2147483647 in full.
        range.precision(10);
        range << "within [" << low << ", " << high << "]";
        refuseValue(key, range.str());
    }
}

void TSettings::checkValues() const {
    // The largest 32-bit int. checkRange reads the values as double, so an entry such as
    // 3000000000 can still be read and is refused with its range.
    constexpr double Largest = 2147483647.0;
    for (const char* rate : {"MigrationRate", "MigrationRate_P2", "MigrRate_P1_to_P2", "MigrRate_P2_to_P1", "LDDProportion",
                             "LDDProportionCoast"})
        checkRange(rate, 0, 1);
    checkRange("EndTime", 0, Largest);
    checkRange("GenerationTime", 0, Largest);
    checkRange("NumGeneticSimulations", 0, Largest);
    checkRange("MaxNumGenerations", 1, Largest);
    checkRange("TauValue", 0, Largest);
    checkRange("AncestralSize", 0, Largest);
    // Any other value would be run as diploid data and written as such.
    if (parameterExists("GenotypicData")) {
        const int genotypic = getintParameter("GenotypicData", true);
        if (genotypic != 0 && genotypic != 1) refuseValue("GenotypicData", "0 (haploid data) or 1 (diploid data)");
    }
    // The calendar of the run, RealBPTime plus EndTime generations, is
    // counted in int years.
    if (parameterExists("EndTime") && parameterExists("GenerationTime") && parameterExists("RealBPTime")) {
        // The first factor is made a double so that the product cannot overflow int: 100000
        // generations of 30000 years are 3000000000. Adding the magnitudes below bounds the
        // calendar whichever sign the start year has.
        const double years = static_cast<double>(getintParameter("EndTime", true)) *
                             getintParameter("GenerationTime", true);
        const double start = getintParameter("RealBPTime", true);
        if (std::fabs(years) + std::fabs(start) > Largest)
            throw TException(my_string("EndTime ") + getParameter("EndTime", true) + " generations of GenerationTime " +
                                 getParameter("GenerationTime", true) + " years from RealBPTime " +
                                 getParameter("RealBPTime", true) + " do not fit the calendar of the run",
                             _FATAL_ERROR);
    }
}

void TSettings::readLDDKernels(bool coast) {
    TDistributionSettings& kernel = coast ? LDDKernelCoast : LDDKernel;
    // The kernel is emptied first because the parameters are appended below; a second settings
    // file would otherwise leave four values in it instead of two.
    kernel.parameters.clear();
    kernel.distributionType = 0;
    kernel.numParameters = 0;
    int code = distributionTypeFromName("GAMMA_2P");
    if (code == 0) throw TException("The distribution kernel for LDD migration is not known.", _FATAL_ERROR);
    if (!kernel.setDistributionType(code))
        throw TException(coast ? "The distribution kernel for LDD migration on coast is not known."
                               : "The distribution kernel for LDD migration is not known.",
                         _FATAL_ERROR);
    // The order is fixed: shape first, then the value that GAMMA_2P draws are divided by. Shape 2
    // with 4 gives a mean distance of 0.5, not 8.
    kernel.parameters.push_back(getdoubleParameter(coast ? "GammaShapeParamCoast" : "GammaShapeParamAllCells", true));
    kernel.parameters.push_back(getdoubleParameter(coast ? "GammaScaleParamCoast" : "GammaScaleParamAllCells", true));
}

}  // namespace tarnwick
