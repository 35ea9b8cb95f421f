#include "world/grid_header.h"

#include <cmath>

#include "world/log_file.h"
#include "world/my_string.h"
#include "world/tokeniser.h"

namespace tarnwick {

int NoDataValue = -9999;

namespace {

// One header line: a keyword, its value, and whatever follows on the line.
template <class Number>
bool readHeaderLine(std::istream& in, Number& value) {
    my_string keyword;
    in >> keyword;
    bool read = readNumber(in, value);
    skipLine(in);
    return read;
}

}  // namespace

bool TGridHeader::readGridHeader(std::istream& in, bool first) {
    if (in.fail()) return false;
    const int oldCols = ncols, oldRows = nrows;
    const double oldX = xllcorner, oldY = yllcorner, oldSize = cellsize;

    bool read = readHeaderLine(in, ncols);
    read = readHeaderLine(in, nrows) && read;
    read = readHeaderLine(in, xllcorner) && read;
    read = readHeaderLine(in, yllcorner) && read;
    read = readHeaderLine(in, cellsize) && read;
    read = readHeaderLine(in, NoDataValue) && read;
    if (!read) return false;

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
