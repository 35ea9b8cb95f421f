/*
 * Reads the six keyword lines that begin a map and judges whether the grid they announce can be
 * built. Reading collects the values in any order, converts cell centres to corners once the cell
 * size is known, and then compares the grid with the one held before, so that all maps of a world
 * line up. The sizes go into the header object, but the nodata value goes into a global that the
 * next header overwrites.
 */
#include "world/grid_header.h"

#include <cmath>
#include <string>
#include <vector>

#include "world/log_file.h"
#include "world/my_string.h"
#include "world/number_reader.h"
#include "world/tokeniser.h"

namespace tarnwick {

// Each header read replaces it, so a reader that needs the value of its own map later must copy
// it, as ImportExportUtils::readMap does.
int NoDataValue = -9999;

namespace {

// The six header lines, each known by its keyword: the number of columns
// and rows, the lower-left corner (or the centre of the lower-left cell),
// the cell size and the nodata value.
enum Slot { Cols, Rows, X, Y, Size, NoData, Slots };

// Two names may share a slot: xllcorner and xllcenter both fill X, so a header giving both is
// refused as a repeat.
struct Keyword {
    const char* name;
    Slot slot;
    bool centre;
};

constexpr Keyword Keywords[] = {{"ncols", Cols, false},      {"nrows", Rows, false},     {"xllcorner", X, false},
                                {"xllcenter", X, true},      {"yllcorner", Y, false},    {"yllcenter", Y, true},
                                {"cellsize", Size, false},   {"nodata_value", NoData, false}};

const char* const KnownKeywords = "ncols, nrows, xllcorner or xllcenter, yllcorner or yllcenter, cellsize and "
                                  "nodata_value";

// Changes only the ASCII letters A to Z and so does not depend on the locale.
std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

bool TGridHeader::readGridHeader(std::istream& in, bool first, UnreadField* unread) {
    if (in.fail()) return false;
    // Kept because the reading below writes straight into the members, and the comparison needs
    // the grid of the earlier map.
    const int oldCols = ncols, oldRows = nrows;
    const double oldX = xllcorner, oldY = yllcorner, oldSize = cellsize;

    // Each line: a keyword (in any letter case), then its value after blanks
    // or tabs; the rest of the line is not read. The six come in any order,
    // each once.
    UnreadField why;
    // Only the first reason is kept; later lines are still read but cannot replace it.
    const auto refuse = [&](int line, const std::string& reason) {
        if (why.reason.empty()) why = {line, reason};
    };
    // 0 means not given yet, which works because lines are counted from 1.
    int lineOfSlot[Slots] = {};
    bool centre[Slots] = {};
    // Held apart from the members until all lines are read, since cellsize may come after a centre
    // that needs it.
    double x = xllcorner, y = yllcorner;
    // Six lines for six slots, with repeats and unknown keywords refused: a header that passes has
    // therefore given every slot, and no separate check for a missing one is needed.
    for (int line = 1; line <= Slots; ++line) {
        const std::vector<std::string> fields = fieldsOf(readPiece(in, Separators::Line, my_string::max_length));
        if (fields.empty()) {
            refuse(line, "it holds no header keyword (a map begins with the six lines " + std::string(KnownKeywords) +
                             ", each with its value)");
            continue;
        }
        const std::string word = lowerCase(fields[0]);
        const Keyword* keyword = nullptr;
        for (const Keyword& k : Keywords)
            if (word == k.name) keyword = &k;
        if (keyword == nullptr) {
            refuse(line, "its keyword '" + fields[0] + "' is none of " + KnownKeywords);
            continue;
        }
        if (lineOfSlot[keyword->slot] != 0) {
            refuse(line, "its keyword '" + fields[0] + "' gives what line " +
                             std::to_string(lineOfSlot[keyword->slot]) + " gave already");
            continue;
        }
        lineOfSlot[keyword->slot] = line;
        centre[keyword->slot] = keyword->centre;
        const std::string text = fields.size() > 1 ? fields[1] : std::string();
        std::string reason;
        switch (keyword->slot) {
            case Cols: reason = readField(text, ncols, keyword->name); break;
            case Rows: reason = readField(text, nrows, keyword->name); break;
            case X: reason = readField(text, x, keyword->name); break;
            case Y: reason = readField(text, y, keyword->name); break;
            case Size: reason = readField(text, cellsize, keyword->name); break;
            default: reason = readField(text, NoDataValue, keyword->name); break;
        }
        if (!reason.empty()) refuse(line, reason);
    }
    // A refused header leaves the corners, xmax and ymax as they were, but ncols, nrows, cellsize
    // and NoDataValue may already hold new values.
    if (!why.reason.empty()) {
        logFile << "      ERROR: line " << why.line << " of a map header: " << why.reason << std::endl;
        if (unread) *unread = why;
        return false;
    }
    // A centre is half a cell inside the corner.
    xllcorner = centre[X] ? x - cellsize / 2 : x;
    // With cellsize 50, a yllcenter of 125 becomes the corner 100.
    yllcorner = centre[Y] ? y - cellsize / 2 : y;

    // Done after the conversion, so a map that gives centres can match one that gives corners.
    if (!first) {
        const char* difference = nullptr;
        if (ncols != oldCols)
            difference = "the number of columns";
        else if (nrows != oldRows)
            difference = "the number of rows";
        else if (xllcorner != oldX)
            difference = "the lower left x coordinate";
        else if (yllcorner != oldY)
            difference = "the lower left y coordinate";
        else if (cellsize != oldSize)
            difference = "the cell size";
        // Leaves `unread` untouched, which lets the caller tell a differing grid from a line that
        // did not read. xmax and ymax keep their old values.
        if (difference) {
            logFile << "      ERROR: " << difference << " is not equal among all input maps}\n";
            return false;
        }
    }
    xmax = ncols * cellsize + xllcorner;
    ymax = nrows * cellsize + yllcorner;
    return true;
}

std::string TGridHeader::refusal(long long fileBytes) const {
    if (ncols < 1 || nrows < 1)
        return "has a grid of " + std::to_string(ncols) + " columns and " + std::to_string(nrows) +
               " rows: a world needs at least one cell";
    // Written as !(cellsize > 0) so that a NaN is refused too.
    if (!(cellsize > 0) || !std::isfinite(cellsize) || !std::isfinite(xllcorner) || !std::isfinite(yllcorner))
        return "has a cell size that is not above 0 or corners that are no numbers";
    // Widened before multiplying: 100000 x 100000 cells would overflow an int.
    const long long values = static_cast<long long>(ncols) * nrows;
    // The last value needs no separator, hence the + 1: a file of 9 bytes can hold 5 one-character
    // values, and 6 are refused. A negative fileBytes skips this check.
    if (fileBytes >= 0 && values > fileBytes / 2 + 1)
        return "announces " + std::to_string(ncols) + " x " + std::to_string(nrows) + " values, more than its " +
               std::to_string(fileBytes) + " bytes can hold";
    return "";
}

}  // namespace tarnwick
