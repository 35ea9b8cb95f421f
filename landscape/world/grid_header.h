#ifndef TARNWICK_GRID_HEADER_H
#define TARNWICK_GRID_HEADER_H

#include <istream>

namespace tarnwick {

// The nodata value of the grid header read last; -9999 before any.
extern int NoDataValue;

// The six header lines of an ASCII-grid map: the size and position of the
// grid. The lines are known by their order; their keywords are not compared.
class TGridHeader {
public:
    double cellsize = 0;
    double xllcorner = 0, yllcorner = 0;
    // Derived: ncols x cellsize + xllcorner, nrows x cellsize + yllcorner.
    double xmax = 0, ymax = 0;
    int nrows = 0, ncols = 0;

    // Reads the six lines into the header and NoDataValue. Unless `first`,
    // compares ncols, nrows, xllcorner, yllcorner and cellsize exactly with
    // the values held before and logs the first difference. False for a
    // stream already failed, a value that does not read, or a difference
    // (the header then holds the new values).
    bool readGridHeader(std::istream& in, bool first);
};

}  // namespace tarnwick

#endif
