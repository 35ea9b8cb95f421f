#ifndef KESTRUNE_TOKENIZER_H
#define KESTRUNE_TOKENIZER_H

#include <string>
#include <string_view>
#include <vector>

#include "sampling/my_string.h"

// kestrune's one tokeniser: every line of its text files splits into fields
// here, by the named rule of its kind of file.
namespace kestrune {

// Characters that separate the fields of a line.
enum class TSeparators {
    blanksAndTabs,
    white,  // blanks, tabs and carriage returns
};

constexpr bool isSeparator(char c, TSeparators set) {
    return c == ' ' || c == '\t' || (c == '\r' && set == TSeparators::white);
}

// What stands between two fields of a line.
enum class TGaps {
    // Any run of separators; runs before the first field and after the last
    // give no field.
    runs,
    // Exactly one separator: two in a row leave an empty field between them,
    // and a separator at the line's end an empty last field.
    single,
    // Exactly one separator, and the fields of the line end at the first
    // empty one (the line's end, or two separators in a row).
    singleUntilEmpty,
};

// How the lines of one kind of file split into fields.
struct TFieldRule {
    TSeparators ends;  // the characters that end a field
    TGaps gaps;
    // With runs: the separators that a run may hold. A character that ends a
    // field but may not stand in a run stops the fields of the line.
    TSeparators runOf;
};

// The rules of kestrune's files (defined apart: the older build reads the
// fields of most of them in its own way).
namespace fieldRules {
// The statistics files of the summary-statistics program, the rows of a
// calibration table, the names line of the sampling's observed data, the
// rules of a model file.
extern const TFieldRule runsOfWhite;
// Template input files and the built-in simulator's definitions: carriage
// returns belong to the fields.
extern const TFieldRule runsOfBlanksAndTabs;
// The values line of the sampling's observed data, the blocks file, the
// parameter lines of a model file from the name on.
extern const TFieldRule singleSeparator;
// The tables of the estimation (observed data, true parameters,
// simulations), linear-combination files, the header of a calibration table.
extern const TFieldRule singleSeparatorUntilEmpty;
// The complex-parameter lines of a model file after the flag: the name and
// "=" end at any blank, tab or carriage return, but only blanks and tabs may
// stand between them.
extern const TFieldRule complexParameterWords;
}  // namespace fieldRules

// Walks the fields of one line by a rule. The fields are views into the
// line, which must outlive them.
class TTokenizer {
public:
    TTokenizer(std::string_view line, TFieldRule rule)
        : first(line.data()), last(line.data() + line.size()), rule(rule) {}

    // The next field; false when the line holds no more by the rule.
    bool next(std::string_view& field);
    // For a caller that has parsed a value in place from the start of rest()
    // (a number, say) and stopped at `end`: takes the next field when it ends
    // exactly there, and is false, taking nothing, otherwise. Rules with one
    // separator between fields only.
    bool takeFieldEndingAt(const char* end);
    // The next field, or an empty one when there is none.
    std::string_view nextOrEmpty() {
        std::string_view field;
        return next(field) ? field : std::string_view();
    }

    // The field last returned was ended by a separator, not by the line's end.
    bool endedBySeparator() const { return separated; }
    // What is left of the line. With runs it starts with the character that
    // ended the field last returned; otherwise after its separator.
    std::string_view rest() const { return std::string_view(first, static_cast<size_t>(last - first)); }
    // After the fields stopped, something other than separators follows.
    bool textFollows() const;

private:
    const char* first;  // what is left of the line
    const char* last;
    TFieldRule rule;
    bool separated = false;
    bool done = false;
};

inline bool TTokenizer::next(std::string_view& field) {
    // Only with single separators does the line's end leave one more
    // (empty) field to return; the other rules find none there by
    // themselves.
    if (rule.gaps == TGaps::single && done) return false;
    if (rule.gaps == TGaps::runs)
        while (first < last && isSeparator(*first, rule.runOf)) ++first;
    const char* end = first;
    while (end < last && !isSeparator(*end, rule.ends)) ++end;
    if (end == first && rule.gaps != TGaps::single) return false;
    field = std::string_view(first, static_cast<size_t>(end - first));
    separated = end < last;
    first = rule.gaps != TGaps::runs && separated ? end + 1 : end;
    if (rule.gaps == TGaps::single && !separated) done = true;
    return true;
}

inline bool TTokenizer::takeFieldEndingAt(const char* end) {
    if (rule.gaps == TGaps::single && done) return false;
    if (end == first || (end < last && !isSeparator(*end, rule.ends))) return false;
    separated = end < last;
    first = separated ? end + 1 : end;
    if (rule.gaps == TGaps::single && !separated) done = true;
    return true;
}

// Every field of the line by the rule.
std::vector<std::string> splitFields(std::string_view line, TFieldRule rule);

// A field as kestrune's string.
my_string toMyString(std::string_view text);

// The text without the separators at its start.
std::string_view withoutLeading(std::string_view text, TSeparators set);
// The text without the separators at both ends.
std::string_view trimmed(std::string_view text, TSeparators set);

}  // namespace kestrune

#endif
