/*
 * Turns a text file of population sources into the array Pop_vector. The stream is first cut into
 * fields that remember their line; the leading count is then compared with the number of fields
 * held, and after that each source is parsed, logged and checked in file order. A last pass
 * compares bottlenecks with TauValue, which needs all sources to be known. Sources are found by
 * position alone: source k begins at field 1 + 10k, so line breaks matter only for ending comments
 * and for messages. A failed step stores its reason in refusal and gives 0, except a failed
 * allocation, which ends the program.
 */
#include "world/population_source.h"

#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "world/log_file.h"
#include "world/number_reader.h"
#include "world/tokeniser.h"

namespace tarnwick {

namespace {

// The fields of a source file, each with the line it stands on.
struct Field {
    std::string text;
    int line;
};

// A field that begins with '#' starts a comment that runs to the end of its
// line ("1 # one source").
std::vector<Field> sourceFields(std::istream& in) {
    std::vector<Field> fields;
    // Names are kept to the length of a text.
    FieldReader reader(in, 1, my_string::max_length - 3);
    int commentLine = 0;
    for (std::string text; reader.next(text);) {
        // The rest of a comment still arrives from the reader as ordinary fields, so they are
        // dropped until the reader reports another line. A '#' inside a field, as in "a#b", starts
        // no comment.
        if (reader.line() == commentLine) continue;
        if (text[0] == '#') {
            commentLine = reader.line();
            continue;
        }
        fields.push_back({text, reader.line()});
    }
    return fields;
}

// The ten fields of a source from `at` on; the reason, "" when they read.
std::string readSource(const std::vector<Field>& fields, std::size_t at, PopulationSource& s) {
    s.name = fields[at].text.c_str();
    // The three arrays run in step: entry f belongs to the field at + 1 + f. At each f exactly one
    // of integers[f] and reals[f] is set, and it selects the type the field is read as; latitude,
    // f = 1, has a null integer and goes through reals. A new field needs an entry in all three,
    // and the loop's 9 and the tens used by readPopVector must follow.
    const char* names[] = {"initial size", "latitude", "longitude", "size before the expansion",
                           "bottleneck duration", "size before the bottleneck", "migration before the expansion",
                           "layer", "expansion time"};
    int* integers[] = {&s.initialSize, nullptr, nullptr, &s.sizeBeforeExpansion, &s.bottleneckDuration,
                       &s.sizeBeforeBottleneck, nullptr, &s.layer, &s.expansionTime};
    float* reals[] = {nullptr, &s.latitude, &s.longitude, nullptr, nullptr, nullptr, &s.migrationBeforeExpansion,
                      nullptr, nullptr};
    for (int f = 0; f < 9; ++f) {
        const std::string& text = fields[at + 1 + f].text;
        const std::string why = integers[f] ? readField(text, *integers[f], names[f]) : readField(text, *reals[f], names[f]);
        // The fields before the failing one are already stored in s, so a refused source is left
        // half filled.
        if (!why.empty()) return why;
    }
    return "";
}

// Runs before failsCheck, so the log shows the values of a refused source ahead of its error.
void logSource(const PopulationSource& s, int numSources) {
    logFile << "ID: " << s.name << ", Initial density: " << s.initialSize << ", Lat: " << s.latitude
            << ", Long: " << s.longitude << ", Initial size: " << s.initialSize << ", Long: " << s.longitude;
    // A negative size is printed here as no resize and then refused by failsCheck; 0 is the
    // accepted way to say none.
    if (s.sizeBeforeExpansion < 1)
        logFile << ", No resize before the expansion: " << s.sizeBeforeExpansion;
    else
        logFile << ", Source size before the expansion: " << s.sizeBeforeExpansion;
    if (s.sizeBeforeBottleneck < 1)
        logFile << ", No bottleneck: " << s.sizeBeforeBottleneck;
    else
        logFile << ", Duration of the bottleneck: " << s.bottleneckDuration
                << ", Source size before the bottleneck: " << s.sizeBeforeBottleneck;
    if (numSources < 2) {
        logFile << ", Only one source, no migration before the expansion.";
    } else {
        logFile << ", Migration from this source before the expansion:" << s.migrationBeforeExpansion;
        if (NumLayers > 1) logFile << ", Expansion time: " << s.expansionTime << ", Layer: " << s.layer;
    }
    logFile << std::endl;
}

// The message of the first check the source fails, with the name between
// its two parts; false when it passes them all.
bool failsCheck(const PopulationSource& s, int endTime) {
    const char* before = "****ERROR: Population ";
    // Stays null as long as no check has failed, and so serves as the result too.
    const char* after = nullptr;
    // The chain stops at the first failure, so a source with several faults gets one message. With
    // endTime 10 the expansion times 0 to 9 are in range; a source in layer 0 must then still have
    // time 0, while other layers may use them all.
    if (s.initialSize < 1)
        after = " has an initial size of 0 individuals or less!";
    else if (s.sizeBeforeExpansion < 0)
        after = " has a first resize of less than 0 individuals!";
    else if (s.sizeBeforeBottleneck < 0)
        after = " has a second resize of less than 0 individuals!";
    else if (s.layer < 0 || s.layer >= NumLayers)
        after = " has a wrong deme number!";
    // A world simulated for no generation takes its sources of time 0.
    else if (s.expansionTime < 0 || (s.expansionTime >= endTime && s.expansionTime > 0))
        after = " has an expansion time outside the range of the number of generations simulated!";
    else if (s.expansionTime > 0 && s.layer == 0) {
        before = "****ERROR: Expansion time of population in layer 0 (";
        after = ") must be equal to 0!";
    }
    if (after == nullptr) return false;
    logFile << before << s.name << after << std::endl;
    return true;
}

}  // namespace

int PopulationVector::readPopVector(const my_string& fileName, TSettings& settings) {
    // Cleared first, so that after a success no reason of an earlier call is left.
    refusal.clear();
    const std::string name = fileName.c_str();
    std::ifstream in(name, std::ios::binary);
    // This exit comes before the reset below, so the sources of an earlier call stay in place when
    // the file cannot be opened.
    if (!in || regularFileSize(name) < 0) {
        logFile << "ERROR{PopulationVector::readPopVector}: cannot open the population source file '" << fileName << "'"
                << std::endl;
        refusal = "The population source file '" + name + "' cannot be opened";
        return 0;
    }
    const std::vector<Field> fields = sourceFields(in);
    int count = 0;
    const std::string unread = fields.empty() ? std::string("its number of sources is missing")
                                              : readField(fields[0].text, count, "number of sources");
    logFile << "The number of population source is " << count << std::endl;
    Pop_vector.reset();
    numSources = 0;
    // A count that reads but is below 1 gets the plain sentence; an absent or unreadable one gets
    // the cause added to it.
    if (!unread.empty() || count < 1) {
        refusal = "The population source file '" + name + "' does not begin with a number of sources of 1 or more";
        if (!unread.empty()) refusal += ": " + unread;
        return 0;
    }
    // The file must hold what it announces before anything is made for it.
    const std::size_t held = (fields.size() - 1) / 10;
    if (static_cast<std::size_t>(count) > held) {
        refusal = "The population source file '" + name + "' announces " + std::to_string(count) +
                  " sources and holds the ten fields of " + std::to_string(held);
        logFile << "ERROR{PopulationVector::readPopVector}: " << refusal << std::endl;
        return 0;
    }
    // A source past the count would never be placed.
    if (fields.size() > 1 + 10 * static_cast<std::size_t>(count)) {
        const Field& extra = fields[1 + 10 * static_cast<std::size_t>(count)];
        refusal = "Line " + std::to_string(extra.line) + " of the population source file '" + name + "' holds '" +
                  extra.text + "' beyond the ten fields of the " + std::to_string(count) +
                  " sources that the file announces";
        logFile << "ERROR{PopulationVector::readPopVector}: " << refusal << std::endl;
        return 0;
    }
    Pop_vector.reset(new (std::nothrow) PopulationSource[count]);
    if (!Pop_vector) {
        logFile << "\nUnable to allocate memory for Pop_vector ..." << std::endl;
        std::exit(1);
    }
    numSources = count;

    const int endTime = settings.getintParameter("EndTime", true);
    int firstLayerSources = 0;
    for (int k = 0; k < numSources; ++k) {
        PopulationSource& s = Pop_vector[k];
        const std::size_t at = 1 + 10 * static_cast<std::size_t>(k);
        const std::string unread = readSource(fields, at, s);
        if (!unread.empty()) {
            refusal = "Line " + std::to_string(fields[at].line) + " of the population source file '" + name +
                      "' (source " + fields[at].text + "): " + unread;
            logFile << "ERROR{PopulationVector::readPopVector}: " << refusal << std::endl;
            // The array exists but is only partly read, so it is made to count as empty.
            numSources = 0;
            return 0;
        }
        s.line = fields[at].line;
        // The total is passed, not k + 1, since the wording about migration depends on how many
        // sources the file has.
        logSource(s, numSources);
        if (failsCheck(s, endTime)) {
            refusal = "The source " + fields[at].text + " on line " + std::to_string(fields[at].line) +
                      " of the population source file '" + name + "' does not suit the run (see the log " +
                      LogFileName + ")";
            return 0;
        }
        if (s.layer == 0) ++firstLayerSources;
    }
    // This has to wait for the loop above, as the number of sources in layer 0 is known only at
    // its end. Once there are two, the bottlenecks of all layers are tested.
    if (firstLayerSources > 1)
        for (int k = 0; k < numSources; ++k) {
            const PopulationSource& s = Pop_vector[k];
            // TauValue is asked for only when a source has a bottleneck. Equal values pass: a
            // duration of 10 suits a TauValue of 10.
            if (s.sizeBeforeBottleneck > 0 && settings.getintParameter("TauValue", true) < s.bottleneckDuration) {
                logFile << "****ERROR: Duration of the bottleneck is too long compared to the tau value for source "
                        << s.name << std::endl;
                refusal = "The bottleneck of the source " + std::string(s.name.c_str()) + " of '" + name +
                          "' lasts longer than TauValue";
                return 0;
            }
        }
    logFile << "Input file has been sucessfully read!" << std::endl;
    return numSources;
}

}  // namespace tarnwick
