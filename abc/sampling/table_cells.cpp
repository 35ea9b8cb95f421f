/*
 * Turns the cells of a table into finite numbers, or ends the run with a message that locates the
 * bad cell.
 */
#include "sampling/table_cells.h"

#include "sampling/exception.h"
#include "sampling/number_text.h"

namespace kestrune {

double TTableCells::read(std::string_view field, const my_string& column, long line) const {
    double number;
    // noNumber does not return, so number is set whenever checked sees it.
    if (!readNumber(field, number)) noNumber(column, line);
    return checked(number, field, column, line);
}

void TTableCells::noNumber(const my_string& column, long line) const {
    throw TException("Column '" + column + "' holds no number on line " + my_string(line) + " of the " + file + "!",
                     _FATAL_ERROR);
}

// In single precision 1e39 fails although it is finite as a double, hence the longer ending.
void TTableCells::notFinite(std::string_view field, const my_string& column, long line) const {
    throw TException("The value '" + shownInMessage(field) + "' in column '" + column + "' on line " + my_string(line) +
                         " of the " + file + " is not a finite number" +
                         (precision == Precision::single ? " within single precision!" : "!"),
                     _FATAL_ERROR);
}

}  // namespace kestrune
