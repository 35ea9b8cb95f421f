#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "foundation/conversions.h"
#include "run/settings.h"
#include "run/settings_file.h"

namespace ombrecalc {

namespace {

constexpr int value_size = 100;
// The file name of the selection scan's simulations may run to this
// position of its line.
constexpr int file_name_size = 400;

using Field = std::variant<long settings::*, int settings::*, double settings::*, bool settings::*,
                           my_string settings::*>;

// How a value text becomes the field: whole numbers, reals and flags by the
// engine's own conversions; a whole number kept as a real for one key.
enum class Read { byType, wholeAsReal };

struct Key {
    const char* name;
    Field field;
    Read read = Read::byType;
};

// In the order of lookup. EMEstimHaplFreqs sets the field of
// ComputeAllHaplotypesEM, so it wins when present.
const Key keys[] = {
    {"TaskNumber", &settings::TaskNumber},
    {"XMLOutput", &settings::XMLOutput},
    {"DeletionWeight", &settings::DeletionWeight},
    {"TransitionWeight", &settings::TransitionWeight},
    {"TranversionWeight", &settings::TranversionWeight},
    {"ComputeSumStatsWithinGroups", &settings::ComputeSumStatsWithinGroups},
    {"InferHaplotypeDefinitionFromDistanceMatrix", &settings::InferHaplotypeDefinitionFromDistanceMatrix},
    {"EliminateRedondHaplodefs", &settings::EliminateRedondHaplodefs},
    {"AllowedLevelOfMissingData", &settings::AllowedLevelOfMissingData},
    {"GameticPhaseIsKnown", &settings::GameticPhaseIsKnown},
    {"HardyWeinbergTestType", &settings::HardyWeinbergTestType},
    {"MakeHWExactTest", &settings::MakeHWExactTest},
    {"MarkovChainStepsHW", &settings::MarkovChainStepsHW},
    {"MarkovChainDememorisationStepsHW", &settings::MarkovChainDememorisationStepsHW},
    {"PrecisionOnPValueHW", &settings::PrecisionOnPValueHW},
    {"SignificanceLevelHW", &settings::SignificanceLevelHW},
    {"TypeOfTestHW", &settings::TypeOfTestHW},
    {"LinkageDisequilibriumTestType", &settings::LinkageDisequilibriumTestType},
    {"MakeExactTestLD", &settings::MakeExactTestLD},
    {"MarkovChainStepsLD", &settings::MarkovChainStepsLD},
    {"MarkovChainDememorisationStepsLD", &settings::MarkovChainDememorisationStepsLD},
    {"PrecisionOnPValueLD", &settings::PrecisionOnPValueLD},
    {"SignificanceLevelLD", &settings::SignificanceLevelLD},
    {"PrintFlagHistogramLD", &settings::PrintFlagHistogramLD},
    {"InitialCondEMLD", &settings::InitialCondEMLD},
    {"ComputeDvalues", &settings::ComputeDvalues},
    {"ComputeStandardDiversityIndices", &settings::ComputeStandardDiversityIndices},
    {"ComputeAllAlleleFreqs", &settings::ComputeAllAlleleFreqs},
    {"DistanceMethod", &settings::DistanceMethod},
    {"GammaAValue", &settings::GammaAValue},
    {"PrintHaplDistMat", &settings::PrintHaplDistMat},
    {"ComputeTheta", &settings::ComputeTheta},
    {"PrintPopDistMat", &settings::PrintPopDistMat},
    {"MismatchDistanceMethod", &settings::MismatchDistanceMethod},
    {"MismatchDemogExp", &settings::MismatchDemogExp},
    {"MismatchSpatialExp", &settings::MismatchSpatialExp},
    {"MismatchSpatialExpNumParams", &settings::MismatchSpatialExpNumParams},
    {"MismatchGammaAValue", &settings::MismatchGammaAValue},
    {"NumBootExpDem", &settings::NumBootExpDem},
    {"InitialConditionsEM", &settings::InitialConditionsEM},
    {"MaximumNumOfIterationsEM", &settings::MaximumNumOfIterationsEM},
    {"RecessiveAllelesEM", &settings::RecessiveAllelesEM},
    {"CompactHaplotypeDataBaseEM", &settings::CompactHaplotypeDataBaseEM},
    {"NumBootstrapReplicatesEM", &settings::NumBootstrapReplicatesEM},
    {"NumInitCondBootstrapEM", &settings::NumInitCondBootstrapEM},
    {"ComputeAllSubHaplotypesEM", &settings::ComputeAllSubHaplotypesEM},
    {"ComputeAllHaplotypesEM", &settings::ComputeAllHaplotypesEM},
    {"ComputeAllAllelesEM", &settings::ComputeAllAllelesEM},
    {"EpsilonValue", &settings::EpsilonValue},
    {"FrequencyThreshold", &settings::FrequencyThreshold},
    {"ComputeConventionalFST", &settings::ComputeConventionalFST},
    {"IncludeIndividualLevel", &settings::IncludeIndividualLevel},
    {"HaplAMOVA", &settings::HaplAMOVA},
    {"LocByLocAMOVA", &settings::LocByLocAMOVA},
    {"PopSpecificFST", &settings::PopSpecificFST},
    {"PopSpecificFIS", &settings::PopSpecificFIS},
    {"ComputeDistanceMatrixAMOVA", &settings::ComputeDistanceMatrixAMOVA},
    {"DistanceMethodAMOVA", &settings::DistanceMethodAMOVA},
    {"GammaAValueAMOVA", &settings::GammaAValueAMOVA},
    {"PrintDistanceMatrix", &settings::PrintDistanceMatrix},
    {"TestSignificancePairewiseFST", &settings::TestSignificancePairewiseFST},
    {"NumPermutationsFST", &settings::NumPermutationsFST},
    {"Divergencetime", &settings::Divergencetime},
    {"ComputePairwiseFST", &settings::ComputePairwiseFST},
    {"ComputeDeltaMuSqr", &settings::ComputeDeltaMuSqr},
    {"FSTSignifLevel", &settings::FSTSignifLevel},
    {"TestSignificanceAMOVA", &settings::TestSignificanceAMOVA},
    {"NumPermutationsAMOVA", &settings::NumPermutationsAMOVA},
    {"NumPermutPopDiff", &settings::NumPermutPopDiff},
    {"NumDememoPopDiff", &settings::NumDememoPopDiff},
    {"PrecProbPopDiff", &settings::PrecProbPopDiff, Read::wholeAsReal},
    {"PrintHistoPopDiff", &settings::PrintHistoPopDiff},
    {"SignLevelPopDiff", &settings::SignLevelPopDiff},
    {"DetectSelectedLoci", &settings::DetectSelectedLoci},
    {"UseHierarchicalIslandModel", &settings::UseHierarchicalIslandModel},
    {"NumberOfGroupsForFDist2", &settings::NumberOfGroupsForFDist2},
    {"NumberOfDemesForFDist2", &settings::NumberOfDemesForFDist2},
    {"NumberOfSimsForFDist2", &settings::NumberOfSimsForFDist2},
    {"UseSimFileForFDist2", &settings::UseSimFileForFDist2},
    {"SimFileNameForFDist2", &settings::SimFileNameForFDist2},
    {"TargetHetLowBound", &settings::TargetHetLowBound},
    {"TargetHetHighBound", &settings::TargetHetHighBound},
    {"MinDafFreq", &settings::MinDafFreq},
    {"IterativeProcForFDist2", &settings::IterativeProcForFDist2},
    {"EwensWattersonHomozygosityTest", &settings::EwensWattersonHomozygosityTest},
    {"NumIterationsNeutralityTests", &settings::NumIterationsNeutralityTests},
    {"NumSimulFuTest", &settings::NumSimulFuTest},
    {"NumPermMantel", &settings::NumPermMantel},
    {"IsFontKnown", &settings::IsFontKnown},
    {"NbFrontSegments", &settings::NbFrontSegments},
    {"SegmentLength", &settings::SegmentLength},
    {"NumOfGroups", &settings::NumOfGroups},
    {"DiffusionMode", &settings::DiffusionMode},
    {"NbFrontPerm", &settings::NbFrontPerm},
    {"PrintFstVals", &settings::PrintFstVals},
    {"PrintConcestryCoeff", &settings::PrintConcestryCoeff},
    {"PrintSlatkinsDist", &settings::PrintSlatkinsDist},
    {"PrintMissIntermatchs", &settings::PrintMissIntermatchs},
    {"UnequalPopSizeDiv", &settings::UnequalPopSizeDiv},
    {"PrintMinSpannNetworkPop", &settings::PrintMinSpannNetworkPop},
    {"PrintMinSpannNetworkGlob", &settings::PrintMinSpannNetworkGlob},
    {"KeepNullDistrib", &settings::KeepNullDistrib},
    // From here on a key the file lacks leaves its field as it is.
    {"EMEstimHaplFreqs", &settings::ComputeAllHaplotypesEM},
    {"EMEstimateInbreedingCoeff", &settings::EMEstimateInbreedingCoeff},
    {"EMInbreedingFixedVal", &settings::EMInbreedingFixedVal},
    {"EMUseZipper", &settings::EMUseZipper},
    {"EMWinSize", &settings::EMWinSize},
    {"EMLociRandOrder", &settings::EMLociRandOrder},
    {"EMInbreedingEachLocus", &settings::EMInbreedingEachLocus},
    {"EMCheckPhenRedundancy", &settings::EMCheckPhenRedundancy},
    {"EMCompGamPhaseForAllInitConds", &settings::EMCompGamPhaseForAllInitConds},
    {"EMNumZipRandOrders", &settings::EMNumZipRandOrders},
    {"GibbsInferGamPhase", &settings::GibbsInferGamPhase},
    {"GibbsBurnIn", &settings::GibbsBurnIn},
    {"GibbsSamplingInterval", &settings::GibbsSamplingInterval},
    {"GibbsNumSamples", &settings::GibbsNumSamples},
    {"GibbsAlphaInitValue", &settings::GibbsAlphaInitValue},
    {"GibbsEpsilonValue", &settings::GibbsEpsilonValue},
    {"GibbsGamma", &settings::GibbsGamma},
    {"GibbsHetSiteInfluenceZone", &settings::GibbsHetSiteInfluenceZone},
    {"GibbsPercentageOfRecSteps", &settings::GibbsPercentageOfRecSteps},
    {"GibbsOutputGamPhase", &settings::GibbsOutputGamPhase},
};

constexpr int always_assigned = 102;

// The value without the blanks around it and the carriage return of a
// line written on another system.
std::string trimmed(const my_string& text) {
    std::string value(text.c_str(), static_cast<std::size_t>(text.length()));
    std::size_t end = value.find_last_not_of(" \t\r");
    if (end == std::string::npos) return "";
    value.erase(end + 1);
    return value.substr(value.find_first_not_of(" \t"));
}

std::size_t digits_from(const std::string& text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end - at;
}

// An optional sign and decimal digits, nothing else: the engine's digit
// conversion would join every digit of "1 # 2" or "0.5" into one number.
bool is_whole(const std::string& text, long low, long high) {
    std::size_t at = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    std::size_t digits = digits_from(text, at);
    if (digits == 0 || at + digits != text.size()) return false;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && value >= low && value <= high;
}

// A decimal real with an optional point and exponent, the forms the
// engine's real conversion reads right.
bool is_real(const std::string& text) {
    std::size_t at = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    std::size_t digits = digits_from(text, at);
    at += digits;
    if (at < text.size() && text[at] == '.') {
        std::size_t fraction = digits_from(text, at + 1);
        digits += fraction;
        at += 1 + fraction;
    }
    if (digits == 0) return false;
    if (at < text.size() && std::strchr("eEdD", text[at]) != nullptr) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        std::size_t exponent = digits_from(text, at);
        if (exponent == 0) return false;
        at += exponent;
    }
    return at == text.size();
}

[[noreturn]] void refuse(const Key& key, const my_string& fileName, const char* what, const std::string& value) {
    throw std::runtime_error(std::string("the setting '") + key.name + "' in '" + fileName.c_str() + "' is not " +
                             what + ": '" + value + "'");
}

// A number found in the file must read whole as one, and is converted without
// the blanks around it; a missing key gives the empty text, which reads as 0.
std::string checked(const Key& key, const my_string& text, const my_string& fileName) {
    std::string value = trimmed(text);
    if (key.read == Read::wholeAsReal) {
        // Written as a real ("0.0"), read by the digit rule: only texts for
        // which both readings agree give what was meant.
        if (!is_real(value) || static_cast<double>(my_atol(value.c_str())) != my_atof(value.c_str()))
            refuse(key, fileName, "a whole number", value);
        return value;
    }
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(std::declval<settings&>().*member)>;
            if constexpr (std::is_same_v<T, long>) {
                if (!is_whole(value, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()))
                    refuse(key, fileName, "a whole number", value);
            } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, bool>) {
                if (!is_whole(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
                    refuse(key, fileName, "a whole number", value);
            } else if constexpr (std::is_same_v<T, double>) {
                if (!is_real(value)) refuse(key, fileName, "a number", value);
            }
        },
        key.field);
    return value;
}

void assign(settings& s, const Key& key, const my_string& text) {
    const char* value = text.c_str();
    if (key.read == Read::wholeAsReal) {
        s.*std::get<double settings::*>(key.field) = static_cast<double>(my_atol(value));
        return;
    }
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(s.*member)>;
            if constexpr (std::is_same_v<T, long>)
                s.*member = my_atol(value);
            else if constexpr (std::is_same_v<T, int>)
                s.*member = static_cast<int>(my_atol(value));
            else if constexpr (std::is_same_v<T, double>)
                s.*member = my_atof(value);
            else if constexpr (std::is_same_v<T, bool>)
                s.*member = my_atol(value) != 0;
            else
                s.*member = text;
        },
        key.field);
}

}  // namespace

void settings::read_settings(const my_string& fileName) {
    SettingsFile file(fileName.c_str());
    my_string text;
    int number = 0;
    for (const Key& key : keys) {
        ++number;
        int size = std::holds_alternative<my_string settings::*>(key.field) ? file_name_size : value_size;
        bool found = file.lookup(key.name, size, text);
        if (number > always_assigned && !found) continue;
        if (found && !std::holds_alternative<my_string settings::*>(key.field))
            text = checked(key, text, fileName).c_str();
        assign(*this, key, text);
        // A PrintPopDistMat line stands for PrintHaplDistMat too.
        if (std::get_if<int settings::*>(&key.field) != nullptr &&
            std::get<int settings::*>(key.field) == &settings::PrintPopDistMat && found)
            PrintHaplDistMat = PrintPopDistMat;
    }
    emOrGibbsRequested = ComputeAllAllelesEM != 0 || ComputeAllHaplotypesEM != 0 || GibbsInferGamPhase != 0;
}

void settings::print_message() {
    if (silentOmbrelin) return;
    std::string line;
    if (global_work_to_do > 0) {
        double percent = 100.0 * global_work_done / global_work_to_do;
        line = std::to_string(!(percent <= 100.0) ? 100 : static_cast<int>(percent)) + "% : ";
    }
    line.append(message.c_str(), static_cast<std::size_t>(message.length()));
    if (line == old_message) return;
    std::cout << line << "\n";
    old_message = line;
}

void settings::build_sigm_histo_f_name() {
    static const char* const suffixes[4] = {".va", ".vb", ".vc", ".vd"};
    for (int i = 0; i < 4; ++i) {
        std::string name = resultFileName.c_str();
        std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
        sigmHistoFileNames[i] = (name + suffixes[i]).c_str();
    }
}

}  // namespace ombrecalc
