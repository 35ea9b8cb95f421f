#include "sampling/equation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/thrown_message.h"

namespace kestrune {

using test_support::thrownMessage;

namespace {

class EquationTest : public ::testing::Test {
protected:
    std::map<std::string, double> values{{"a", 1}, {"b", 2}, {"c", 3}, {"4N", 7}, {"T", -99999}};

    double calc(const char* text) {
        return calcEquationWith(text, [this](const my_string& name, double& value) {
            auto it = values.find(name.c_str());
            if (it == values.end()) return false;
            value = it->second;
            return true;
        });
    }
    std::string error(const char* text) {
        return thrownMessage([&] { calc(text); });
    }
};

TEST_F(EquationTest, LeftToRightWithoutPrecedence) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"a + b * c", 9},         {"a + (b * c)", 7},     {"2 + 3 * 4", 20},      {"2 + (3 * 4)", 14},
        {"10 / 4", 2.5},          {"c - a - b", 0},       {"(0 - c)", -3},        {"a+b", 3},
        {"4 * b * c", 24},        {"  b\t*\nc ", 6},      {"1e-3", -2},           {"- 3", 0},
        {"a + + b", 1},           {"a 5", 1},             {"4N", 7},              {"4M", 4},
        {"x", 0},                 {"c)", 0},              {"", -99999},           {"(a + b) (c)", 3},
        {"T + 1", -99998},        {"((a + b) * (c + 1))", 12},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(calc(c.text), c.value) << c.text;
}

TEST_F(EquationTest, Functions) {
    EXPECT_DOUBLE_EQ(calc("log10(100)"), 2);
    EXPECT_DOUBLE_EQ(calc("pow10(2)"), 100);
    EXPECT_DOUBLE_EQ(calc("exp(0)"), 1);
    EXPECT_DOUBLE_EQ(calc("log(exp(c))"), 3);
    EXPECT_DOUBLE_EQ(calc("abs((0 - 3))"), 3);
    EXPECT_EQ(calc("ispositive(0)"), 0);
    EXPECT_EQ(calc("isnegative(0)"), 0);
    EXPECT_EQ(calc("ispositive(a)"), 1);
    EXPECT_EQ(calc("isnegative((0 - a))"), 1);
    EXPECT_EQ(calc("log (a)"), 0);  // the blank ends the word log (0); the bare group leaves an empty sign
}

TEST_F(EquationTest, Errors) {
    EXPECT_EQ(error("10 / (c - 3)"), "Problems solving equation '10 / (c - 3)': devision by zero!");
    EXPECT_EQ(error("(10 / (c - 3)) + 1"), "Problems solving equation '10 / (c - 3)': devision by zero!");
    EXPECT_EQ(error("sqrt(4)"), "Problems solving equation 'sqrt(4)': function 'sqrt' not known)!");
    EXPECT_EQ(error("log(a"), "Problems solving equation 'log(a' (Closing bracket missing)!");
    EXPECT_EQ(error("a b + c"), "Problems solving equation 'a b + c': no known sign used!");
}

}  // namespace

}  // namespace kestrune
