#ifndef OMBRECALC_PROFILE_SETTINGS_H
#define OMBRECALC_PROFILE_SETTINGS_H

#include <iosfwd>
#include <memory>

#include "foundation/data_type.h"
#include "foundation/my_string.h"

namespace ombrecalc {

class settings;

inline constexpr int DataTypeDefault = STANDARD;
inline constexpr int GenotypicDataDefault = 0;
inline constexpr int GameticPhaseDefault = 1;
inline constexpr char LocusSeparatorDefault = ' ';
inline constexpr int LocusListingDefault = 0;
inline constexpr int InterleaveDefault = 0;
inline constexpr char MissingDataDefault = '?';
inline constexpr int IndividualLevelDefault = 0;
inline constexpr int FrequencyDefault = 0;
inline constexpr int NbLociDefault = 0;
inline constexpr const char* UsedHaplListDefault = "NONE";
inline constexpr const char* RecessiveAlleleDefault = "null";

// The name of a data type as project files write it ("STANDARD" for a code
// outside 0 .. 4).
const char* data_type_name(int type);

// The [Profile] section of a project: what kind of data it holds and how its
// data lines are written. Every data object keeps its own copy.
class ProfileSettings {
public:
    ProfileSettings() { initialize(); }
    ProfileSettings(const ProfileSettings& other) { *this = other; }
    ProfileSettings& operator=(const ProfileSettings& other);

    // Every field to its default; the file of the used haplotype list stays.
    void initialize();

    my_string Title;
    int NbSamples = 0;
    int NbGroups = 0;
    int GenotypicData = GenotypicDataDefault;
    int GameticPhase = GameticPhaseDefault;
    int DataType = DataTypeDefault;
    int LocusListing = LocusListingDefault;
    int NbLociLabels = 0;
    // NbLociLabels labels, or none.
    std::unique_ptr<my_string[]> LociLabels;
    // 0 for none: each character is one locus.
    char LocusSeparator = LocusSeparatorDefault;
    char MissingData = MissingDataDefault;
    my_string Comment;
    my_string UsedHaplList;
    my_string UsedHaplListFile;
    int Interleave = InterleaveDefault;
    int IndividualLevel = IndividualLevelDefault;
    // 0 absolute counts, 1 relative frequencies.
    int Frequency = FrequencyDefault;
    int RecessiveData = 0;
    my_string RecessiveAllele;
    int CompDistMatrix = 1;
    double EpsilonValue = 1e-7;
    double FrequencyThreshold = 1e-5;
    // The run's settings, not owned.
    settings* run_settings = nullptr;
};

// The [Profile] section as project files write it.
std::ostream& operator<<(std::ostream& stream, ProfileSettings& profile);

}  // namespace ombrecalc

#endif
