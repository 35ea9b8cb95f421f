/*
 * Checks the gathered faults through what their warnings print: a helper logs them under a console
 * capture, and the whole text is compared, so even a changed blank or comma fails.
 */
#include "estimation/row_faults.h"

#include <gtest/gtest.h>

#include <string>

#include "support/console_capture.h"

namespace kestrune {

namespace {

std::string warned(const TRowFaults& faults, long rows) {
    test_support::ConsoleCapture console;
    TLog log;
    faults.warn(&log, rows, "validation simulations", "v.txt");
    return console.text();
}

TEST(RowFaults, OneWarningPerCauseWithTheCountAndTheFirstFiveRows) {
    TRowFaults faults;
    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(warned(faults, 10), "");
    // Seven rows are more than the five that are named, so the list ends in dots while the count
    // says 7.
    for (long row : {3, 4, 7, 8, 9, 12, 20}) faults.add(row, "", "The marginal density of", "is not a number: a!");
    faults.add(5, "", "The marginal density of", "is not a number: b!");
    // A different lead alone makes a separate cause, although subject and predicate match the
    // first.
    faults.add(6, "Lead! ", "The marginal density of", "is not a number: a!");
    EXPECT_FALSE(faults.empty());
    EXPECT_EQ(warned(faults, 25),
              "WARNING: The marginal density of 7 of the 25 validation simulations in 'v.txt' (numbers 3, 4, 7, 8, 9, "
              "...) is not a number: a!\n"
              "WARNING: The marginal density of 1 of the 25 validation simulations in 'v.txt' (number 5) is not a "
              "number: b!\n"
              "WARNING: Lead! The marginal density of 1 of the 25 validation simulations in 'v.txt' (number 6) is not "
              "a number: a!\n");

    // The limit case: exactly five rows are all named and no dots follow.
    TRowFaults five;
    for (long row = 1; row <= 5; ++row) five.add(row, "", "The regression of", "cannot be trusted!");
    EXPECT_EQ(warned(five, 5),
              "WARNING: The regression of 5 of the 5 validation simulations in 'v.txt' (numbers 1, 2, 3, 4, 5) "
              "cannot be trusted!\n");
}

}  // namespace

}  // namespace kestrune
