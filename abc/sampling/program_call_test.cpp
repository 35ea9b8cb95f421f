/*
 * Compares parameterArgument with exact texts, which fix both the rounding and the number of
 * decimals.
 */
#include "sampling/program_call.h"

#include <gtest/gtest.h>

namespace kestrune {

namespace {

TEST(ProgramCall, ParameterArgumentsKeepSixSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.5e-8, "0.0000000150000"},    {0.1, "0.100000"},        {123456789, "123456789.000000"},
        {0, "0.000000"},                {-0.001, "-0.00100000"},  {1000, "1000.000000"},
        {0.0999999999, "0.100000"},     {1.23456789e-5, "0.0000123457"}, {0.5, "0.500000"},
        {2.0 / 3.0, "0.666667"},
    };
    // All cases share this one expectation, so the value is streamed to tell which of them failed.
    for (const Case& c : cases) EXPECT_EQ(parameterArgument(c.value), c.text) << c.value;
}

}  // namespace

}  // namespace kestrune
