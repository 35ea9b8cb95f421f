#include "project/dist_mat.h"

#include <new>
#include <ostream>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/key_value.h"
#include "foundation/tokeniser.h"

namespace ombrecalc {

namespace {

constexpr const char* reader = "DistMat::ReadDistanceMatrix()";

my_string text_of(std::string_view token) { return my_string(std::string(token).c_str()); }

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
    int& _counter;
};

}  // namespace

void DistMat::initializeMatrixAndArrays(const int& n) {
    size = n;
    labels.clear();
    matrix.create(n);
    if (matrix.dim() != n) {
        size = 0;
        throw std::bad_alloc();
    }
    labels.assign(static_cast<std::size_t>(n < 0 ? 0 : n), my_string());
}

void DistMat::declare_size(const int& n) {
    size = n;
    labels.clear();
    matrix.destroy();
}

void DistMat::reset() {
    size = 0;
    name = "";
    labels.clear();
    matrix.initialize();
    matrix.set_constant_mode(0);
}

DistMat& DistMat::operator=(const DistMat& other) {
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

    bool brace = false;
    for (int r = 1; r <= n; ++r) {
        BlockLines::Result got = lines.next(line);
        if (got == BlockLines::too_long) return false;
        if (got == BlockLines::end) {
            *_AOS_ << "\tInvalid dimension for distance matrix: " << n << " rows were expected, but only " << r - 1
                   << " were found. Aborting reading project." << std::endl;
            return fail(13);
        }
        if (cut_at_closing_brace(line)) brace = true;
        Tokeniser tokens(line, field_tokens);
        bool row_has_token = false;
        if (labelPosition == 1) {
            if (!tokens.next(token)) {
                *_AOS_ << "\tUnable to read label #" << r << " on line " << lines.counter()
                       << ". Aborting reading Distance Matrix" << std::endl;
                return fail(12);
            }
            read_labels.push_back(text_of(token));
            row_has_token = true;
        }
        std::vector<double> row(static_cast<std::size_t>(r), 0.0);
        for (int k = 1; k <= r; ++k) {
            if (!tokens.next(token)) {
                // A row may leave out its diagonal, never a distance to
                // another item.
                if (k == r && row_has_token) break;
                *_AOS_ << "\tUnable to read distance #" << k << " on line " << lines.counter()
                       << ". Aborting reading distance matrix." << std::endl;
                return fail(13);
            }
            row_has_token = true;
            double value = 0.0;
            if (!token_number(token, value)) {
                *_AOS_ << "\tBad value (\"" << text_of(token) << "\") for distance #" << k << " on line "
                       << lines.counter() << ". Aborting reading distance matrix." << std::endl;
                return fail(13);
            }
            row[static_cast<std::size_t>(k - 1)] = value;
        }
        if (!tokens.done()) {
            *_AOS_ << "\tWarning:  Too many distances are defined on line " << lines.counter() << "(" << r + 1
                   << " instead of " << r << ")" << std::endl;
            E.error(WARNING, reader, 15);
        }
        rows.push_back(std::move(row));
    }

    if (!brace && !external) {
        for (;;) {
            BlockLines::Result got = lines.next(line);
            if (got == BlockLines::too_long) return false;
            if (got == BlockLines::line && line.contains('}')) break;
            if (got == BlockLines::end || has_keyword(line, "[SAMPLES]") || has_keyword(line, "[STRUCTURE]") ||
                has_keyword(line, "[MANTEL]")) {
                *_AOS_ << "\tNo closing brace in Matrix Data \"" << name
                       << "\"definition. Aborting reading project." << std::endl;
                return fail(21);
            }
        }
    }

    try {
        initializeMatrixAndArrays(n);
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, reader, 0);
        return false;
    }
    for (std::size_t k = 0; k < read_labels.size() && k < labels.size(); ++k) labels[k] = read_labels[k];
    for (int r = 0; r < n; ++r)
        for (int k = 0; k <= r; ++k) matrix(r, k) = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
    return true;
}

}  // namespace ombrecalc
