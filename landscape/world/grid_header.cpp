#include "world/grid_header.h"

#include <cmath>

#include "world/log_file.h"
#include "world/my_string.h"
#include "world/number_reader.h"
#include "world/tokeniser.h"

namespace tarnwick {

int NoDataValue = -9999;

namespace {

// Header line `line`: a keyword (not compared), its value, and whatever
// follows on the line. The value is the next word of the line and must read
// whole; the first that does not is kept in `unread`.
template <class Number>
bool readHeaderLine(std::istream& in, int line, const char* field, Number& value, UnreadField& unread) {
    my_string keyword;
    in >> keyword;
    const std::string text = readPiece(in, Separators::Word, my_string::max_length);
    skipLine(in);
    const std::string reason = readField(text, value, field);
    if (reason.empty()) return true;
    if (unread.reason.empty()) unread = {line, reason};
    return false;
}

}  // namespace

bool TGridHeader::readGridHeader(std::istream& in, bool first, UnreadField* unread) {
    if (in.fail()) return false;
    const int oldCols = ncols, oldRows = nrows;
    const double oldX = xllcorner, oldY = yllcorner, oldSize = cellsize;

    UnreadField why;
    bool read = readHeaderLine(in, 1, "ncols", ncols, why);
    read = readHeaderLine(in, 2, "nrows", nrows, why) && read;
    read = readHeaderLine(in, 3, "xllcorner", xllcorner, why) && read;
    read = readHeaderLine(in, 4, "yllcorner", yllcorner, why) && read;
    read = readHeaderLine(in, 5, "cellsize", cellsize, why) && read;
    read = readHeaderLine(in, 6, "nodata_value", NoDataValue, why) && read;
    if (!read) {
        logFile << "      ERROR: line " << why.line << " of a map header: " << why.reason << std::endl;
        if (unread) *unread = why;
        return false;
    }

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
    if (!(cellsize > 0) || !std::isfinite(cellsize) || !std::isfinite(xllcorner) || !std::isfinite(yllcorner))
        return "has a cell size that is not above 0 or corners that are no numbers";
    const long long values = static_cast<long long>(ncols) * nrows;
    if (fileBytes >= 0 && values > fileBytes / 2 + 1)
        return "announces " + std::to_string(ncols) + " x " + std::to_string(nrows) + " values, more than its " +
               std::to_string(fileBytes) + " bytes can hold";
    return "";
}

}  // namespace tarnwick
