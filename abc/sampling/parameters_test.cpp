#include "sampling/parameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sampling/exception.h"

namespace kestrune {

namespace {

class ParametersTest : public ::testing::Test {
protected:
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("kestrune-params-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".input");

    void TearDown() override { std::filesystem::remove(file); }

    TParameters read(const std::string& content, std::vector<std::string> overrides = {}) {
        std::ofstream(file, std::ios::binary) << content;
        std::vector<my_string> texts;
        for (const auto& o : overrides) texts.emplace_back(o.c_str());
        return TParameters(my_string(file.c_str()), static_cast<int>(texts.size()), texts.data());
    }
};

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
    EXPECT_FALSE(p.parameterExists("samplerType"));
    EXPECT_FALSE(p.parameterExists("//"));
}

TEST_F(ParametersTest, CarriageReturnLineEndsGiveTheSameKeys) {
    TParameters crlf = read("a 1\r\nb two\r\n");
    EXPECT_EQ(value(crlf, "a"), "1");
    EXPECT_EQ(value(crlf, "b"), "two");
    EXPECT_EQ(crlf.getListOfUnusedParameters(), "");
}

TEST_F(ParametersTest, Overrides) {
    TParameters p = read("nbSims 1000\nlogFile x.log\n", {"nbSims=50", "nbSims2", "logFile=", "expr=a=b", "new=1"});
    EXPECT_EQ(value(p, "nbSims"), "50");
    EXPECT_EQ(value(p, "nbSims2"), "nbSims2");
    EXPECT_DOUBLE_EQ(p.getdoubleParameter("nbSims2"), 0.0);
    EXPECT_TRUE(p.parameterExists("logFile"));
    EXPECT_EQ(value(p, "logFile"), "");
    EXPECT_EQ(value(p, "expr"), "a=b");
    EXPECT_EQ(value(p, "new"), "1");
}

TEST_F(ParametersTest, NumbersAndRequiredKeys) {
    TParameters p = read("a 1e3\nb 12abc\nc abc\n");
    EXPECT_DOUBLE_EQ(p.getdoubleParameter("a"), 1000.0);
    EXPECT_DOUBLE_EQ(p.getdoubleParameter("b"), 12.0);
    EXPECT_DOUBLE_EQ(p.getdoubleParameter("c"), 0.0);
    EXPECT_DOUBLE_EQ(p.getdoubleParameter("missing", false), 0.0);
    EXPECT_EQ(value(p, "missing"), "");
    try {
        p.getParameter("samplerType", true);
        FAIL() << "a missing required key must raise";
    } catch (const TException& e) {
        EXPECT_STREQ(e.getMessage().c_str(), "The parameter 'samplerType' is not defined in the inputfile!");
        EXPECT_EQ(e.getIntensity(), _FATAL_ERROR);
    }
    EXPECT_THROW(p.getdoubleParameter("nbSims", true), TException);
}

TEST_F(ParametersTest, UnusedKeysInByteWiseOrder) {
    TParameters p = read("zeta 1\nalpha 2\nBeta 3\nused 4\n");
    p.getParameter("used");
    EXPECT_EQ(p.getListOfUnusedParameters(), "Beta, alpha, zeta");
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
}

}  // namespace

}  // namespace kestrune
