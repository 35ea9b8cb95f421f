/*
 * Turns a selection of statistic families into a tab-separated header line and a matching values
 * line. checkForStat sets the flags from the definitions file, analyses elsewhere fill the value
 * members, and outputHeader and outputStats then walk the same column table to append names and
 * values. Because the vectors' sizes decide how many columns a family gets, both must run after
 * the values of the level are stored. When both levels are wanted, the group level goes first and
 * leaves its lines open for the population level. writeToFile finally puts the collected lines on
 * disk.
 */
#include "run/sum_stat.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>

#include "foundation/file_helpers.h"

namespace ombrecalc {

TSumStat SumStat;

namespace {

// The pointer to member lets one loop over the table set, clear or test each flag. A keyword added
// to the table is thereby covered by parsing, by the reset in readDefSSFile and by the report of
// keywords without a column.
struct Keyword {
    const char* word;
    bool TSumStat::*flag;
};

// In test order; a line can hold several, and "ALLSD_K" also holds "SD_K".
const Keyword keywords[] = {
    {"POP_LEVEL", &TSumStat::doPopLevel},         {"GROUP_LEVEL", &TSumStat::doGroupLevel},
    {"ALL_K", &TSumStat::doAllK},                 {"ALLSD_K", &TSumStat::doAllSdK},
    {"MEAN_K", &TSumStat::doMeanK},               {"SD_K", &TSumStat::doSdK},
    {"TOT_K", &TSumStat::doTotK},                 {"ALL_H", &TSumStat::doAllH},
    {"ALLSD_H", &TSumStat::doAllSdH},             {"MEAN_H", &TSumStat::doMeanH},
    {"SD_H", &TSumStat::doSdH},                   {"TOT_H", &TSumStat::doTotH},
    {"ALL_S", &TSumStat::doAllS},                 {"ALLSD_S", &TSumStat::doAllSdS},
    {"PRIVATE_S", &TSumStat::doPrivateS},         {"MEAN_S", &TSumStat::doMeanS},
    {"SD_S", &TSumStat::doSdS},                   {"TOT_S", &TSumStat::doTotS},
    {"ALL_TAJIMAD", &TSumStat::doAllTajimaD},     {"ALLSD_TAJIMAD", &TSumStat::doAllSdTajimaD},
    {"MEAN_TAJIMAD", &TSumStat::doMeanTajimaD},   {"SD_TAJIMAD", &TSumStat::doSdTajimaD},
    {"TOT_TAJIMAD", &TSumStat::doTotTajimaD},     {"ALL_FUFS", &TSumStat::doAllFuFs},
    {"ALLSD_FUFS", &TSumStat::doAllSdFuFs},       {"MEAN_FUFS", &TSumStat::doMeanFuFs},
    {"SD_FUFS", &TSumStat::doSdFuFs},             {"TOT_FUFS", &TSumStat::doTotFuFs},
    {"ALL_PI", &TSumStat::doAllPi},               {"MEAN_PI", &TSumStat::doMeanPi},
    {"SD_PI", &TSumStat::doSdPi},                 {"TOT_PI", &TSumStat::doTotPi},
    {"ALL_GW", &TSumStat::doAllGW},               {"ALLSD_GW", &TSumStat::doAllSdGW},
    {"MEAN_GW", &TSumStat::doMeanGW},             {"SD_GW", &TSumStat::doSdGW},
    {"TOT_GW", &TSumStat::doTotGW},               {"ALL_NGW", &TSumStat::doAllNGW},
    {"ALLSD_NGW", &TSumStat::doAllSdNGW},         {"MEAN_NGW", &TSumStat::doMeanNGW},
    {"SD_NGW", &TSumStat::doSdNGW},               {"ALL_RANGE", &TSumStat::doAllRange},
    {"ALLSD_RANGE", &TSumStat::doAllSdRange},     {"MEAN_RANGE", &TSumStat::doMeanRange},
    {"SD_RANGE", &TSumStat::doSdRange},           {"TOT_RANGE", &TSumStat::doTotRange},
    {"GLOBAL_FSTAT", &TSumStat::doGlobalFstat},   {"GLOBALSD_FSTAT", &TSumStat::doGlobalSdFstat},
    {"PAIRWISE_FST", &TSumStat::doPairwiseFst},   {"PAIRWISE_PI", &TSumStat::doPairwisePi},
    {"PAIRWISE_DMUSQR", &TSumStat::doPairwiseDmuSqr},
};

// The flags that readDefSSFile clears: those of the keywords and the five
// fixation-index flags.
bool TSumStat::*const fixationFlags[] = {&TSumStat::doFIS, &TSumStat::doFST, &TSumStat::doFCT, &TSumStat::doFSC,
                                         &TSumStat::doFIT};

// Decides how a family's columns are named and counted: a scalar has one, a per-sample family one
// for each stored value, a pairwise family one for each pair of samples.
enum class Kind { perSample, scalar, pairwise };
// Which data types a column family belongs to.
enum class Types { all, dnaRflp, dnaOnly, microsat };

// Only one of `values` and `value` is set, the other being null, so `kind` must be checked before
// either is dereferenced. The three helpers below build entries that keep to this.
struct Column {
    bool TSumStat::*flag;
    const char* name;
    Kind kind;
    TSumStat::Values TSumStat::*values;  // per-sample and pairwise
    double TSumStat::*value;            // scalar
    Types types;
    // The data types whose analyses fill the values: narrower than `types`
    // where a column is written for a type that never gets a value.
    Types valuesFor;
};

// Leaving valuesFor at Types::all means "the same as types", not "every type". "Pi_" passes both:
// it is written for DNA and RFLP data but gets values for DNA alone.
constexpr Column perSample(bool TSumStat::*flag, const char* name, TSumStat::Values TSumStat::*values,
                           Types types = Types::all, Types valuesFor = Types::all) {
    return {flag, name, Kind::perSample, values, nullptr, types, valuesFor == Types::all ? types : valuesFor};
}
// A scalar column is present whenever its flag and data type allow, even if no analysis stored a
// value; it then shows whatever the member holds.
constexpr Column scalar(bool TSumStat::*flag, const char* name, double TSumStat::*value, Types types = Types::all) {
    return {flag, name, Kind::scalar, nullptr, value, types, types};
}
// Pairwise families are not restricted by data type; without stored values they simply yield no
// columns.
constexpr Column pairwise(bool TSumStat::*flag, const char* name, TSumStat::Values TSumStat::*values) {
    return {flag, name, Kind::pairwise, values, nullptr, Types::all, Types::all};
}

// The column sequence: both lines walk it in this order.
const Column columns[] = {
    perSample(&TSumStat::doAllK, "K_", &TSumStat::allK),
    perSample(&TSumStat::doAllSdK, "Ksd_", &TSumStat::allSdK),
    scalar(&TSumStat::doMeanK, "mean_K", &TSumStat::meanK),
    scalar(&TSumStat::doSdK, "sd_K", &TSumStat::sdK),
    scalar(&TSumStat::doTotK, "tot_K", &TSumStat::totK),
    perSample(&TSumStat::doAllH, "H_", &TSumStat::allH),
    perSample(&TSumStat::doAllSdH, "Hsd_", &TSumStat::allSdH),
    scalar(&TSumStat::doMeanH, "mean_H", &TSumStat::meanH),
    scalar(&TSumStat::doSdH, "sd_H", &TSumStat::sdH),
    scalar(&TSumStat::doTotH, "tot_H", &TSumStat::totH),
    perSample(&TSumStat::doAllS, "S_", &TSumStat::allS, Types::dnaRflp),
    perSample(&TSumStat::doAllSdS, "Ssd_", &TSumStat::allSdS, Types::dnaRflp),
    perSample(&TSumStat::doPrivateS, "prS_", &TSumStat::privateS, Types::dnaOnly),
    scalar(&TSumStat::doMeanS, "mean_S", &TSumStat::meanS, Types::dnaRflp),
    scalar(&TSumStat::doSdS, "sd_S", &TSumStat::sdS, Types::dnaRflp),
    scalar(&TSumStat::doTotS, "tot_S", &TSumStat::totS, Types::dnaRflp),
    perSample(&TSumStat::doAllTajimaD, "D_", &TSumStat::allTajimaD, Types::dnaRflp),
    perSample(&TSumStat::doAllSdTajimaD, "Dsd_", &TSumStat::allSdTajimaD, Types::dnaRflp),
    scalar(&TSumStat::doMeanTajimaD, "mean_D", &TSumStat::meanTajimaD, Types::dnaRflp),
    scalar(&TSumStat::doSdTajimaD, "sd_D", &TSumStat::sdTajimaD, Types::dnaRflp),
    perSample(&TSumStat::doAllFuFs, "FS_", &TSumStat::allFuFs, Types::dnaRflp),
    perSample(&TSumStat::doAllSdFuFs, "FSsd_", &TSumStat::allSdFuFs, Types::dnaRflp),
    scalar(&TSumStat::doMeanFuFs, "mean_FS", &TSumStat::meanFuFs, Types::dnaRflp),
    scalar(&TSumStat::doSdFuFs, "sd_FS", &TSumStat::sdFuFs, Types::dnaRflp),
    perSample(&TSumStat::doAllPi, "Pi_", &TSumStat::allPi, Types::dnaRflp, Types::dnaOnly),
    scalar(&TSumStat::doMeanPi, "mean_Pi", &TSumStat::meanPi, Types::dnaRflp),
    scalar(&TSumStat::doSdPi, "sd_Pi", &TSumStat::sdPi, Types::dnaRflp),
    perSample(&TSumStat::doAllGW, "GW_", &TSumStat::allGW, Types::microsat),
    perSample(&TSumStat::doAllSdGW, "GWsd_", &TSumStat::allSdGW, Types::microsat),
    scalar(&TSumStat::doMeanGW, "mean_GW", &TSumStat::meanGW, Types::microsat),
    scalar(&TSumStat::doSdGW, "sd_GW", &TSumStat::sdGW, Types::microsat),
    scalar(&TSumStat::doTotGW, "tot_GW", &TSumStat::totGW, Types::microsat),
    perSample(&TSumStat::doAllNGW, "NGW_", &TSumStat::allNGW, Types::microsat),
    perSample(&TSumStat::doAllSdNGW, "NGWsd_", &TSumStat::allSdNGW, Types::microsat),
    scalar(&TSumStat::doMeanNGW, "mean_NGW", &TSumStat::meanNGW, Types::microsat),
    scalar(&TSumStat::doSdNGW, "sd_NGW", &TSumStat::sdNGW, Types::microsat),
    perSample(&TSumStat::doAllRange, "R_", &TSumStat::allRange, Types::microsat),
    perSample(&TSumStat::doAllSdRange, "Rsd_", &TSumStat::allSdRange, Types::microsat),
    scalar(&TSumStat::doMeanRange, "mean_R", &TSumStat::meanRange, Types::microsat),
    scalar(&TSumStat::doSdRange, "sd_R", &TSumStat::sdRange, Types::microsat),
    scalar(&TSumStat::doTotRange, "tot_R", &TSumStat::totRange, Types::microsat),
    scalar(&TSumStat::doFIS, "FIS", &TSumStat::fis),
    scalar(&TSumStat::doFST, "FST", &TSumStat::fst),
    scalar(&TSumStat::doFCT, "FCT", &TSumStat::fct),
    scalar(&TSumStat::doFSC, "FSC", &TSumStat::fsc),
    scalar(&TSumStat::doFIT, "FIT", &TSumStat::fit),
    pairwise(&TSumStat::doPairwiseFst, "FST_", &TSumStat::pairwiseFst),
    pairwise(&TSumStat::doPairwisePi, "PI_", &TSumStat::pairwisePi),
    pairwise(&TSumStat::doPairwiseDmuSqr, "DMUSQ_", &TSumStat::pairwiseDmuSqr),
};

// Return after the switch is reached only by a value outside the enumeration.
bool belongs(Types types, TDataType type) {
    switch (types) {
        case Types::all: return true;
        case Types::dnaRflp: return type == DNA || type == RFLP;
        case Types::dnaOnly: return type == DNA;
        case Types::microsat: return type == MICROSAT;
    }
    return false;
}

// The single test that outputHeader, outputStats and levelColumns share. Testing differently in
// one of them would shift the names against the values.
bool emitted(const TSumStat& s, const Column& column, TDataType type) {
    return s.*(column.flag) && belongs(column.types, type);
}

// The wording ends up in parentheses behind a keyword in the list that keywordsWithoutColumn
// builds.
const char* types_text(Types types) {
    switch (types) {
        case Types::all: return "every data type";
        case Types::dnaRflp: return "DNA and RFLP data only";
        case Types::dnaOnly: return "DNA data only";
        case Types::microsat: return "MICROSAT data only";
    }
    return "";
}

// The columns of one family at the current level.
long columns_of(const TSumStat& s, const Column& column) {
    switch (column.kind) {
        case Kind::scalar: return 1;
        case Kind::perSample: return (s.*(column.values)).count();
        case Kind::pairwise: {
            // Going through the dimension counts complete triangles only. Seven values give
            // dimension 4 and thus 6 columns, while outputStats would write all 7, so producers
            // must store a full triangle. An empty vector gives dimension 1 and 0 columns.
            const long n = pairwiseDimension((s.*(column.values)).count());
            return n * (n - 1) / 2;
        }
    }
    return 0;
}

// Null means that the keyword is recognised but has no entry in `columns`, as with TOT_PI,
// TOT_FUFS, TOT_TAJIMAD and GLOBALSD_FSTAT.
const Column* column_of(bool TSumStat::*flag) {
    for (const Column& column : columns)
        if (column.flag == flag) return &column;
    return nullptr;
}

// The level keywords choose where statistics are computed, not which, so they are kept out of the
// selection tests and the report.
bool is_level(const Keyword& k) { return k.flag == &TSumStat::doPopLevel || k.flag == &TSumStat::doGroupLevel; }

// Why a selected keyword has no column here; empty when it has one.
std::string missing_column(const TSumStat& s, const Keyword& k, TDataType type) {
    // GLOBAL_FSTAT has no column under its own flag. Its columns belong to the five fixation
    // flags, so one of them being set is enough to count as output.
    if (k.flag == &TSumStat::doGlobalFstat) {
        for (bool TSumStat::*flag : fixationFlags)
            if (s.*flag) return "";
        return "no AMOVA computed fixation indices: TaskNumber bit 512, HaplAMOVA=1 or LocByLocAMOVA=1 and a "
               "[[Structure]] are needed";
    }
    const Column* column = column_of(k.flag);
    // The tests run from the most general reason to the most specific. For ALL_PI with RFLP data
    // the first type test passes and the second answers "DNA data only", which says more than the
    // missing values would. Scalars never reach the last reason, since columns_of gives them 1.
    if (column == nullptr) return "accepted, but writes no column";
    if (!belongs(column->types, type)) return types_text(column->types);
    if (!belongs(column->valuesFor, type)) return types_text(column->valuesFor);
    if (columns_of(s, *column) == 0) return "no value computed: its analysis did not run";
    return "";
}

}  // namespace

// Inverts values = n(n - 1) / 2. Six values give sqrt(49) = 7 and (1 + 7) / 2 = 4, a 4 by 4
// matrix; no values give 1. The cast drops any fraction, so an incomplete triangle is rounded
// down.
int pairwiseDimension(long values) {
    return static_cast<int>((1.0 + std::sqrt(8.0 * static_cast<double>(values) + 1.0)) / 2.0);
}

TSumStat::TSumStat() = default;

// The reset comes before the file is opened, so a missing file leaves an empty selection and not
// the one from the previous project.
void TSumStat::readDefSSFile(const my_string& fileName) {
    defFileName = fileName;
    headerLine.clear();
    statsLine.clear();
    doPopLevel = doGroupLevel = atGroupLevel = false;
    for (const Keyword& k : keywords) this->*(k.flag) = false;
    // These flags are not in the keyword table, so the loop above does not reach them; left on,
    // they would give a new project fixation-index columns it didn't select.
    for (bool TSumStat::*flag : fixationFlags) this->*flag = false;

    std::ifstream in(fileName.c_str());
    if (!in) return;
    my_string line;
    while (in.good()) {
        line.read_line(in);
        // Keywords add up over the lines, in whatever order they come. An empty line contains no
        // keyword and changes nothing.
        checkForStat(line);
    }
}

// Broader than selectsStatistic: a file naming just TOT_PI counts here, although that keyword has
// no column.
bool TSumStat::selectsKeyword() const {
    for (const Keyword& k : keywords)
        if (!is_level(k) && this->*(k.flag)) return true;
    return false;
}

// Depends on the vectors' current sizes, so before the analyses have run the per-sample and
// pairwise families may count as 0 or with the sizes of an earlier level.
long TSumStat::levelColumns(TDataType type) const {
    long count = 0;
    for (const Column& column : columns)
        if (emitted(*this, column, type)) count += columns_of(*this, column);
    return count;
}

// Reports on the level whose values are currently stored, so it belongs after the analyses of that
// level.
std::string TSumStat::keywordsWithoutColumn(TDataType type) const {
    std::string list;
    for (const Keyword& k : keywords) {
        if (is_level(k) || !(this->*(k.flag))) continue;
        // "ALLSD_K" in the file also switches on SD_K, because checkForStat searches for
        // substrings. Reporting SD_K would then name a keyword the user may never have written, so
        // it is held back while the longer one is on.
        bool held = false;
        for (const Keyword& longer : keywords)
            held = held || (longer.flag != k.flag && this->*(longer.flag) &&
                            std::string_view(longer.word).find(k.word) != std::string_view::npos);
        if (held) continue;
        const std::string why = missing_column(*this, k, type);
        if (why.empty()) continue;
        if (!list.empty()) list += ", ";
        list += std::string(k.word) + " (" + why + ")";
    }
    return list;
}

bool TSumStat::selectsStatistic() const {
    // Tested apart because the fixation flags behind GLOBAL_FSTAT are still off until an AMOVA
    // design sets them; the loop alone would miss the selection.
    if (doGlobalFstat) return true;
    for (const Column& column : columns)
        if (this->*(column.flag)) return true;
    return false;
}

// Looks for words without parsing the line, so anything beside a keyword is ignored: "all_k 0"
// selects ALL_K just as "ALL_K" does.
void TSumStat::checkForStat(const my_string& line) {
    std::string text(line.c_str(), static_cast<std::size_t>(line.length()));
    // Without a number sign find returns npos, and substr then keeps the whole line.
    text = text.substr(0, text.find('#'));
    // Converts only a to z by hand, so the result does not depend on the locale. The keywords are
    // upper case, which makes the search ignore case.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // No early exit, since a line may name several keywords and a long one also sets the shorter
    // ones within it.
    for (const Keyword& k : keywords)
        if (text.find(k.word) != std::string::npos) this->*(k.flag) = true;
}

// With both levels selected, the group level leaves its line open and the population columns
// continue on it, giving one row in all. The group level must therefore be output first. Header
// and values both end through here, so they break at the same places.
void TSumStat::endLevelLine(std::string& line) const {
    if (!(atGroupLevel && doPopLevel)) line += '\n';
}

// Needs the values of the level already stored, as their counts set the number of names. The text
// is appended, so the first level's names stay in headerLine when the second follows.
void TSumStat::outputHeader(TDataType type) {
    const std::string prefix = atGroupLevel ? "gr_" : "";
    std::string level;
    for (const Column& column : columns) {
        if (!emitted(*this, column, type)) continue;
        switch (column.kind) {
            case Kind::scalar: level += prefix + column.name + '\t'; break;
            case Kind::perSample:
                // Names count from 1 and the vector from 0: "K_1" labels allK[0].
                for (long i = 1; i <= (this->*(column.values)).count(); ++i)
                    level += prefix + column.name + std::to_string(i) + '\t';
                break;
            case Kind::pairwise: {
                // Three values give dimension 3 and the names FST_2_1, FST_3_1 and FST_3_2, the
                // row by row order in which the values are stored. No values give dimension 1, and
                // the loop doesn't start.
                int n = pairwiseDimension((this->*(column.values)).count());
                for (int r = 2; r <= n; ++r)
                    for (int c = 1; c < r; ++c)
                        level += prefix + column.name + std::to_string(r) + '_' + std::to_string(c) + '\t';
                break;
            }
        }
    }
    headerLine += level;
    endLevelLine(headerLine);
}

// Derives meanNGW and sdNGW from the per-sample values in allNGW, replacing what was stored in
// them. With no sample both stay as they are; with one, only the mean is set.
void TSumStat::recomputeModifiedGarzaWilliamson() {
    long n = allNGW.count();
    double sum = 0, squares = 0;
    for (long i = 0; i < n; ++i) {
        sum += allNGW[i];
        squares += allNGW[i] * allNGW[i];
    }
    if (n >= 1) meanNGW = sum / static_cast<double>(n);
    if (n >= 2) {
        double nd = static_cast<double>(n);
        // Sample variance with divisor n - 1, from the sum and the sum of squares. For 1, 2 and 3
        // the mean is 2 and the squares add up to 14, so 3/2 * (14/3 - 4) = 1.
        double variance = nd / (nd - 1.0) * (squares / nd - meanNGW * meanNGW);
        // For equal values rounding can push the difference slightly below zero, where the square
        // root would be NaN.
        sdNGW = variance > 0 ? std::sqrt(variance) : 0.0;
    }
}

void TSumStat::outputStats(TDataType type) {
    // Must precede the loop, which reads meanNGW and sdNGW. Other data types have no NGW columns
    // and skip it.
    if (type == MICROSAT) recomputeModifiedGarzaWilliamson();
    // The stream's default format keeps six significant digits, so 0.123456789 is written as
    // 0.123457.
    std::ostringstream level;
    for (const Column& column : columns) {
        if (!emitted(*this, column, type)) continue;
        if (column.kind == Kind::scalar) {
            level << this->*(column.value) << '\t';
            continue;
        }
        const Values& values = this->*(column.values);
        // Writes the stored order unchanged; the names in outputHeader are laid out to fit it.
        for (long i = 0; i < values.count(); ++i) level << values[i] << '\t';
    }
    statsLine += level.str();
    endLevelLine(statsLine);
}

// Leaves headerLine and statsLine untouched, so a second call writes the same text again.
bool TSumStat::writeToFile(int mode) {
    std::string text;
    if (mode == 1 || mode == 2) text += headerLine;
    if (mode == 1 || mode == 0) text += statsLine;
    // The whole text is built beforehand, so replacing the file takes a single call whose result
    // is passed on.
    if (!appendToFile) return rewrite_file(outputFileName.c_str(), text);
    std::ofstream out(outputFileName.c_str(), std::ios::app);
    if (!out) return false;
    out << text;
    // Closing flushes the buffer, so a write error that only shows up then, such as a full disk,
    // is still caught by the test below.
    out.close();
    return !out.fail();
}

}  // namespace ombrecalc
