/*
 * Fills a settings object from a settings file by walking one table of keys in order. The file is
 * read once; each key's text is looked up in it, converted as the type of its field demands and
 * stored through a pointer to member. A number that does not read whole stops the walk with a
 * std::runtime_error, and the combined EM and Gibbs request is worked out after the last key. Two
 * smaller methods write the progress line to the console and derive four file names from the name
 * of the result file.
 */
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "foundation/number_text.h"
#include "run/settings.h"
#include "run/settings_file.h"

namespace ombrecalc {

namespace {

// How far into its line a value may reach, with the key and the '=' counted in. For "TaskNumber="
// that leaves 89 characters of value; what lies beyond is cut off by the lookup without an error.
constexpr int value_size = 100;
// The file name of the selection scan's simulations may run to this
// position of its line.
constexpr int file_name_size = 400;

using Field = std::variant<long settings::*, int settings::*, double settings::*, bool settings::*,
                           my_string settings::*>;

// How a value text becomes the field: whole numbers, reals and flags by the
// one number reader of every file; a whole number kept as a real for one key.
enum class Read { byType, wholeAsReal };

// What a key the file lacks does to its field: 0 (0.0, empty), or nothing.
enum class Missing { zero, kept };

// One row ties a name in the file to a field and says how to fill it. The last two members have
// defaults, so most rows give just the name and the field; a row that sets read has to spell out
// missing as well, as PrecProbPopDiff does.
struct Key {
    const char* name;
    // A pointer to member rather than an address, so one constant table serves every settings
    // object. The alternative it holds also picks the conversion and the lookup size, so a field
    // whose type changes needs no change in its row, as long as the new type is one of the five.
    Field field;
    Missing missing = Missing::zero;
    // wholeAsReal works only on a double field: assign takes that alternative with std::get, which
    // throws std::bad_variant_access for another type.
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
    {"PrecProbPopDiff", &settings::PrecProbPopDiff, Missing::zero, Read::wholeAsReal},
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
    // The estimation keys: a key the file lacks leaves its field as it is.
    {"EMEstimHaplFreqs", &settings::ComputeAllHaplotypesEM, Missing::kept},
    {"EMEstimateInbreedingCoeff", &settings::EMEstimateInbreedingCoeff, Missing::kept},
    {"EMInbreedingFixedVal", &settings::EMInbreedingFixedVal, Missing::kept},
    {"EMUseZipper", &settings::EMUseZipper, Missing::kept},
    {"EMWinSize", &settings::EMWinSize, Missing::kept},
    {"EMLociRandOrder", &settings::EMLociRandOrder, Missing::kept},
    {"EMInbreedingEachLocus", &settings::EMInbreedingEachLocus, Missing::kept},
    {"EMCheckPhenRedundancy", &settings::EMCheckPhenRedundancy, Missing::kept},
    {"EMCompGamPhaseForAllInitConds", &settings::EMCompGamPhaseForAllInitConds, Missing::kept},
    {"EMNumZipRandOrders", &settings::EMNumZipRandOrders, Missing::kept},
    {"GibbsInferGamPhase", &settings::GibbsInferGamPhase, Missing::kept},
    {"GibbsBurnIn", &settings::GibbsBurnIn, Missing::kept},
    {"GibbsSamplingInterval", &settings::GibbsSamplingInterval, Missing::kept},
    {"GibbsNumSamples", &settings::GibbsNumSamples, Missing::kept},
    {"GibbsAlphaInitValue", &settings::GibbsAlphaInitValue, Missing::kept},
    {"GibbsEpsilonValue", &settings::GibbsEpsilonValue, Missing::kept},
    {"GibbsGamma", &settings::GibbsGamma, Missing::kept},
    {"GibbsHetSiteInfluenceZone", &settings::GibbsHetSiteInfluenceZone, Missing::kept},
    {"GibbsPercentageOfRecSteps", &settings::GibbsPercentageOfRecSteps, Missing::kept},
    {"GibbsOutputGamPhase", &settings::GibbsOutputGamPhase, Missing::kept},
};

// Ends the read with a message such as: the setting 'TaskNumber' in 'omr_run.oms' is not a whole
// number: '0.5'. Being marked as never returning, it can stand at the end of a function or of a
// switch case without a return or break after it.
[[noreturn]] void refuse(const Key& key, const my_string& fileName, const char* what, std::string_view value) {
    throw std::runtime_error(std::string("the setting '") + key.name + "' in '" + fileName.c_str() + "' is not " +
                             what + ": '" + std::string(value) + "'");
}

// A whole number of the field's range.
template <class T>
T whole_value(const Key& key, std::string_view value, const my_string& fileName) {
    // Wide enough for both int and long, so one reader serves both; the limits of T passed along
    // with it do the narrowing.
    long long read = 0;
    // A number outside the range of T is refused with the same words as text that is no number:
    // 2147483648 is not "a whole number" for an int field.
    if (read_whole(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), read) != NumberText::read)
        refuse(key, fileName, "a whole number", value);
    // The value already lies within the limits of T, so the cast cannot change it.
    return static_cast<T>(read);
}

double real_value(const Key& key, std::string_view value, const my_string& fileName) {
    double read = 0.0;
    // Unlike whole_value, this tells a number too large for a double from text that is no number.
    // The second case does not run on into the third, because refuse throws.
    switch (read_real(value, read)) {
        case NumberText::read: return read;
        case NumberText::out_of_range: refuse(key, fileName, "a finite number", value);
        case NumberText::not_a_number: break;
    }
    refuse(key, fileName, "a number", value);
}

// The field from the text the file gives, without the blanks around it; a
// number must read whole as one. A missing key (an empty text) gives 0 or
// the empty text.
void assign(settings& s, const Key& key, const my_string& text, bool found, const my_string& fileName) {
    // A view into the characters of text, used only while text is unchanged. An absent key gets an
    // empty view that must not reach the number readers, which is why each conversion below tests
    // found first.
    const std::string_view value =
        found ? trimmed_number(std::string_view(text.c_str(), static_cast<std::size_t>(text.length())))
              : std::string_view();
    // "0.0" gives 0 and "7" gives 7.0, while "0.5" is refused although the field could hold it.
    if (key.read == Read::wholeAsReal) {
        // Written as a real ("0.0"), meant as a whole number.
        s.*std::get<double settings::*>(key.field) =
            found ? static_cast<double>(whole_value<long>(key, value, fileName)) : 0.0;
        return;
    }
    // Calls the lambda with the pointer that the row holds, and T becomes the type of that field.
    // The branches are chosen at compile time, so each type compiles only its own assignment.
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(s.*member)>;
            // A text field takes the untrimmed text, so its blanks and a carriage return stay. For
            // a flag, any whole number but 0 is true, so 2 sets it, while a word such as "yes" is
            // refused.
            if constexpr (std::is_same_v<T, my_string>)
                s.*member = text;
            else if constexpr (std::is_same_v<T, double>)
                s.*member = found ? real_value(key, value, fileName) : 0.0;
            else if constexpr (std::is_same_v<T, bool>)
                s.*member = found && whole_value<int>(key, value, fileName) != 0;
            else
                s.*member = found ? whole_value<T>(key, value, fileName) : T{0};
        },
        key.field);
}

}  // namespace

// Can be called again on the same object: keys marked zero are reset when the new file lacks them,
// and keys marked kept hold on to their earlier values. When a value is refused, the fields of the
// rows before it have already been changed and stay so.
void settings::read_settings(const my_string& fileName) {
    // Whether the file opened is not asked. One that did not open finds no key, so it acts like an
    // empty file and raises no error.
    SettingsFile file(fileName.c_str());
    // Shared by all rows; a lookup that fails empties it, so no value carries over to the next
    // key.
    my_string text;
    for (const Key& key : keys) {
        // The size goes by the type of the field, not by the key, so a text field added to the
        // table gets the longer limit too.
        int size = std::holds_alternative<my_string settings::*>(key.field) ? file_name_size : value_size;
        bool found = file.lookup(key.name, size, text);
        // Has to come before assign, which would write 0 for a key that was not found. This is how
        // EMWinSize keeps its value when its line is absent.
        if (key.missing == Missing::kept && !found) continue;
        assign(*this, key, text, found, fileName);
        // A PrintPopDistMat line stands for PrintHaplDistMat too.
        if (std::get_if<int settings::*>(&key.field) != nullptr &&
            std::get<int settings::*>(key.field) == &settings::PrintPopDistMat && found)
            PrintHaplDistMat = PrintPopDistMat;
    }
    // Waits for the whole table, because EMEstimHaplFreqs, one of the late rows, can still change
    // ComputeAllHaplotypesEM. GibbsInferGamPhase is a kept key, so a request from an earlier read
    // still counts here.
    emOrGibbsRequested = ComputeAllAllelesEM != 0 || ComputeAllHaplotypesEM != 0 || GibbsInferGamPhase != 0;
}

// Writes the current message, with the share of work done before it, and skips a line equal to the
// last one written. Frequent calls therefore add a line only when the whole percentage or the
// message changes.
void settings::print_message() {
    // Leaves before old_message is touched, so a message passed over in silence does not count as
    // written.
    if (silentOmbrelin) return;
    std::string line;
    // Without a positive total there is no percentage, and this also keeps the division away from
    // zero.
    if (global_work_to_do > 0) {
        double percent = 100.0 * global_work_done / global_work_to_do;
        // The negated test sends a NaN to 100 as well as anything above 100, so neither reaches
        // the cast: 250 of 200 shows 100%. The cast drops the fraction, so 199.9 of 200, which is
        // 99.95, shows 99%.
        line = std::to_string(!(percent <= 100.0) ? 100 : static_cast<int>(percent)) + "% : ";
    }
    line.append(message.c_str(), static_cast<std::size_t>(message.length()));
    // The comparison takes in the percentage, so the same message appears again once its number
    // moves on.
    if (line == old_message) return;
    std::cout << line << "\n";
    old_message = line;
}

// Replaces the ending of the result name, from its last dot on, by each suffix in turn:
// "run/pop.htm" gives "run/pop.va" up to "run/pop.vd". A name without a dot just gets the suffix
// added, so an empty one gives ".va".
void settings::build_sigm_histo_f_name() {
    // The order fixes which index of sigmHistoFileNames gets which ending.
    static const char* const suffixes[4] = {".va", ".vb", ".vc", ".vd"};
    for (int i = 0; i < 4; ++i) {
        // A new copy for each suffix, because the erase below shortens it; resultFileName itself
        // stays as it is.
        std::string name = resultFileName.c_str();
        std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
        sigmHistoFileNames[i] = (name + suffixes[i]).c_str();
    }
}

}  // namespace ombrecalc
