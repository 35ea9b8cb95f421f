/*
 * Checks evaluation, the faults and their exact messages, and the names collected while checking.
 * The fixture holds a map of parameter values that serves as the lookup; calc() evaluates with it
 * as an ordinary equation and error() returns the message of a failed calc(). Tests add parameters
 * to the map before evaluating, and the fixture is created anew for each test, so such additions
 * do not spread.
 */
#include "sampling/equation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/thrown_message.h"

namespace kestrune {

using test_support::thrownMessage;

namespace {

class EquationTest : public ::testing::Test {
protected:
    // 4N shows that a name may begin with a digit. T holds the same number as missingEquationValue
    // but is found like any other parameter, so T + 1 is plain arithmetic.
    std::map<std::string, double> values{{"a", 1}, {"b", 2}, {"c", 3}, {"4N", 7}, {"T", -99999}};

    // Passes no complex parameter name, so steps that are infinite or NaN are allowed here.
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
    // For "a + b * c" the steps are 1 + 2 = 3 and 3 * 3 = 9; brackets give the usual 7. In "c - a
    // - b" the left-to-right order gives 0, where starting from the right would give 4.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"a + b * c", 9},         {"a + (b * c)", 7},  {"2 + 3 * 4", 20},    {"2 + (3 * 4)", 14},
        {"10 / 4", 2.5},          {"c - a - b", 0},    {"(0 - c)", -3},      {"a+b", 3},
        {"4 * b * c", 24},        {"  b\t*\nc ", 6},   {"4N", 7},            {"T + 1", -99998},
        {"((a + b) * (c + 1))", 12},
        // Exponents are part of their number, also where a sign follows.
        {"1e-3", 0.001},          {"2.5E+2 - 50", 200}, {"1e3*a", 1000},     {"c*2.5e-1", 0.75},
        {".5e1", 5},              {"1e-3-1e-3", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(calc(c.text), c.value) << c.text;
}

TEST_F(EquationTest, AParameterNamedLikeAMantissaKeepsTheSignAsOperator) {
    values["2e"] = 10;
    // Gives 10 - 3; without the parameter the same text would be the number 0.002.
    EXPECT_DOUBLE_EQ(calc("2e-3"), 7);
}

TEST_F(EquationTest, Functions) {
    EXPECT_DOUBLE_EQ(calc("log10(100)"), 2);
    EXPECT_DOUBLE_EQ(calc("pow10(2)"), 100);
    EXPECT_DOUBLE_EQ(calc("exp(0)"), 1);
    EXPECT_DOUBLE_EQ(calc("log(exp(c))"), 3);
    // The outer brackets belong to abs, the inner ones merely group. A negative number is written
    // as 0 - 3 because a leading sign is refused.
    EXPECT_DOUBLE_EQ(calc("abs((0 - 3))"), 3);
    // Zero counts as neither positive nor negative.
    EXPECT_EQ(calc("ispositive(0)"), 0);
    EXPECT_EQ(calc("isnegative(0)"), 0);
    EXPECT_EQ(calc("ispositive(a)"), 1);
    EXPECT_EQ(calc("isnegative((0 - a))"), 1);
}

TEST_F(EquationTest, Errors) {
    EXPECT_EQ(error("10 / (c - 3)"), "Problems solving equation '10 / (c - 3)': devision by zero!");
    // The division fails inside the first brackets, so only that part is quoted, without the "+
    // 1".
    EXPECT_EQ(error("(10 / (c - 3)) + 1"), "Problems solving equation '10 / (c - 3)': devision by zero!");
    EXPECT_EQ(error("sqrt(4)"), "Problems solving equation 'sqrt(4)': function 'sqrt' not known!");
    EXPECT_EQ(error("log(a"), "Problems solving equation 'log(a': closing bracket missing!");
    EXPECT_EQ(error("a b + c"), "Problems solving equation 'a b + c': 'b' follows an operand without an operator!");
    EXPECT_EQ(error("x"), "Problems solving equation 'x': 'x' is neither a parameter nor a number!");
    EXPECT_EQ(error(""), "Problems solving equation '': no operand!");
}

TEST_F(EquationTest, EveryStepOfAComplexParameterIsAFiniteNumber) {
    // Does what error() does, but names the complex parameter theta, which switches on the check
    // of every step.
    auto complex = [this](const char* text) {
        return thrownMessage([&] {
            calcEquationWith(
                text,
                [this](const my_string& name, double& value) {
                    auto it = values.find(name.c_str());
                    if (it == values.end()) return false;
                    value = it->second;
                    return true;
                },
                "theta");
        });
    };
    // Large enough for exp and pow10 to exceed the range of a double.
    values["N"] = 5000;
    // The fault text has the failing step with its computed operands, then each parameter once in
    // the order of the equation. In the nested case b * N gives 10000 first, and 1e308 times that
    // overflows; c is listed although its addition was never reached.
    struct Case {
        const char* text;
        std::string fault;
    } cases[] = {
        {"log(0 - N)", "log(-5000) is not a finite number (N = 5000)"},
        {"log(a - a)", "log(0) is not a finite number (a = 1)"},
        {"exp(N)", "exp(5000) is not a finite number (N = 5000)"},
        {"pow10(N) * a", "pow10(5000) is not a finite number (N = 5000, a = 1)"},
        {"1e308 * b + c", "1e+308 * 2 is not a finite number (b = 2, c = 3)"},
        {"c + (1e308 * (b * N))", "1e+308 * 10000 is not a finite number (c = 3, b = 2, N = 5000)"},
        // A non-number hidden by a later step is refused all the same.
        {"ispositive(log(0 - a))", "log(-1) is not a finite number (a = 1)"},
        {"abs(exp(N)) - exp(N) * a", "exp(5000) is not a finite number (N = 5000, a = 1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(complex(c.text), std::string("Problems solving equation '") + c.text +
                                       "' of the complex parameter 'theta': " + c.fault + "!")
            << c.text;
    // Division by zero keeps its own message, without theta or the parameter values.
    EXPECT_EQ(complex("c / (a - a)"), "Problems solving equation 'c / (a - a)': devision by zero!");
    // Rules compare with what their equation gives, infinite or not.
    EXPECT_EQ(calc("exp(N)"), INFINITY);
    // A NaN is unequal even to itself, so a plain comparison could not confirm it.
    EXPECT_TRUE(std::isnan(calc("log(0 - N)")));
    // A number written into an equation must be finite.
    for (const char* literal : {"nan", "inf", "1e400", "Infinity"})
        EXPECT_EQ(
            error((std::string("a + ") + literal).c_str()),
            std::string("Problems solving equation 'a + ") + literal + "': '" + literal + "' is not a finite number!")
            << literal;
}

TEST_F(EquationTest, FaultsAndTheNamesUsed) {
    auto isName = [this](const my_string& name) { return values.count(name.c_str()) > 0; };
    std::vector<my_string> used;
    EXPECT_EQ(equationFault("a * (b + log(c)) - 1e-2", isName, &used), "");
    // log is missing because function names are not parameters, and c is collected from inside two
    // levels of brackets.
    EXPECT_EQ(used, (std::vector<my_string>{"a", "b", "c"}));
    // Without namesUsed the check works the same. The fault lies in a bracketed part, so that part
    // is named after the reason.
    EXPECT_EQ(equationFault("a * (b +)", isName), "operator '+' without a second operand in 'b +'");
    // Checking computes nothing: no division by zero is found.
    EXPECT_EQ(equationFault("a / (b - b)", isName), "");
    // Numbers are still read while checking, so one that is too large is found although nothing is
    // calculated.
    EXPECT_EQ(equationFault("a * (b + 1e400)", isName), "'1e400' is not a finite number in 'b + 1e400'");
    EXPECT_EQ(equationFault("nan", isName), "'nan' is not a finite number");
}

}  // namespace

}  // namespace kestrune
