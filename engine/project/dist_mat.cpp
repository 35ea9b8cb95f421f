/*
 * Reads a distance matrix, from a block of the project file or from a file of its own, into a
 * DistMat, and keeps that object's size, labels and lower triangle together. The size must be set
 * before reading, as declare_size does, because ReadDistanceMatrix takes its row count from it.
 * The reader draws lines through BlockLines, splits them into fields and gathers labels and rows
 * in local vectors. The matrix is allocated and filled after the whole block has been accepted, so
 * a rejected block leaves the earlier labels and distances in place.
 */
#include "project/dist_mat.h"

#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/key_value.h"
#include "foundation/tokeniser.h"

namespace ombrecalc {

namespace {

constexpr const char* reader = "DistMat::ReadDistanceMatrix()";

// A string_view need not end in a null character, so the token goes through a std::string before
// c_str() is taken.
my_string text_of(std::string_view token) { return my_string(std::string(token).c_str()); }

// Returns false in every case, so that a caller can report and leave in one statement.
bool fail(int code, ErrorType level = ERROR) {
    E.error(level, reader, code);
    return false;
}

// Lines of one matrix block, counted on the caller's counter.
class BlockLines {
public:
    BlockLines(std::istream& in, bool external, int& counter) : _in(in), _external(external), _counter(counter) {}

    enum Result { line, end, too_long };
    // The next line cut at its comment; end when the input has no more.
    Result next(my_string& text) {
        if (!_in.good()) return end;
        if (!read_project_line(_in, text, _counter, reader, _external ? "Distance matrix file" : "Project file"))
            return too_long;
        // Both conditions are needed: a last line that still brought text is handed out even if
        // the stream has failed by then. The decrement takes back the count for a read that gave
        // no line, so messages name the last real one.
        if (_in.fail() && text.is_null()) {  // nothing left to read
            --_counter;
            return end;
        }
        return line;
    }
    int counter() const { return _counter; }

private:
    std::istream& _in;
    bool _external;
    // A reference to the caller's counter, which therefore stands at the last line read when the
    // reader returns, on failure too.
    int& _counter;
};

}  // namespace

void DistMat::initializeMatrixAndArrays(const int& n) {
    size = n;
    labels.clear();
    matrix.create(n);
    // A dimension other than n is taken as failed allocation. size goes back to 0 before the
    // throw, so that it does not promise rows the matrix lacks.
    if (matrix.dim() != n) {
        size = 0;
        throw std::bad_alloc();
    }
    labels.assign(static_cast<std::size_t>(n < 0 ? 0 : n), my_string());
}

// Leaves the object without storage; ReadDistanceMatrix creates it for this size once the rows are
// parsed.
void DistMat::declare_size(const int& n) {
    size = n;
    labels.clear();
    matrix.destroy();
}

// profile and labelPosition keep their values here.
void DistMat::reset() {
    size = 0;
    name = "";
    labels.clear();
    matrix.initialize();
    matrix.set_constant_mode(0);
}

DistMat& DistMat::operator=(const DistMat& other) {
    // Without this test, self-assignment would have reset() clear the source before it is copied.
    if (this == &other) return *this;
    reset();
    profile = other.profile;
    name = other.name;
    labelPosition = other.labelPosition;
    size = other.size;
    labels = other.labels;
    matrix.create(other.matrix.dim());
    for (int i = 0; i < matrix.dim(); ++i)
        for (int j = 0; j <= i; ++j) matrix(i, j) = other.matrix(i, j);
    return *this;
}

bool DistMat::ReadDistanceMatrix(std::istream& in, bool external, int& lineCounter) {
    // A copy, since initializeMatrixAndArrays writes size while n is still needed as the loop
    // bound.
    const int n = size;
    BlockLines lines(in, external, lineCounter);
    my_string line;
    std::vector<my_string> read_labels;
    std::vector<std::vector<double>> rows;
    std::string_view token;

    if (labelPosition == 0) {
        BlockLines::Result got = lines.next(line);
        if (got == BlockLines::too_long) return false;
        if (line.contains('}')) {
            *_AOS_ << "\tUnexpected closing brace found on line " << lines.counter()
                   << ". Aborting reading distance matrix." << std::endl;
            return fail(12);
        }
        // Reading stops at n labels; tokens.done() below then tells whether the line holds more.
        // Too few labels end the read, surplus ones bring a warning and are ignored.
        Tokeniser tokens(line, field_tokens);
        while (static_cast<int>(read_labels.size()) < n && tokens.next(token)) read_labels.push_back(text_of(token));
        if (static_cast<int>(read_labels.size()) < n) {
            *_AOS_ << "\tMissing labels on line " << lines.counter() << ". Only " << read_labels.size()
                   << " labels were found while " << n << " were expected. Last correctly read label was \""
                   << (read_labels.empty() ? my_string() : read_labels.back())
                   << "\". Aborting reading Distance Matrix" << std::endl;
            return fail(12);
        }
        if (!tokens.done()) {
            *_AOS_ << "\tWarning: More labels than anticipated (" << size << ") are declared on line "
                   << lines.counter() << std::endl;
            E.error(WARNING, reader, 15);
        }
    }

    // The forms a matrix may take: every row of one of them. A row that
    // fits none, or another than the rows before it, would shift distances
    // onto other pairs.
    enum Form { lower = 1, without_diagonal = 2, full = 4 };
    // One bit per form still possible. The form without a diagonal has an empty first row, which
    // can be told from a missing one only when a label stands on the line.
    int forms = lower | full | (labelPosition == 1 ? without_diagonal : 0);
    // What the forms still open hold in row r.
    auto expected = [&](int which, int r) {
        std::vector<std::pair<const char*, int>> open;
        if (which & lower) open.emplace_back("a lower triangle with its diagonal", r);
        if (which & without_diagonal) open.emplace_back("one without its diagonal", r - 1);
        if (which & full) open.emplace_back("a full matrix", n);
        // With n = 4 and labels on the rows, row 1 gives "a lower triangle with its diagonal holds
        // 1, one without its diagonal 0 and a full matrix 4"; in later rows a single form is left
        // and is named as that of the rows before.
        if (r > 1 && open.size() == 1)
            return std::string("the form of the rows before it, ") + open[0].first + ", holds " +
                   std::to_string(open[0].second);
        std::string text;
        for (std::size_t i = 0; i < open.size(); ++i)
            text += std::string(i == 0 ? "" : i + 1 == open.size() ? " and " : ", ") + open[i].first +
                    (i == 0 ? " holds " : " ") + std::to_string(open[i].second);
        return text;
    };

    bool brace = false;
    std::vector<double> row;
    for (int r = 1; r <= n; ++r) {
        BlockLines::Result got = lines.next(line);
        if (got == BlockLines::too_long) return false;
        if (got == BlockLines::end) {
            *_AOS_ << "\tInvalid dimension for distance matrix: " << n << " rows were expected, but only " << r - 1
                   << " were found. Aborting reading project." << std::endl;
            return fail(13);
        }
        // Cut before the fields are split, so that the brace is not read as a distance and those
        // before it still count.
        if (cut_at_closing_brace(line)) brace = true;
        Tokeniser tokens(line, field_tokens);
        if (labelPosition == 1) {
            if (!tokens.next(token)) {
                *_AOS_ << "\tUnable to read label #" << r << " on line " << lines.counter()
                       << ". Aborting reading Distance Matrix" << std::endl;
                return fail(12);
            }
            read_labels.push_back(text_of(token));
        }
        row.clear();
        while (tokens.next(token)) {
            const int k = static_cast<int>(row.size()) + 1;
            double value = 0.0;
            if (!token_number(token, value)) {
                *_AOS_ << "\tBad value (\"" << text_of(token) << "\") for distance #" << k << " on line "
                       << lines.counter() << ". Aborting reading distance matrix." << std::endl;
                return fail(13);
            }
            if (value < 0.0) {
                *_AOS_ << "\tBad value (\"" << text_of(token) << "\") for distance #" << k << " on line "
                       << lines.counter() << ": a distance is not negative. Aborting reading distance matrix."
                       << std::endl;
                return fail(13);
            }
            row.push_back(value);
        }
        if (row.empty() && labelPosition == 0) {
            *_AOS_ << "\tUnable to read distance #1 on line " << lines.counter()
                   << ". Aborting reading distance matrix." << std::endl;
            return fail(13);
        }
        const int length = static_cast<int>(row.size());
        // For n = 3, a first row of 1 value leaves lower, of 0 without_diagonal, of 3 full; each
        // later row must then have the length of that form. Only n = 1 leaves two forms open,
        // lower and full, which are then the same matrix.
        int fits = 0;
        if ((forms & lower) && length == r) fits |= lower;
        if ((forms & without_diagonal) && length == r - 1) fits |= without_diagonal;
        if ((forms & full) && length == n) fits |= full;
        if (fits == 0) {
            *_AOS_ << "\tRow " << r << " on line " << lines.counter() << " holds " << length << " distance"
                   << (length == 1 ? "" : "s") << ", where " << expected(forms, r)
                   << ". Aborting reading distance matrix." << std::endl;
            return fail(13);
        }
        forms = fits;
        // Row r of the lower triangle: the first r distances, the diagonal 0
        // where the form leaves it out.
        row.resize(static_cast<std::size_t>(r), 0.0);
        // For a full matrix the values right of the diagonal have been checked as numbers but are
        // dropped by the resize; the lower triangle is what is kept.
        rows.push_back(row);
    }

    // A line holding distances beyond the last row belongs to no row: the
    // size or the rows are wrong.
    auto beyond_last_row = [&] {
        Tokeniser tokens(line, field_tokens);
        if (tokens.done()) return false;
        *_AOS_ << "\tLine " << lines.counter() << " holds a row beyond the " << n
               << " rows of MatrixSize. Aborting reading distance matrix." << std::endl;
        return true;
    };
    // An external file needs no closing brace: its end closes the matrix, and the lines left may
    // hold no fields.
    if (!brace && external) {
        for (;;) {
            BlockLines::Result got = lines.next(line);
            if (got == BlockLines::too_long) return false;
            if (got == BlockLines::end) break;
            if (beyond_last_row()) return fail(13);
        }
    }
    if (!brace && !external) {
        for (;;) {
            BlockLines::Result got = lines.next(line);
            if (got == BlockLines::too_long) return false;
            // Tested before beyond_last_row(), which would report the section header as a surplus
            // row instead of the missing brace.
            if (got == BlockLines::end || has_keyword(line, "[SAMPLES]") || has_keyword(line, "[STRUCTURE]") ||
                has_keyword(line, "[MANTEL]")) {
                *_AOS_ << "\tNo closing brace in Matrix Data \"" << name
                       << "\"definition. Aborting reading project." << std::endl;
                return fail(21);
            }
            // Distances standing before the brace on its own line are still a surplus row, so the
            // check comes before the loop is left.
            const bool closes = cut_at_closing_brace(line);
            if (beyond_last_row()) return fail(13);
            if (closes) break;
        }
    }

    // Also catches a bad_alloc from the label vector, turning it into a reported failure.
    try {
        initializeMatrixAndArrays(n);
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, reader, 0);
        return false;
    }
    // When labelPosition is neither 0 nor 1 no labels were read, and the entries stay as default
    // strings.
    for (std::size_t k = 0; k < read_labels.size() && k < labels.size(); ++k) labels[k] = read_labels[k];
    for (int r = 0; r < n; ++r)
        for (int k = 0; k <= r; ++k) matrix(r, k) = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
    return true;
}

}  // namespace ombrecalc
