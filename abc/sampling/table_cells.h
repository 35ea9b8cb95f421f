#ifndef KESTRUNE_TABLE_CELLS_H
#define KESTRUNE_TABLE_CELLS_H

#include <cmath>
#include <string_view>

#include "sampling/my_string.h"

namespace kestrune {

// The cells of a table of simulations, as the estimation's simulations table
// and the calibrating samplers' calibration tables read them: each must be a
// number (as readNumber reads a whole field) that is finite in the precision
// the table is kept in. Anything else ends the run naming the value, its
// column, the file's line and the file; one nan or infinity would spoil every
// variance, distance and posterior computed from the table.
class TTableCells {
public:
    enum class Precision { single, twofold };

    // `file` as messages name it: "simulation file 'sims.txt'".
    TTableCells(const my_string& file, Precision precision) : file(file), precision(precision) {}

    // The number in the field.
    double read(std::string_view field, const my_string& column, long line) const;
    // A number read from the field by other means, in the table's precision.
    double checked(double number, std::string_view field, const my_string& column, long line) const {
        double value = precision == Precision::single ? static_cast<double>(static_cast<float>(number)) : number;
        if (!std::isfinite(value)) notFinite(field, column, line);
        return value;
    }

    [[noreturn]] void noNumber(const my_string& column, long line) const;
    [[noreturn]] void notFinite(std::string_view field, const my_string& column, long line) const;

private:
    my_string file;
    Precision precision;
};

}  // namespace kestrune

#endif
