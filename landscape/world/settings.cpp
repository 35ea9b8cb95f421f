#include "world/settings.h"

#include <fstream>

#include "world/exception.h"

namespace tarnwick {

int NumLayers = 1;
int PreviousNumLayers = 0;
bool UseEfficientLattice = false;

namespace {

// One line of a settings file into the table.
void storeLine(std::map<my_string, my_string>& table, my_string line) {
    if (line.contains('#')) line = line.extract_before('#');
    line.trim_blanks();
    if (line.empty()) return;
    my_string key = line.extract_before('=');
    my_string value = line.extract_after('=');
    key.trim_blanks();
    value.trim_blanks();
    if (!key.empty() && !value.empty()) table[key] = value;
}

}  // namespace

void TSettings::readInputFile(const my_string& fileName, const int& rebuild) {
    std::ifstream in(fileName.c_str(), std::ios::binary);
    if (!in) throw TException(my_string("Inputfile '") + fileName + "' could not be opened!", _FATAL_ERROR);
    while (in.good()) {
        my_string line;
        line.read_line(in);
        storeLine(mapParameter, line);
    }
    hasLGMVegetation = parameterExists("LGMVegetationFile") ? 1 : 0;
    if (rebuild != 0 && PreviousNumLayers > 0) PreviousNumLayers = NumLayers;
    NumLayers = getintParameter("DoublePopulationMode", true) == 1 ? 2 : 1;
    if (rebuild != 0 && PreviousNumLayers == 0) PreviousNumLayers = NumLayers;
    UseEfficientLattice =
        parameterExists("AllowZelvaneEfficientLattice") && getintParameter("AllowZelvaneEfficientLattice", true) == 1;
    readLDDKernels(false);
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
    if (!required && !parameterExists(key)) return 0.0;
    return getParameter(key, required).toDouble();
}

int TSettings::getintParameter(const my_string& key, bool required) const {
    if (!required && !parameterExists(key)) return 0;
    return getParameter(key, required).toInt();
}

void TSettings::readLDDKernels(bool coast) {
    TDistributionSettings& kernel = coast ? LDDKernelCoast : LDDKernel;
    kernel.parameters.clear();
    kernel.distributionType = 0;
    kernel.numParameters = 0;
    int code = distributionTypeFromName("GAMMA_2P");
    if (code == 0) throw TException("The distribution kernel for LDD migration is not known.", _FATAL_ERROR);
    if (!kernel.setDistributionType(code))
        throw TException(coast ? "The distribution kernel for LDD migration on coast is not known."
                               : "The distribution kernel for LDD migration is not known.",
                         _FATAL_ERROR);
    kernel.parameters.push_back(getdoubleParameter(coast ? "GammaShapeParamCoast" : "GammaShapeParamAllCells", true));
    kernel.parameters.push_back(getdoubleParameter(coast ? "GammaScaleParamCoast" : "GammaScaleParamAllCells", true));
}

}  // namespace tarnwick
