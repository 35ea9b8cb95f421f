/*
 * Checks how parameter files and overrides are parsed, converted and reported, mostly by comparing
 * whole error messages. The fixture writes the given text to a temporary file, builds a
 * TParameters from it and removes the file after the test. Asking for a key also marks it as used,
 * so in the tests of the unused list the order of the calls matters.
 */
#include "sampling/parameters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sampling/exception.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::thrownMessage;

namespace {

class ParametersTest : public ::testing::Test {
protected:
    // The random seed and the test name are part of the file name, so different tests of one run
    // do not overwrite each other's input.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("kestrune-params-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".input");

    void TearDown() override { std::filesystem::remove(file); }

    TParameters read(const std::string& content, std::vector<std::string> overrides = {}) {
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // disk before the constructor reads it. Writing by size keeps NUL bytes in the content.
        std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return TParameters(my_string(file.c_str()), overrides);
    }
};

// Asking with required set to false turns a missing key into an empty string, so a failed
// expectation shows a difference instead of an exception. The call marks the key as used.
std::string value(TParameters& p, const char* key) { return p.getParameter(key, false).c_str(); }

TEST_F(ParametersTest, LineFormat) {
    TParameters p = read(
        "nbSims 1000 two more\n"
        "outName run1//comment\n"
        "// samplerType MCMC\n"
        "   logFile\tlog.txt\n"
        "samplerType\n"
        "dup first\n"
        "dup second\n"
        "\n");
    EXPECT_EQ(value(p, "nbSims"), "1000");
    EXPECT_EQ(value(p, "outName"), "run1");
    EXPECT_EQ(value(p, "logFile"), "log.txt");
    EXPECT_EQ(value(p, "dup"), "second");
    // The name appears once behind a comment mark and once without a value, and neither line
    // defines it.
    EXPECT_FALSE(p.parameterExists("samplerType"));
    EXPECT_FALSE(p.parameterExists("//"));
}

TEST_F(ParametersTest, CarriageReturnLineEndsGiveTheSameKeys) {
    TParameters crlf = read("a 1\r\nb two\r\n");
    EXPECT_EQ(value(crlf, "a"), "1");
    EXPECT_EQ(value(crlf, "b"), "two");
    // A carriage return kept as part of a name would leave a key that the two questions above did
    // not match, and it would be listed here.
    EXPECT_EQ(crlf.getListOfUnusedParameters(), "");
}

TEST_F(ParametersTest, Overrides) {
    TParameters p = read("nbSims 1000\nlogFile x.log\n", {"nbSims=50", "logFile=", "expr=a=b", "new=1"});
    EXPECT_EQ(value(p, "nbSims"), "50");
    // An override with an empty value replaces x.log but keeps the key defined.
    EXPECT_TRUE(p.parameterExists("logFile"));
    EXPECT_EQ(value(p, "logFile"), "");
    EXPECT_EQ(value(p, "expr"), "a=b");
    EXPECT_EQ(value(p, "new"), "1");
    EXPECT_EQ(thrownMessage([&] { read("", {"nbSims2"}); }), "The argument 'nbSims2' is not of the form name=value!");
    EXPECT_EQ(thrownMessage([&] { read("", {"=5"}); }), "The argument '=5' is not of the form name=value!");
}

TEST_F(ParametersTest, NumbersAndRequiredKeys) {
    TParameters p = read("a 1e3\nb -2.5E-1\nc nan\nd +7\n");
    EXPECT_DOUBLE_EQ(p.getdoubleParameter("a"), 1000.0);
    EXPECT_DOUBLE_EQ(p.getdoubleParameter("b"), -0.25);
    EXPECT_TRUE(std::isnan(p.getdoubleParameter("c")));
    EXPECT_DOUBLE_EQ(p.getdoubleParameter("d"), 7.0);
    EXPECT_DOUBLE_EQ(p.getdoubleParameter("missing", false), 0.0);
    EXPECT_EQ(value(p, "missing"), "");
    try {
        p.getParameter("samplerType", true);
        FAIL() << "a missing required key must raise";
    } catch (const TException& e) {
        EXPECT_STREQ(e.getMessage().c_str(), "The parameter 'samplerType' is not defined in the inputfile!");
        EXPECT_EQ(e.getIntensity(), _FATAL_ERROR);
    }
    // The file has no nbSims, so this covers the missing key in the numeric getter, which raises
    // its own error.
    EXPECT_THROW(p.getdoubleParameter("nbSims", true), TException);
}

TEST_F(ParametersTest, AValueThatIsNoWholeNumberNamesKeyAndValue) {
    for (const char* text : {"12abc", "abc", "10k", "1,000", "1e", "--1", "+-1", " "}) {
        // The text is passed as an override because a line of the file is split at white space and
        // could not deliver the value " ".
        TParameters p = read("key x\n", {std::string("key=") + text});
        EXPECT_EQ(thrownMessage([&] { p.getdoubleParameter("key"); }),
                  std::string("The value '") + text + "' of the parameter 'key' is not a number!")
            << text;
    }
    TParameters empty = read("", {"key="});
    EXPECT_EQ(thrownMessage([&] { empty.getdoubleParameter("key"); }), "The value '' of the parameter 'key' is not a number!");
    TParameters infinite = read("key inf\n");
    EXPECT_EQ(thrownMessage([&] { infinite.getFiniteParameter("key"); }),
              "The value 'inf' of the parameter 'key' is not a finite number!");
}

TEST_F(ParametersTest, IntegerKeys) {
    TParameters p = read("a 1e3\nb 9223372036854775807\nc -5\nd 0012\n");
    EXPECT_EQ(p.getIntParameter("a", true, 0), 1000);
    // LLONG_MAX is 2^63 - 1, while a double has 53 bits of precision and would round it to 2^63.
    EXPECT_EQ(p.getIntegerParameter("b", true, 0, LLONG_MAX), LLONG_MAX);  // no digit lost to a double
    EXPECT_EQ(p.getIntParameter("c", true, INT_MIN), -5);
    EXPECT_EQ(p.getIntParameter("d", true, 0), 12);
    EXPECT_EQ(p.getIntParameter("missing", false, 1, 42), 42);
    struct Case {
        const char* value;
        int lowest;
    } refused[] = {{"10.5", 0}, {"nan", 0}, {"inf", 0}, {"1e20", 0}, {"2147483648", 0}, {"-1", 0}, {"0", 1}, {"5x", 0}};
    for (const Case& c : refused) {
        TParameters q = read("", {std::string("n=") + c.value});
        EXPECT_EQ(thrownMessage([&] { q.getIntParameter("n", true, c.lowest); }),
                  std::string("The value '") + c.value + "' of the parameter 'n' is not an integer from " +
                      std::to_string(c.lowest) + " to 2147483647!")
            << c.value;
    }
}

TEST_F(ParametersTest, LinesAreReadWholeAndLongValuesRefused) {
    // This is the longest value that is accepted; the refusals below add a single character to it.
    std::string longValue(my_string::maxLength, 'x');
    using namespace std::string_literals;
    // The literal is split after \xBF because the f of "first" would otherwise be read as another
    // hexadecimal digit. The s suffix keeps the part behind the embedded NUL. That NUL ends the
    // line "after", which holds a name alone and defines nothing.
    TParameters p = read("\xEF\xBB\xBF" "first 1\nlong " + longValue + " tail\nafter\0zero 2\xFF" "next 3\n"s);
    EXPECT_EQ(value(p, "first"), "1");  // the byte-order mark is no part of the name
    EXPECT_EQ(value(p, "long"), longValue);
    EXPECT_EQ(value(p, "zero"), "2");
    EXPECT_EQ(value(p, "next"), "3");
    EXPECT_EQ(thrownMessage([&] { read("simParam " + longValue + "y\n"); }),
              "The value of the parameter 'simParam' in the input file '" + file.string() +
                  "' is longer than 10000 characters!");
    EXPECT_EQ(thrownMessage([&] { read("", {"outName=" + longValue + "y"}); }),
              "The value of the parameter 'outName' on the command line is longer than 10000 characters!");
    // The name itself is too long to quote, so the message shows its first 200 characters and an
    // ellipsis.
    EXPECT_EQ(thrownMessage([&] { read(longValue + "y 1\n"); }),
              "A parameter name in the input file '" + file.string() + "' is longer than 10000 characters ('" +
                  std::string(200, 'x') + "...')!");
}

TEST_F(ParametersTest, UnusedKeysInByteWiseOrder) {
    TParameters p = read("zeta 1\nalpha 2\nBeta 3\nused 4\n");
    p.getParameter("used");
    // Upper case sorts before lower case by byte value, B being 0x42 and a being 0x61.
    EXPECT_EQ(p.getListOfUnusedParameters(), "Beta, alpha, zeta");
    // Merely asking whether a key exists counts as using it, just as reading its number does.
    p.parameterExists("alpha");
    p.getdoubleParameter("zeta");
    EXPECT_EQ(p.getListOfUnusedParameters(), "Beta");
}

TEST(Parameters, MissingFile) {
    try {
        TParameters p(my_string("/nonexistent/dir/in.txt"), 0, nullptr);
        FAIL();
    } catch (const TException& e) {
        EXPECT_STREQ(e.getMessage().c_str(), "Input file '/nonexistent/dir/in.txt' could not be opened!");
    }
    // The directory is refused by its own message, before the attempt to open it.
    EXPECT_EQ(thrownMessage([] { TParameters(my_string("/tmp"), 0, nullptr); }), "'/tmp' is a directory, not a file!");
}

}  // namespace

}  // namespace kestrune
