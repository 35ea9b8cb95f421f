/*
 * Reads a project file, line by line, into the data objects of a Project. newOpen opens the file
 * or takes a stream, and read_lines sends each line to the branch of its keyword: simple keys go
 * into the profile, while the haplotype list, distance matrix, samples, structure and Mantel
 * sections go to their own readers, which share the stream and line counter. Order matters:
 * samples come before the structure and the Mantel section, and the profile is copied or passed on
 * as it stands when a section begins. A set of flags records what was met, and the closing table
 * turns them into the result.
 */
#include "project/project.h"

#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/key_value.h"
#include "foundation/number_text.h"
#include "foundation/tokeniser.h"
#include "project/external_files.h"

namespace ombrecalc {

namespace {

constexpr const char* reader = "Project::newOpen()";

// Points into the string's own buffer, so it must not be used after the string is changed or
// destroyed. In read_lines this means that a view of the line does not outlive the reading of the
// next one.
std::string_view view(const my_string& s) { return {s.c_str(), static_cast<std::size_t>(s.length())}; }

// The items the end of the file checks, each set when met.
struct Met {
    // Single-line keys such as NbSamples set their flag when recognised, before the value is
    // examined. haplList, matrixData, samples, structure and mantel are set after their reader has
    // succeeded, so for these the flag means that the data were read.
    bool profile = false, nbSamples = false, dataType = false, genotypicData = false, locusSeparator = false;
    bool gameticPhase = false, recessiveAllele = false, missingData = false, data = false;
    bool haplHeader = false, haplList = false, distHeader = false, matrixSize = false, matrixData = false;
    bool samples = false, sampleName = false, sampleSize = false, sampleData = false;
    bool structure = false, structureName = false, nbGroups = false, individualLevel = false, group = false;
    bool mantel = false, mantelSize = false, yMatrix = false, matrixNumber = false, yLabels = false,
         distMatMantel = false, usedYLabels = false;
};

// The text after the first equal sign.
std::string_view value_of(const my_string& line) {
    // "DataType=DNA" gives "DNA", and a line without an equal sign is returned whole. The result
    // is a view into the line, not a copy.
    std::string_view text = view(line);
    std::size_t at = text.find('=');
    return at == std::string_view::npos ? text : text.substr(at + 1);
}

// The value as getQuotedString leaves it: the quoted text, or the text
// after the equal sign when it holds no quote.
my_string loose_value(const my_string& line, const char* key, int lineCounter) {
    my_string value;
    // The return value is dropped on purpose, since an unquoted value is acceptable here; the
    // callers judge the text itself.
    getQuotedString(line, value, key, lineCounter);
    return value;
}

// A key's value that is no number ends the reading: read as 0 it would
// turn phased data unphased or change the estimation's thresholds.
int bad_number() {
    // Reports and returns 0, the failure result of read_lines, so that a branch can write "return
    // bad_number();".
    E.error(ERROR, "readStringContent(...)", 190);
    return 0;
}

// A 0 or 1 flag into flag; another whole number gives the default, with a
// warning. False when the value is no whole number.
bool flag_value(const my_string& line, const char* key, int lineCounter, int fallback, int code, int& flag) {
    // With fallback 1, as for GameticPhase, a value of 5 raises the warning and stores 1. When no
    // whole number can be read, flag keeps its earlier value and the caller ends the reading.
    int value = 0;
    if (!getValue(line, value, key, lineCounter)) return false;
    if (value == 0 || value == 1) {
        flag = value;
    } else {
        E.error(WARNING, reader, code);
        flag = fallback;
    }
    return true;
}

// The file an EXTERN value names, opened; false (ERROR 200) when it is not
// quoted or cannot be opened.
bool open_external(const my_string& line, const my_string& folder, const char* key, int lineCounter,
                   std::ifstream& file) {
    // Every outcome other than opened becomes the same ERROR 200, and the callers then give up the
    // whole project. The stream belongs to the caller, which closes it by leaving its block.
    if (open_external_file(line, folder, key, lineCounter, file, reader) == ExternalFile::opened) return true;
    E.error(ERROR, reader, 200);
    return false;
}

// Writes to the log alone: no error is raised and the reading goes on unless the caller returns.
void note(int lineCounter, const char* text) { *_AOS_ << "\tProject file, Line #" << lineCounter << " : " << text << "\n"; }

}  // namespace

// The profile points at this object's own runSettings, so the pointer is valid no longer than the
// project itself. A copied project would need its own pointer, and copying is disabled in the
// class.
Project::Project() : samples(new Samples()), structure(new Structure()) { profile.run_settings = &runSettings; }

void Project::build_all_vectors(TAlleleDB& db) {
    // Runs in list order because each definition is given its predecessor, whose vector has been
    // built by then; the first one gets a null pointer.
    for (long i = 0; i < haploList.count(); ++i)
        haploList[i]->build_haplovect(&db, profile.LocusSeparator, 0, 0.1, i > 0 ? haploList[i - 1] : nullptr);
}

int Project::newOpen() {
    std::ifstream in(settings::input_file.c_str());
    if (!in.is_open()) {
        // Cleared here as well, since the stream overload that normally does it is not reached.
        // lastLineRead and readToEnd keep the values of the previous read.
        distMatComputed = 0;
        E.error(WARNING, reader, 126);
        return 0;
    }
    return newOpen(in);
}

int Project::newOpen(std::istream& in) {
    // A matrix computed earlier belongs to the data about to be replaced, so it no longer counts
    // as computed.
    distMatComputed = 0;
    int lineCounter = 0;
    // read_lines returns from many places. Keeping the counter here and passing it by reference
    // records the stopping line for all of them.
    const int read = read_lines(in, lineCounter);
    lastLineRead = lineCounter;
    readToEnd = in.eof();
    return read;
}

int Project::read_lines(std::istream& in, int& lineCounter) {
    const my_string& folder = runSettings.projectDirectory;
    Met met;
    my_string line;

    // Ends at the end of the file, or when a branch sets the failbit; in both cases the checks
    // after the loop still run. A return inside the loop skips them.
    while (in.good()) {
        if (!read_project_line(in, line, lineCounter, reader, "Project file")) return 0;
        auto key = [&](std::string_view k) { return has_keyword(line, k); };
        auto equal_sign = [&](const char* k) {
            // When this is false, the branches that call it leave their setting as it was and the
            // reading goes on. A line beginning with the equal sign is accepted without the
            // further check.
            return line.c_str()[0] == '=' || checkForPresenceOfEqualSign(line, k, lineCounter) > 0;
        };
        // Noted outside the chain below. Profile keys are accepted without this header having been
        // seen, and its absence is reported by the closing checks.
        if (key("[PROFILE]")) met.profile = true;

        if (key("TITLE")) {
            if (equal_sign("Title") && !getQuotedString(line, profile.Title, "Title", lineCounter)) profile.Title = "";
        } else if (key("NBSAMPLES")) {
            met.nbSamples = true;
            if (equal_sign("NbSamples") && !getCount(line, profile.NbSamples, "NbSamples", lineCounter)) {
                E.error(ERROR, reader, 95);
                return 0;
            }
        } else if (key("DATATYPE")) {
            met.dataType = true;
            if (equal_sign("DataType")) {
                std::string_view value = value_of(line);
                profile.DataType = STANDARD;
                bool known = false;
                // The type codes are tried upwards from DNA to FREQUENCY and the first name found
                // in the value wins.
                for (int type = DNA; type <= FREQUENCY && !known; ++type)
                    if (has_keyword(value, data_type_name(type))) {
                        profile.DataType = type;
                        known = true;
                    }
                // Read as STANDARD, a misspelt DNA would lose its sequence
                // statistics without a word.
                if (!known) {
                    *_AOS_ << "\tProject file, Line #" << lineCounter
                           << " : Bad value after keyword 'DataType' (not DNA, RFLP, MICROSAT, STANDARD or FREQUENCY: '"
                           << trimmed_number(value) << "')\n";
                    return bad_number();
                }
            }
        } else if (key("GENOTYPICDATA")) {
            met.genotypicData = true;
            if (equal_sign("GenotypicData") &&
                !flag_value(line, "GenotypicData", lineCounter, 0, 74, profile.GenotypicData))
                return bad_number();
        } else if (key("LOCUSSEPARATOR")) {
            met.locusSeparator = true;
            if (equal_sign("LocusSeparator")) {
                if (key("TAB")) {
                    profile.LocusSeparator = '\t';
                } else if (key("WHITESPACE")) {
                    profile.LocusSeparator = ' ';
                } else if (key("NONE") || line.contains("\\0")) {
                    // The file may write this separator as a backslash followed by a zero, two
                    // characters that stand for the single null character stored here.
                    profile.LocusSeparator = '\0';
                } else {
                    my_string value = loose_value(line, "LocusSeparator", lineCounter);
                    value.remove_blanks();
                    // Exactly one character must remain: a quoted "-" is stored as it is, while
                    // "--" has length 2 and gives a space with WARNING 82.
                    profile.LocusSeparator = value.length() == 1 ? value.c_str()[0] : ' ';
                    if (value.length() != 1) E.error(WARNING, reader, 82);
                }
            }
        } else if (key("GAMETICPHASE")) {
            met.gameticPhase = true;
            if (equal_sign("GameticPhase") && !flag_value(line, "GameticPhase", lineCounter, 1, 89, profile.GameticPhase))
                return bad_number();
        } else if (key("RECESSIVEDATA")) {
            int value = 0;
            if (equal_sign("RecessiveData")) {
                if (!getValue(line, value, "RecessiveData", lineCounter)) return bad_number();
                // Unlike the flags read through flag_value, a number other than 1 counts as 0
                // without a warning.
                profile.RecessiveData = value == 1 ? 1 : 0;
            }
        } else if (key("RECESSIVEALLELE")) {
            met.recessiveAllele = true;
            if (equal_sign("RecessiveAllele")) {
                my_string value = loose_value(line, "RecessiveAllele", lineCounter);
                // An allele name cannot hold a space. Such a name is replaced by the default and
                // the data are no longer treated as recessive, but the reading continues.
                if (value.contains(' ')) {
                    profile.RecessiveAllele = RecessiveAlleleDefault;
                    profile.RecessiveData = 0;
                    E.error(WARNING, reader, 90);
                } else {
                    profile.RecessiveAllele = value;
                }
            }
        } else if (key("MISSINGDATA")) {
            met.missingData = true;
            if (equal_sign("MissingData")) {
                my_string value = loose_value(line, "MissingData", lineCounter);
                value.remove_blanks();
                profile.MissingData = value.length() == 1 ? value.c_str()[0] : MissingDataDefault;
                if (value.length() != 1) E.error(WARNING, reader, 78);
            }
        } else if (key("FREQUENCY") && !key("FREQUENCYTHRESHOLD")) {
            if (equal_sign("Frequency")) {
                std::string_view value = value_of(line);
                // The search is case-sensitive and looks for ABS first, so a value holding both
                // words counts as absolute. With neither, the default is stored and WARNING 87
                // raised; a FrequencyThreshold line has been kept out so that it reaches its own
                // branch.
                profile.Frequency = value.find("ABS") != std::string_view::npos   ? 0
                                    : value.find("REL") != std::string_view::npos ? 1
                                                                                  : FrequencyDefault;
                if (value.find("ABS") == std::string_view::npos && value.find("REL") == std::string_view::npos)
                    E.error(WARNING, reader, 87);
            }
        } else if (key("COMPDISTMATRIX")) {
            note(lineCounter, "keyword CompDistMatrix is obsolete and ignored");
        } else if (key("FREQUENCYTHRESHOLD")) {
            if (equal_sign("FrequencyThreshold") &&
                !getValue(line, profile.FrequencyThreshold, "FrequencyThreshold", lineCounter))
                return bad_number();
        } else if (key("EPSILONVALUE")) {
            if (equal_sign("EpsilonValue") && !getValue(line, profile.EpsilonValue, "EpsilonValue", lineCounter))
                return bad_number();
        } else if (key("[DATA]")) {
            met.data = true;
        } else if (key("HAPLOTYPEDEFINITION")) {
            if (!met.data) note(lineCounter, "haplotype definitions before the [Data] section");
            // The list receives the profile as read so far, so the profile keys belong before this
            // header. A missing [Data] header is merely logged here, whereas the distance matrix
            // section refuses to go on without it.
            haploList.profile = profile;
            met.haplHeader = true;
            haploList.delete_definitions();
        } else if (key("HAPLLISTNAME")) {
            if (!met.haplHeader) note(lineCounter, "HaplListName before the haplotype definition section");
            if (equal_sign("HaplListName") && !getQuotedString(line, haploList.name, "HaplListName", lineCounter)) {
                // Makes in.good() false, so this is the last line read. The closing checks still
                // run and count the required sections that would have followed as missing.
                in.setstate(std::ios::failbit);
                E.error(WARNING, reader, 34);
                haploList.name = "";
            }
        } else if (key("HAPLLIST") && !key("USEDHAPLLIST")) {
            // HaplListName lines have been taken by the branch above, so what arrives here
            // announces the definitions themselves.
            if (!met.haplHeader) {
                note(lineCounter, "HaplList before the [[HaplotypeDefinition]] header");
                E.error(ERROR, reader, 189);
                return 0;
            }
            bool read;
            if (line.contains("EXTERN")) {
                std::ifstream file;
                if (!open_external(line, folder, "HaplList", lineCounter, file)) return 0;
                // The external file gets a counter of its own, so that lineCounter goes on
                // numbering the lines of the project file. An inline list is read from the project
                // stream and advances lineCounter instead.
                int external_lines = 0;
                read = haploList.NewReadHaplotypeList(file, profile, true, external_lines);
            } else {
                read = haploList.NewReadHaplotypeList(in, profile, false, lineCounter);
            }
            if (!read) return 0;
            met.haplList = true;
        } else if (key("DISTANCEMATRIX")) {
            distMat.profile = profile;
            if (!met.data) {
                note(lineCounter, "[[DistanceMatrix]] before the [Data] header");
                E.error(ERROR, reader, 189);
                return 0;
            }
            met.distHeader = true;
        } else if (key("MATRIXNAME")) {
            if (equal_sign("MatrixName") && !getQuotedString(line, distMat.name, "MatrixName", lineCounter)) {
                in.setstate(std::ios::failbit);
                E.error(WARNING, reader, 24);
                distMat.name = "undefined";
            }
        } else if (key("MATRIXSIZE")) {
            met.matrixSize = true;
            if (equal_sign("MatrixSize")) {
                int size = 0;
                // A size of 0 is refused like a value that is no count: a declared matrix must
                // have at least one row.
                if (!getCount(line, size, "MatrixSize", lineCounter) || size <= 0) {
                    E.error(ERROR, reader, 15);
                    return 0;
                }
                distMat.declare_size(size);
            }
        } else if (key("LABELPOSITION")) {
            if (equal_sign("LabelPosition")) {
                if (key("LINE")) {
                    distMat.labelPosition = 0;
                } else if (key("COLUMN")) {
                    distMat.labelPosition = 1;
                } else {
                    E.error(ERROR, reader, 16);
                    return 0;
                }
            }
        } else if (key("MATRIXDATA")) {
            bool read;
            if (line.contains("EXTERN")) {
                std::ifstream file;
                if (!open_external(line, folder, "MatrixData", lineCounter, file)) return 0;
                // Raised for every external matrix that could be opened; it is a notice and does
                // not stop the reading.
                E.error(WARNING, reader, 17);
                int external_lines = 0;
                read = distMat.ReadDistanceMatrix(file, true, external_lines);
            } else {
                read = distMat.ReadDistanceMatrix(in, false, lineCounter);
            }
            if (!read) return 0;
            met.matrixData = true;
        } else if (key("[SAMPLES]")) {
            // Reading the samples anew would leave the groups of a structure
            // read before pointing at samples no longer there.
            if (met.structure) {
                note(lineCounter, "[[Samples]] after the [[Structure]] section");
                E.error(ERROR, reader, 189);
                return 0;
            }
            // The section reader takes further lines from the same stream and also receives the
            // current line and the sample flags by reference, so the tests below see whatever it
            // leaves in them.
            if (!samples->NewReadSamples(in, profile, haploList, lineCounter, line, met.sampleName, met.sampleSize,
                                         met.sampleData))
                return 0;
            met.samples = true;
        }

        // A separate test, not part of the chain above: if the samples reader leaves this header
        // in line, the structure is read in the same pass, without fetching another line. The
        // Mantel test below follows the structure reader in the same way.
        if (has_keyword(line, "[STRUCTURE]")) {
            // The groups refer to samples already read, so a structure without at least one sample
            // ends the reading.
            if (!met.samples || samples->count() == 0) {
                E.error(ERROR, "Project::open()", 172);
                return 0;
            }
            if (!structure->NewReadStructure(in, profile, *samples, lineCounter, line, met.structureName, met.nbGroups,
                                             met.individualLevel, met.group))
                return 0;
            met.structure = true;
        }
        if (has_keyword(line, "[MANTEL]")) {
            // The Mantel section depends on the samples but not on a group structure.
            if (!met.samples || samples->count() == 0) {
                E.error(ERROR, "Project::open()", 196);
                return 0;
            }
            if (!mantel.NewOpenMantel(in, profile, lineCounter, line, met.mantelSize, met.yMatrix, met.matrixNumber,
                                      met.yLabels, met.distMatMantel, met.usedYLabels))
                return 0;
            met.mantel = true;
        }
    }

    // An item that does not apply is neither logged nor required. With GenotypicData 0, for
    // example, a missing GameticPhase is passed over, while a distance matrix header makes both
    // MatrixSize and MatrixData compulsory.
    struct Check {
        const char* item;
        bool applies;
        bool met;
    };
    const bool frequency_data = profile.DataType == FREQUENCY;
    const Check checks[] = {
        {"[Profile]", true, met.profile},
        {"NbSamples", true, met.nbSamples},
        {"DataType", true, met.dataType},
        {"GenotypicData", true, met.genotypicData},
        {"LocusSeparator", !frequency_data, met.locusSeparator},
        {"GameticPhase", profile.GenotypicData != 0, met.gameticPhase},
        {"[Data]", true, met.data},
        {"HaplList", met.haplHeader, met.haplList},
        {"MatrixSize", met.distHeader, met.matrixSize},
        {"MatrixData", met.distHeader, met.matrixData},
        {"[[Samples]]", true, met.samples},
        {"SampleData", met.samples, met.sampleData},
        {"NbGroups", met.structure, met.nbGroups},
        {"Group", met.structure, met.group},
        {"MatrixSize (Mantel)", met.mantel, met.mantelSize},
        {"MatrixNumber", met.mantel, met.matrixNumber},
        {"YMatrixLabels", met.mantel, met.yLabels},
        {"DistMatMantel", met.mantel, met.distMatMantel},
        {"UsedYMatrixLabels", met.mantel, met.usedYLabels},
    };
    // All applicable items are gone through even after one is missing, so the log lists every gap
    // at once and ERROR 203 is raised a single time.
    bool complete = true;
    for (const Check& c : checks) {
        if (!c.applies) continue;
        *_AOS_ << "\tRequired item " << c.item << (c.met ? " found" : " missing") << "\n";
        complete = complete && c.met;
    }
    // The items from here on have a default or a substitute; their absence is logged and does not
    // change the result.
    if (profile.RecessiveData && !met.recessiveAllele)
        *_AOS_ << "\tRecessiveAllele missing: the default \"null\" stays\n";
    if (!frequency_data && !met.missingData) *_AOS_ << "\tMissingData missing: the default stays\n";
    if (met.samples && !met.sampleSize) *_AOS_ << "\tSampleSize missing: the sums of the frequencies are used\n";
    if (complete) return 1;
    // What has been read stays in the project on this path too; nothing is undone here.
    E.error(ERROR, reader, 203);
    return 0;
}

}  // namespace ombrecalc
