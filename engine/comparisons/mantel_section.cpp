// The Mantel section of a project file: its keys, label lists and
// distance matrices.

#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <new>
#include <ostream>
#include <sstream>
#include <string>

#include "comparisons/mantel.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/key_value.h"
#include "foundation/machine_memory.h"
#include "foundation/tokeniser.h"
#include "run/settings.h"

namespace ombrecalc {

namespace {

// Reads the Mantel section line by line into the members that do_mantel_test later works from.
// NewOpenMantel recognises the key on each line and hands label lists to read_labels and matrices
// to read_distance_matrix, which picks the target and leaves the numbers to newReadMatrixData.
// matrix_size bounds both lists and matrices, so MatrixSize has to come before the label keys.
// matrices_read decides which matrix the next DistMatMantel fills, and must equal matrix_number at
// the end. A failure travels up as 0 through each of these methods, while a matrix that gets no
// memory is thrown.
constexpr const char* reader = "Mantel::NewOpenMantel()";
constexpr const char* matrixReader = "Mantel::newReadMatrixData()";

// The search gives a negative position when the character is absent.
bool has(const my_string& text, char c) { return text.find_first_of(c) >= 0; }

// Works on a copy, because the caller still needs the line in its own letter case for labels and
// file names.
my_string upper_case(const my_string& line) {
    my_string upper = line;
    upper.to_upper();
    return upper;
}

// A rejection: the message line and the numbered report.
int reject(int code, const std::string& message) {
    *_AOS_ << message << "\n";
    // A negative code prints the message without a numbered report. The 0 returned below lets
    // callers write return reject(...) in one step.
    if (code >= 0) E.error(ERROR, reader, code);
    return 0;
}

std::string line_text(int n) { return std::to_string(n); }

long elapsed_ms(std::clock_t start) {
    return static_cast<long>(static_cast<double>(std::clock() - start) / 1e6 * 1000.0);
}

// Matrices of the new size, all 0; MEMORY 0 and std::bad_alloc when they
// cannot be had.
void resize(TriMat& m, int size) {
    m.destroy();
    m.create(size);
    // create is judged by the dimension it leaves, so a size that was not reached counts as no
    // memory.
    if (m.dim() != size) {
        E.error(MEMORY, reader, 0);
        throw std::bad_alloc();
    }
}

// The bytes of one matrix of the size.
double matrix_bytes(int size) { return static_cast<double>(size) * (size + 1.0) / 2.0 * sizeof(double); }

// Fractions are dropped: 4004000 bytes are shown as 3.
std::string megabytes(double bytes) { return std::to_string(static_cast<long long>(bytes / 1048576.0)); }

// Whether what is left of the stream can hold a lower-triangular matrix of
// the size: row r holds r + 1 numbers, each of a character at least and a
// blank or line end after it (the last one may end the file). True when
// the stream cannot tell its length.
bool backs_matrix(std::istream& in, int size) {
    // The position is remembered so that the stream can be put back after its end has been
    // measured; the matrix is then read from the same place.
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1)) return true;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    if (end == std::istream::pos_type(-1)) return true;
    // A size of 3 means 6 numbers, each with a separator except perhaps the last, so at least 11
    // characters. The sum is done in double because size * (size + 1) passes the range of a 32-bit
    // int at 50000.
    return static_cast<double>(end - here) >= static_cast<double>(size) * (size + 1.0) - 1.0;
}

}  // namespace

// The entries are in lower case because NewOpenMantel lowers the value before comparing. A new
// kind needs an entry here, a new num_y_types and a branch in FstMatr_funct, which otherwise
// returns 0 for it.
const char* const Mantel::y_types[Mantel::num_y_types] = {"fst", "log_fst", "slatkinlinearfst", "log_slatkinlinearfst",
                                                          "nm", "custom"};

Mantel::Mantel() = default;

// Searches from the front, so the first of two equal labels is the one found; -1 means the label
// is not in the list.
int Mantel::label_position(const my_string& label) const {
    for (std::size_t k = 0; k < labels.size(); ++k)
        if (labels[k] == label) return static_cast<int>(k);
    return -1;
}

// Appends to the list without clearing it, so labels spread over several lines add up if the
// caller passes the same list.
void Mantel::take_labels(std::string_view piece, std::vector<my_string>& into) {
    std::istringstream in{std::string(piece)};
    my_string label;
    while (get_qstring(in, label)) into.push_back(label);
}

// Keys are looked for as parts of the upper-case line, and the first branch that matches takes it.
// Lines with no known key are passed over. The keys may repeat, a later value replacing the
// earlier one.
int Mantel::NewOpenMantel(std::istream& in, ProfileSettings& profile, int& lineCounter, my_string& line,
                          bool& matrixSizeMet, bool& yMatrixMet, bool& matrixNumberMet, bool& yMatrixLabelsMet,
                          bool& distMatMantelMet, bool& usedYMatrixLabelsMet) {
    // Local to this call, so a matrix_size left by an earlier read does not satisfy the label
    // keys.
    bool sizeDefined = false;
    while (!in.fail()) {
        if (!read_project_line(in, line, lineCounter, reader, "Project file")) return 0;
        const my_string upper = upper_case(line);
        const std::string N = line_text(lineCounter);
        // The section comes last: another one after it would go unread.
        if (section_out_of_order(line, lineCounter, ProjectSection::mantel)) {
            E.error(ERROR, reader, 197);
            return 0;
        }
        const bool hasEqual = has(line, '=');
        // YMATRIX is also part of YMATRIXLABELS and USEDYMATRIXLABELS. Without the second test
        // both label keys would be taken for this one.
        if (upper.contains("YMATRIX") && !upper.contains("YMATRIXLABELS")) {
            yMatrixMet = true;
            if (!hasEqual)
                return reject(197, "\tMissing '=' sign after keyword \"YMatrix\" on line " + N + ". Aborting reading project.");
            my_string value;
            getQuotedString(line, value, "YMatrix", lineCounter);
            if (value.length() == 0)
                return reject(197, "\tProject file, Line #" + N + " : Invalid value ('" + value.c_str() +
                                       "\") assigned to keyword \"YMatrix\"");
            value.to_lower();
            bool known = false;
            for (const char* type : y_types) known = known || value == type;
            if (!known)
                return reject(59, std::string("\tInvalid YMatrix type (\"") + value.c_str() + "\")defined on line " + N +
                                      ". Aborting reading project.");
            y_type = value;
            // The count starts anew here, so YMatrix belongs before the matrices. With
            // MatrixNumber = 3, a custom Y needs three DistMatMantel entries, the first being Y
            // itself; any other kind needs two, for X1 and X2.
            if (y_type == "custom") {
                matrices_read = 0;
            } else {
                matrices_read = 1;
                if (profile.run_settings != nullptr) profile.run_settings->ComputeDistanceMatrixAMOVA = 1;
            }
        } else if (upper.contains("MATRIXSIZE")) {
            matrixSizeMet = true;
            if (!hasEqual)
                return reject(197, "\tMissing '=' sign after keyword \"MatrixSize\" on line " + N + ". Aborting reading project.");
            int value = 0;
            // A size beyond the integers is no size either.
            if (!getCount(line, value, "MatrixSize", lineCounter) || value == INT_MAX)
                return reject(14, "Bad value (\"" + number_text_of(line) + "\") assigned to MatrixSize on line " + N +
                                      ". Aborting reading project.");
            if (value < 3)
                return reject(15, "\tInvalid value assigned to MatrixSize on line " + N +
                                      ". Value of MatrixSize needs to be at least 3. Aborting reading project.");
            matrix_size = value;
            // The matrices get their room when their data are read: a size
            // the file does not back is refused before anything is had.
            X1.destroy();
            // All three are emptied, so matrices read under an earlier MatrixSize do not survive a
            // new one.
            X2.destroy();
            Y.destroy();
            // One matrix is weighed, not the three together. A size of 1000 asks for 500500
            // doubles.
            if (!machine_can_hold(matrix_bytes(matrix_size))) {
                report_bad_input("MatrixSize = " + std::to_string(matrix_size) + " of the Mantel section asks for " +
                                 megabytes(matrix_bytes(matrix_size)) + " MB a matrix, more than the " +
                                 megabytes(machine_memory()) + " MB of this machine");
                E.error(MEMORY, reader, 0);
                return 0;
            }
            // Set only once the size has passed every check above.
            sizeDefined = true;
        } else if (upper.contains("MATRIXNUMBER")) {
            matrixNumberMet = true;
            if (!hasEqual) {
                checkForPresenceOfEqualSign(line, "MatrixNumber", lineCounter);
                E.error(ERROR, reader, 199);
                return 0;
            }
            int value = 0;
            if (!getCount(line, value, "MatrixNumber", lineCounter))
                return reject(198, "Bad value (\"" + number_text_of(line) + "\") assigned to MatrixNumber on line " + N +
                                       ". Aborting reading project.");
            // The number includes Y, so 2 means one explanatory matrix and 3 means two.
            if (value < 2 || value > 3)
                return reject(199, "Invalid value (" + std::to_string(value) + ") assigned to MatrixNumber on line " + N +
                                       ". Value needs to be either 2 or 3. Aborting reading project.");
            matrix_number = value;
        } else if (upper.contains("YMATRIXLABELS") && !upper.contains("USEDYMATRIXLABELS")) {
            // The test above also excludes USEDYMATRIXLABELS, which contains this key and has its
            // own branch below.
            yMatrixLabelsMet = true;
            if (!sizeDefined)
                return reject(197, "\tKeyword YMatrixLabels found on line " + N +
                                       " before MatrixSize has been defined. Abort reading matrix.");
            // A repeated key replaces the list. Without an equal sign nothing is read and the list
            // stays empty.
            labels.clear();
            if (hasEqual && !read_labels(in, line, lineCounter, false)) return 0;
        } else if (upper.contains("DISTMATMANTEL")) {
            // Counted before reading, because read_distance_matrix chooses its target from the new
            // count: after a derived Y the first entry raises it from 1 to 2 and goes to X1.
            ++matrices_read;
            distMatMantelMet = true;
            if (!read_distance_matrix(in, profile, lineCounter, line)) return 0;
        } else if (upper.contains("USEDYMATRIXLABELS")) {
            used_labels.Flush();
            usedYMatrixLabelsMet = true;
            if (!sizeDefined)
                return reject(197, "\tKeyword UsedYMatrixLabels found on line " + N +
                                       " before MatrixSize has been defined. Abort reading matrix.");
            if (hasEqual && !read_labels(in, line, lineCounter, true)) return 0;
            // This also catches a key without an equal sign, since the list has just been emptied.
            if (used_labels.count() < 2)
                return reject(30, "\tToo few labels (" + std::to_string(used_labels.count()) +
                                      ") defined in UsedYMatrixLabels section. At least 2 labels need to be defined. "
                                      "Aborting reading project.");
        }
    }
    // Matrices whose data the file does not give (the one of the explained
    // FSTs) get their room now that the labels are read.
    for (TriMat* m : {&Y, &X1, &X2})
        if (m->dim() != matrix_size) resize(*m, matrix_size);
    // Y = fst with MatrixNumber = 2 needs exactly one DistMatMantel, giving 1 + 1 = 2.
    if (matrices_read != matrix_number)
        return reject(186, "\tUnexpected number of matrices defined (" + std::to_string(matrices_read) + " instead of " +
                               std::to_string(matrix_number) + "). Aborting reading project.");
    // Copied last, so a section that was refused leaves the former own_profile in place.
    own_profile = profile;
    return 1;
}

// Serves both lists, with used choosing the target and the rules. The key line is taken first,
// then further lines up to one with a closing brace. YMatrixLabels must supply exactly matrix_size
// labels, while UsedYMatrixLabels may have fewer.
int Mantel::read_labels(std::istream& in, my_string& line, int& lineCounter, bool used) {
    const char* list = used ? "UsedYMatrixLabels" : "YMatrixLabels";
    std::size_t stored = 0;
    bool braceSeen = false;
    // The labels of one line of the list: the text after its first "{", or
    // the whole line.
    auto take = [&](bool continuation) {
        bool opening = false;
        const std::string_view piece = after_opening_brace(line, opening);
        // Once an opening brace has been seen it stays seen, since the list may run over many
        // lines.
        braceSeen = braceSeen || opening;
        std::vector<my_string> found;
        take_labels(piece, found);
        const std::string N = line_text(lineCounter);
        for (const my_string& label : found) {
            if (!used) {
                // Tested before storing, so the list never grows beyond matrix_size.
                if (stored >= static_cast<std::size_t>(matrix_size))
                    return reject(12, "\tToo many labels found on line " + N +
                                          ". Check YMatrixLabels definition. Abort reading project.");
                labels.push_back(label);
                ++stored;
                continue;
            }
            // Labels on the lines after the key line must already be in YMatrixLabels, so that
            // list has to come first. Those on the key line are stored without this test, and
            // do_mantel_test resolves them when it runs.
            if (continuation && label_position(label) < 0)
                return reject(201, std::string("\tLabel \"") + label.c_str() + "\" defined on line " + line.c_str() +
                                       " has not been defined previously in YMatrixLabels section. Aborting reading project.");
            if (used_labels.count() >= matrix_size)
                return reject(12, "\tToo many labels found on line " + N +
                                      ". Check UsedYMatrixLabels definition. Abort reading project.");
            used_labels.Add(label);
        }
        return 1;
    };
    const std::string missingOpening = std::string("\tMissing opening brace in ") + list + " definition. Aborting reading project";
    // Labels may follow the brace on the key line itself, and a list such as { "A" "B" } may also
    // end there, in which case the loop below is not entered.
    if (!take(false)) return 0;
    bool closed = has(line, '}');
    while (!closed && !in.fail()) {
        if (!read_project_line(in, line, lineCounter, reader, "Project file")) return 0;
        const my_string upper = upper_case(line);
        closed = has(line, '}');
        braceSeen = braceSeen || has(line, '{');
        // Meeting the next key inside YMatrixLabels shows that its closing brace was left out.
        // Stopping here gives that message instead of taking the key for a label.
        const bool keyword = !used && (upper.contains("DISTMATMANTEL") || upper.contains("USEDYMATRIXLABELS"));
        if (keyword && !closed) return reject(12, "\tMissing closing brace in YMatrixLabels definition. Aborting reading project.");
        if ((keyword || closed) && !braceSeen) return reject(12, missingOpening);
        // Lines between the key and the opening brace are passed over, as none of the three
        // conditions holds for them.
        if ((keyword || closed || braceSeen) && !take(true)) return 0;
    }
    if (used) {
        if (!closed) return reject(12, "\tMissing closing brace in UsedYMatrixLabels definition. Aborting reading project.");
        return 1;
    }
    // The number of labels is checked before the closing brace, so a list that is both short and
    // unclosed is reported as short.
    if (stored < static_cast<std::size_t>(matrix_size))
        return reject(12, "\tInsufficient number of labels defined in YMatrixLabels section (" + std::to_string(stored) +
                              " instead of " + std::to_string(matrix_size) + "). Aborting reading project");
    if (!closed) return reject(12, "\tMissing closing brace in YMatrixLabels definition. Aborting reading project.");
    return 1;
}

// Opens the external file if there is one, picks the matrix to fill, checks that the data can be
// long enough, and only then makes room and reads. The caller must have raised matrices_read for
// this entry.
int Mantel::read_distance_matrix(std::istream& in, const ProfileSettings& profile, int& lineCounter, my_string& line) {
    const bool external = line.contains("EXTERN");
    std::ifstream file;
    if (external) {
        my_string name;
        if (!getQuotedString(line, name, "Extern Distance Matrix ", lineCounter)) return 0;
        // Without run settings the folder is empty, and a relative name is opened just as written.
        const my_string folder = profile.run_settings != nullptr ? profile.run_settings->projectDirectory : my_string();
        const my_string path = detectFullPathInFileName(name) ? name : folder + name;
        file.open(path.c_str());
        if (!file.is_open())
            return reject(200, std::string("\tWarning: External file \"") + name.c_str() + "\" listed on line " +
                                   line_text(lineCounter) + " cannot be open. Check that it exists. Aborting reading project");
        if (!check_external_file(file, path.c_str(), reader))
            return reject(200, std::string("\tExternal file \"") + name.c_str() + "\" listed on line " +
                                   line_text(lineCounter) + " cannot be read. Aborting reading project");
        E.error(WARNING, reader, 17);
        *_AOS_ << "\tReading Distance Matrix in external file \"" << name << "\"\n";
    }
    *_AOS_ << "\t\tReading Mantel distance matrix ...\n";
    const std::clock_t start = std::clock();
    // An entry beyond the third has no target, so its data are not read here. The count still
    // stands at more than 3 and fails the comparison with matrix_number at the end, unless a later
    // YMatrix resets it.
    TriMat* target = matrices_read == 1 ? &Y : matrices_read == 2 ? &X1 : matrices_read == 3 ? &X2 : nullptr;
    if (target != nullptr) {
        std::istream& data = external ? static_cast<std::istream&>(file) : in;
        // Comes before resize, so that a large MatrixSize over a short file costs no memory.
        if (!backs_matrix(data, matrix_size)) {
            report_bad_input("MatrixSize = " + std::to_string(matrix_size) + " of the Mantel section needs " +
                             std::to_string(matrix_size) + " rows of distances, which the " +
                             (external ? "external file" : "project file") + " is too short to hold");
            return reject(13, "\t\tProblems in reading DisMatMantel section... aborting reading  project file.\n");
        }
        resize(*target, matrix_size);
        int read;
        if (external) {
            // Lines of the external file are counted apart, so messages about it give its own line
            // numbers and the project's lineCounter does not move.
            int externalLines = 0;
            read = newReadMatrixData(file, *target, true, externalLines);
        } else {
            int counter = lineCounter;
            read = newReadMatrixData(in, *target, false, counter);
            lineCounter = counter;
        }
        // The -1 leaves out a numbered report at this level.
        if (!read) return reject(-1, "\t\tProblems in reading DisMatMantel section... aborting reading  project file.\n");
    }
    *_AOS_ << "\t\tdone ! (" << elapsed_ms(start) << " ms)\n";
    return 1;
}

// Takes one line per row, with r + 1 numbers on row r, and stops at the first missing or malformed
// number. Elements already stored stay in m after a failure, so a 0 means its contents are not to
// be used.
int Mantel::newReadMatrixData(std::istream& in, TriMat& m, bool external, int& lineCounter) {
    auto fail = [](int code, const std::string& message) {
        *_AOS_ << message << "\n";
        E.error(ERROR, matrixReader, code);
        return 0;
    };
    while (in.peek() == ' ' || in.peek() == '\t') in.get();
    bool closed = false;
    my_string row;
    for (int r = 0; r < matrix_size; ++r) {
        auto too_few = [&] {
            return fail(13, "\tInvalid dimension for distance matrix: " + std::to_string(matrix_size) +
                                " rows were expected, but only " + std::to_string(r) + " were found. Aborting reading project.");
        };
        if (in.fail()) return too_few();
        if (read_file_line(in, row) == LineRead::too_long) {
            report_overlong_line(matrixReader, "Distance matrix", lineCounter + 1);
            return 0;
        }
        ++lineCounter;
        // A last row without a line end is still accepted; only a failed read that brought no text
        // means that the row is missing.
        if (in.fail() && row.length() == 0) return too_few();
        // Cut before the brace is looked for, so a closing brace inside a comment does not end the
        // matrix.
        clearLineAfterPoundSign(row);
        // The cut stands on the left so that it runs on each row; with closed first, it would be
        // skipped once a brace had been seen.
        closed = cut_at_closing_brace(row) || closed;
        // A carriage return before the line end is part of the line end.
        if (row.length() > 0 && row.c_str()[row.length() - 1] == '\r') row.remove(row.length() - 1, 1);
        const std::string N = line_text(lineCounter);
        Tokeniser tokens(row, field_tokens);
        bool rowEnded = false;
        // Only the lower triangle is read: row 0 has one number, row 2 has three.
        for (int j = 0; j <= r; ++j) {
            std::string_view token;
            if (!tokens.next(token))
                return fail(13, "\tUnable to read distance #" + std::to_string(j + 1) + " on line " + N +
                                    ". Aborting reading distance matrix.");
            double value = 0;
            if (!token_number(token, value))
                return fail(13, "\tBad value (\"" + std::string(token) + "\") for distance #" + std::to_string(j + 1) +
                                    " on line " + N + ". Aborting reading distance matrix.");
            // The loops run to matrix_size, not to the size of m, so numbers outside a smaller m
            // are read and checked but not stored.
            if (r < m.dim() && j < m.dim()) m(r, j) = value;
            if (tokens.last_was_final()) {
                // The token reached the end of the line, so the search for surplus numbers below
                // is not needed.
                rowEnded = true;
                break;
            }
        }
        std::string_view extra;
        // Surplus numbers bring a warning and are ignored. Only one is looked for, so the message
        // names r + 2 however many there are.
        if (!rowEnded && tokens.next_field(extra)) {
            *_AOS_ << "\tWarning:  Too many distances are defined on line " << N << "(" << r + 2 << " instead of " << r + 1
                   << ")\n";
            E.error(WARNING, matrixReader, 15);
        }
    }
    // An external file needs no closing brace. An inline matrix is done if one was met on any of
    // its rows.
    if (closed || external) return 1;
    // The brace may stand on a later line. Reading up to it leaves the stream where NewOpenMantel
    // can go on with the next key.
    while (!in.fail()) {
        if (!read_project_line(in, row, lineCounter, matrixReader, "Project file")) return 0;
        if (has(row, '}')) return 1;
    }
    return fail(21, "\tNo closing brace in distance matrix definition up to line " + line_text(lineCounter) +
                        ". Aborting reading project.");
}

}  // namespace ombrecalc
