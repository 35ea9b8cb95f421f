#include "world/grid_header.h"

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

}  // namespace tarnwick
