// The readers of a sample's SampleData block: haplotype lines of gametic
// data, two-line individuals of genotypic data.

#include <climits>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/key_value.h"
#include "foundation/number_text.h"
#include "foundation/owned_append.h"
#include "foundation/tokeniser.h"
#include "project/haplo_db.h"
#include "samples/population.h"

namespace ombrecalc {

namespace {

constexpr const char* gametic_where = "Population::New_read_gametic_data()";
constexpr const char* genotypic_where = "Population::New_read_genotypic_data()";

// The lines of one block: each read whole, cut at its comment and at a
// closing brace, and refused when it holds a section keyword.
class BlockLines {
public:
    BlockLines(std::istream& in, int external, int& counter, my_string& line, const char* where)
        : _in(in), _external(external != 0), _counter(counter), _line(line), _where(where) {}

    enum Result { read, failed };
    // The next line; brace_on_line tells whether it held the closing brace.
    Result next() {
        if (!read_project_line(_in, _line, _counter, _where, _external ? "External sample file" : "Project file"))
            return failed;
        brace_on_line = cut_at_closing_brace(_line);
        if (brace_on_line) brace_seen = true;
        return read;
    }
    // Reports a section keyword inside the block.
    bool holds_keyword() const {
        if (!has_keyword(_line, "SAMPLENAME") && !has_keyword(_line, "[STRUCTURE]") && !has_keyword(_line, "[MANTEL]"))
            return false;
        E.error(ERROR, _where, 194);
        return true;
    }
    // The block goes on while the input has lines and no brace was met.
    bool more() const { return !brace_seen && _in.good(); }
    // An inline block must end with its brace.
    bool ended_properly() const {
        if (brace_seen || _external) return true;
        E.error(ERROR, _where, 194);
        return false;
    }

    bool brace_on_line = false;
    bool brace_seen = false;

private:
    std::istream& _in;
    bool _external;
    int& _counter;
    my_string& _line;
    const char* _where;
};

// A frequency token as a count. An absolute frequency counts gene copies
// (haplotypic data) or individuals (genotypic data): a whole number from 0
// to the largest int, since a fraction would be cut to a smaller count in
// some analyses and kept in others. A relative frequency
// is a real from 0 on, which becomes a count of the declared size. False
// after a line naming the sample, the line and the token.
bool read_frequency(std::string_view token, const Population& sample, double declared, bool external, int lineNumber,
                    double& value, double& relative_sum) {
    // The sample and the line, only when there is something to report.
    auto refuse = [&](auto&&... what) {
        std::ostringstream text;
        text << "sample '" << sample.name << "', line " << lineNumber << (external ? " of its external file" : "")
             << ": ";
        (text << ... << what);
        report_bad_input(text.str());
        return false;
    };
    if (sample.profile.Frequency != 1) {
        long long count = 0;
        double real = 0.0;
        switch (read_whole(token, 0, INT_MAX, count)) {
            case NumberText::read: value = static_cast<double>(count); return true;
            case NumberText::out_of_range:
                return refuse("the absolute frequency ", token, " is not a count from 0 to ", INT_MAX);
            case NumberText::not_a_number: break;
        }
        if (read_real(token, real) == NumberText::read)
            return refuse("the absolute frequency ", token,
                          " is not a whole count (relative frequencies need Frequency=REL in the profile)");
        return refuse("the absolute frequency '", token, "' is not a number");
    }
    if (read_real(token, value) != NumberText::read || value < 0.0)
        return refuse("the relative frequency '", token, "' is not a number from 0 on");
    relative_sum += value;
    value = std::floor(value * declared + 0.5);
    if (value < 2147483648.0) return true;
    return refuse("the relative frequency ", token, " of SampleSize ", declared, " gives more than ", INT_MAX,
                  " copies");
}

// The allelic content of a line's remaining tokens. Each non-empty token is
// preceded by the locus separator; an empty token adds one when a token came
// before it (gametic data) or always (genotypic data). Its number of loci is
// the number of non-empty tokens, or its length without a separator.
struct Content {
    // The line's own token when that alone is the content, else the text
    // formed in `formed`.
    std::string_view text() const { return borrowed ? token : std::string_view(formed); }
    std::string formed;
    std::string_view token;
    bool borrowed = false;
    int loci = 0;
};

// A gametic content of one token without a separator (a sequence line) is
// that token, read in the line itself: the line must outlive the content.
Content form_content(Tokeniser& tokens, char separator, bool genotypic) {
    Content c;
    // Each token and its separator come from at least as many characters of
    // the line, and the first token's separator from the one before it.
    const std::size_t room = tokens.rest().size() + 1;
    std::string_view first;
    const bool lone_candidate = separator == '\0' && !genotypic;
    if (lone_candidate) {
        // Empty tokens add nothing without a separator.
        if (!tokens.next_field(first)) return c;
        if (tokens.done()) {
            c.token = first;
            c.borrowed = true;
            c.loci = static_cast<int>(first.size());
            return c;
        }
    }
    c.formed.resize(room);
    char* w = c.formed.data();
    if (lone_candidate) {
        std::memcpy(w, first.data(), first.size());
        w += first.size();
    }
    int nonempty = 0;
    for (std::string_view token; tokens.next(token);) {
        if (token.empty()) {
            if (separator != '\0' && (genotypic || nonempty > 0)) *w++ = separator;
            continue;
        }
        if (separator != '\0') *w++ = separator;
        std::memcpy(w, token.data(), token.size());
        w += token.size();
        ++nonempty;
    }
    c.formed.resize(static_cast<std::size_t>(w - c.formed.data()));
    c.loci = separator != '\0' ? nonempty : static_cast<int>(c.formed.size());
    return c;
}

// A gene copy of genotypic data obeys the characters of its data type as a
// haplotype's content does (it becomes one when phases are resolved).
bool content_allowed(const Content& copy, const ProfileSettings& profile) {
    if (profile.DataType != DNA && profile.DataType != RFLP && profile.DataType != MICROSAT) return true;
    HaploDef scratch;
    if (scratch.read_data(copy.text(), profile)) return true;
    E.error(ERROR, genotypic_where, 150);
    return false;
}

// What a block adds up as it is read: the frequencies (counts, after the
// conversion of relative ones), the relative frequencies as given, and the
// number of loci its first content fixes.
struct BlockTally {
    BlockTally(double declared_size, const char* where) : declared(declared_size), where(where) {}

    // Adds a line's count; false, naming the sample and the line, when the
    // sample's gene copies (copies_per_count per counted unit) pass what an
    // int counts, which every analysis counts them in.
    bool add(double frequency, const Population& sample, bool external, int lineNumber, double copies_per_count) {
        sum += frequency;
        const double copies = copies_per_count * sum;
        if (copies <= static_cast<double>(INT_MAX)) return true;
        std::ostringstream text;
        text << "sample '" << sample.name << "', line " << lineNumber << (external ? " of its external file" : "")
             << ": the counts up to this line add up to " << std::fixed << std::setprecision(0) << copies
             << " gene copies" << (copies_per_count == 2.0 ? " (two an individual)" : "") << ", more than the "
             << INT_MAX << " a sample can hold";
        report_bad_input(text.str());
        E.error(ERROR, where, copies_per_count == 2.0 ? 149 : 144);
        return false;
    }

    bool loci_agree(int loci) {
        if (block_loci < 0) block_loci = loci;
        if (loci == block_loci) return true;
        E.error(ERROR, where, 69);
        return false;
    }
    // The block's gene copies (copies_per_count per counted unit) become the
    // sample size; a sum other than the declared size is reported.
    void finish(Population& sample, double copies_per_count, int size_warning) const {
        if (sample.profile.Frequency != 1) {
            if (sum != declared) E.error(WARNING, where, size_warning);
        } else if (std::fabs(1.0 - relative_sum) > 0.001) {
            E.error(WARNING, where, 174);
        }
        sample.sampleSize = copies_per_count * sum;
        sample.inverseSampleSize = sample.sampleSize == 0.0 ? 1.0 : 1.0 / sample.sampleSize;
    }

    const double declared;
    double sum = 0.0;
    double relative_sum = 0.0;
    int block_loci = -1;
    const char* where;
};

}  // namespace

int Population::New_read_gametic_data(std::istream& in, Haplo_DB& haplotypeList, int fromExternalFile,
                                      int& lineNumber, my_string& line) {
    BlockLines lines(in, fromExternalFile, lineNumber, line, gametic_where);
    BlockTally tally(sampleSize, gametic_where);
    const char s = profile.LocusSeparator;
    numHaplotypes = 0;

    while (lines.more()) {
        if (lines.next() == BlockLines::failed || lines.holds_keyword()) return 0;
        Tokeniser tokens(line, data_tokens);
        std::string_view token;
        if (!tokens.next_field(token)) continue;

        HaploDef* def = haplotypeList.find_id(token);
        bool created = false;
        if (def == nullptr) {
            def = new HaploDef();
            def->id = std::string(token).c_str();
            if (!haplotypeList.add(def)) {
                delete def;
                E.error(ERROR, gametic_where, 63);
                return 0;
            }
            created = true;
        }
        double frequency = 0.0;
        if (!tokens.next_field(token) || !read_frequency(token, *this, tally.declared, fromExternalFile != 0,
                                                         lineNumber, frequency, tally.relative_sum)) {
            E.error(ERROR, gametic_where, 144);
            return 0;
        }
        if (profile.DataType != FREQUENCY) {
            bool more = !tokens.done();
            if (!more && created) {
                E.error(ERROR, gametic_where, 63);
                return 0;
            }
            if (def->content.is_null()) {
                Content c = form_content(tokens, s, false);
                if (!tally.loci_agree(c.loci)) return 0;
                if (!def->read_data(c.text(), profile)) {
                    E.error(ERROR, gametic_where, 63);
                    return 0;
                }
            } else if (more) {
                E.error(WARNING, gametic_where, 146);
                Content c = form_content(tokens, s, false);
                if (!tally.loci_agree(c.loci)) return 0;
                HaploDef scratch;
                if (!scratch.read_data(c.text(), profile)) {
                    E.error(ERROR, gametic_where, 33);
                    return 0;
                }
                if (!(scratch.content == def->content)) {
                    E.error(ERROR, gametic_where, 31);
                    return 0;
                }
            }
        }
        if (frequency != 0.0) {
            int count = static_cast<int>(frequency);
            append_or_end(haplotypes, new PHaploDef{def, count}, gametic_where);
            def->totalCount += count;
            ++numHaplotypes;
        }
        if (!tally.add(frequency, *this, fromExternalFile != 0, lineNumber, 1.0)) return 0;
    }
    if (!lines.ended_properly()) return 0;
    tally.finish(*this, 1.0, 141);
    return 1;
}

int Population::New_read_genotypic_data(std::istream& in, int fromExternalFile, int& lineNumber, my_string& line) {
    BlockLines lines(in, fromExternalFile, lineNumber, line, genotypic_where);
    BlockTally tally(sampleSize, genotypic_where);
    const char s = profile.LocusSeparator;
    numHaplotypes = 0;

    while (lines.more()) {
        if (lines.next() == BlockLines::failed || lines.holds_keyword()) return 0;
        Tokeniser first(line, data_tokens);
        std::string_view token;
        if (!first.next_field(token)) continue;
        my_string id(std::string(token).c_str());
        double frequency = 0.0;
        if (!first.next_field(token) ||
            !read_frequency(token, *this, tally.declared, fromExternalFile != 0, lineNumber, frequency,
                            tally.relative_sum) ||
            first.last_was_final()) {
            E.error(ERROR, genotypic_where, 149);
            return 0;
        }
        if (first.done()) {
            E.error(ERROR, genotypic_where, 150);
            return 0;
        }
        Content copy1 = form_content(first, s, true);
        if (!tally.loci_agree(copy1.loci) || !content_allowed(copy1, profile)) return 0;
        ++numHaplotypes;
        // An individual without its second gene copy would be dropped, or
        // its first copy taken for a whole individual.
        const int firstLine = lineNumber;
        auto lacks_second_line = [&](const std::string& why) {
            std::ostringstream text;
            text << "sample '" << name << "', line " << firstLine << (fromExternalFile ? " of its external file" : "")
                 << ": the individual '" << id << "' has no second line (its second gene copy): " << why;
            report_bad_input(text.str());
            E.error(ERROR, genotypic_where, 150);
            return 0;
        };
        if (lines.brace_on_line) return lacks_second_line("the block closes on its line");
        if (lines.next() == BlockLines::failed) return 0;
        Tokeniser second(line, data_tokens);
        if (second.done()) {
            if (lines.brace_on_line) return lacks_second_line("line " + std::to_string(lineNumber) + " closes the block");
            if (!in.good()) return lacks_second_line(fromExternalFile ? "the file ends" : "the project file ends");
            return lacks_second_line("line " + std::to_string(lineNumber) + " is empty");
        }
        if (!tally.add(frequency, *this, fromExternalFile != 0, firstLine, 2.0)) return 0;
        if (lines.holds_keyword()) return 0;
        Content copy2 = form_content(second, s, true);
        if (!tally.loci_agree(copy2.loci) || !content_allowed(copy2, profile)) return 0;
        ++numHaplotypes;
        TPhenotype* phenotype = new TPhenotype();
        phenotype->name = id;
        phenotype->abs_freq = frequency;
        // Genotypic contents are always formed: the second line is read
        // over the first.
        phenotype->data_lines[0] = copy1.formed.c_str();
        phenotype->data_lines[1] = copy2.formed.c_str();
        phenotypes.add(phenotype);
    }
    if (!lines.ended_properly()) return 0;
    tally.finish(*this, 2.0, 148);
    return 1;
}

}  // namespace ombrecalc
