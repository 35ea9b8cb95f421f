/*
 * Evaluates equations, or only checks them, in a single pass from left to right. Both public
 * functions run the same Evaluator: calcEquationWith gives it a lookup for values, equationFault a
 * null lookup, so the two apply one grammar. Each bracketed part is cut out and handed to a nested
 * Evaluator. Problems travel as a Fault up to the public function, which turns it into a
 * TException or a returned text; after a step that is not finite, calcEquationWith makes a second,
 * checking pass to list the parameters involved.
 */
#include "sampling/equation.h"

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "sampling/exception.h"
#include "sampling/number_text.h"

namespace kestrune {

namespace {

// Keep this set equal to the one readGroup uses to recognise empty brackets.
bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isOperator(char c) { return c == '*' || c == '+' || c == '-' || c == '/'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parts as one text; appended one by one, which the optimiser does not
// take for overlapping copies as it does literal-plus-string sums.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

// Every name here needs its own branch in applyFunction, whose last line serves isnegative and
// would also catch a name added only here.
bool isFunction(const std::string& name) {
    return name == "log" || name == "log10" || name == "exp" || name == "pow10" || name == "abs" ||
           name == "ispositive" || name == "isnegative";
}

// Reports no errors: log(0) gives minus infinity and log(-1) a NaN, and the caller decides whether
// that is allowed. ispositive and isnegative both give 0 for zero and for a NaN, so they can hide
// a failed step inside them.
double applyFunction(const std::string& name, double x) {
    if (name == "log") return std::log(x);
    if (name == "log10") return std::log10(x);
    if (name == "exp") return std::exp(x);
    if (name == "pow10") return std::pow(10.0, x);
    if (name == "abs") return std::fabs(x);
    if (name == "ispositive") return x > 0.0 ? 1.0 : 0.0;
    return x < 0.0 ? 1.0 : 0.0;
}

// A number in a message, in the form of the output tables.
std::string shownNumber(double value) {
    // The default stream format keeps six significant digits: 1e308 appears as 1e+308, 1234567 as
    // 1.23457e+06.
    std::ostringstream text;
    text << value;
    return text.str();
}

// What is wrong with an equation, and the text (the whole equation or a
// bracketed part of it) in which it was found; notFinite for a step of a
// complex parameter that gave no finite number.
struct Fault {
    // A copy, because the bracketed text belongs to a nested call that has ended by the time the
    // Fault is caught.
    std::string text;
    std::string reason;
    bool notFinite = false;
};

// One pass over an equation: evaluating it, or only checking it.
class Evaluator {
public:
    Evaluator(const std::string& text, const TEquationNames& isName, const TEquationLookup* lookup,
              std::vector<my_string>* namesUsed, bool finiteSteps = false)
        : text(text), isName(isName), lookup(lookup), namesUsed(namesUsed), finiteSteps(finiteSteps) {}

    // Operands and operators must alternate, which expectOperand tracks. Each operand is combined
    // with the running result at once, so 2 + 3 * 4 becomes 5 and then 20.
    double run() {
        bool expectOperand = true;
        char pending = '\0';
        double result = 0.0;
        bool any = false;
        while (nextToken()) {
            if (isOperatorToken()) {
                // This also refuses a leading sign: "- 3" has to be written as 0 - 3.
                if (expectOperand)
                    fault(joined({"operator '", token, "' where an operand is expected"}));
                pending = token[0];
                expectOperand = true;
                continue;
            }
            if (!expectOperand) fault(joined({"'", shown(), "' follows an operand without an operator"}));
            double value = operandValue();
            // The first operand has no operator before it and becomes the result unchanged.
            result = any ? combine(result, pending, value) : value;
            any = true;
            expectOperand = false;
        }
        // Must come before the next check: without any token expectOperand is still true, but
        // pending holds no operator to show.
        if (!any) fault("no operand");
        if (expectOperand) fault(joined({"operator '", std::string_view(&pending, 1), "' without a second operand"}));
        return result;
    }

private:
    // References, not copies: the text and isName must outlive the Evaluator.
    const std::string& text;
    const TEquationNames& isName;
    const TEquationLookup* lookup;  // null when only checking
    // May be null. A name is appended each time it occurs, so repeats are possible.
    std::vector<my_string>* namesUsed;
    bool finiteSteps;  // every step must give a finite number
    size_t pos = 0;

    std::string token;
    // When set, the token was a bracketed group with its value in group, and token holds the
    // function name before it or is empty.
    bool hasGroup = false;
    double group = 0.0;

    // Quotes this Evaluator's own text, so a fault inside brackets names the innermost part, not
    // the whole equation.
    [[noreturn]] void fault(const std::string& reason) const { throw Fault{text, reason}; }

    // A step of a complex parameter's equation must give a finite number.
    void requireFinite(double value, const std::string& step) const {
        // While only checking, all values are placeholders, so there is nothing to test.
        if (finiteSteps && lookup && !std::isfinite(value))
            throw Fault{text, joined({step, " is not a finite number"}), true};
    }

    std::string shown() const { return hasGroup ? joined({token, "(...)"}) : token; }
    bool isOperatorToken() const { return !hasGroup && token.size() == 1 && isOperator(token[0]); }

    // A sign after "2.5e" continues the number when a digit follows, unless
    // the word so far names a parameter.
    bool continuesExponent(char c) const {
        // In "1e-3-1e-3" the first and last minus belong to numbers, while the middle one follows
        // a digit and subtracts. With a parameter named 2e, "2e-3" is that parameter minus 3.
        return (c == '+' || c == '-') && pos + 1 < text.size() && isDigit(text[pos + 1]) &&
               endsInExponentLetter(token) && !isName(my_string(token.c_str()));
    }

    bool nextToken() {
        while (pos < text.size() && isWhitespace(text[pos])) ++pos;
        if (pos >= text.size()) return false;
        token.clear();
        hasGroup = false;
        while (pos < text.size()) {
            char c = text[pos];
            if (isOperator(c) && !continuesExponent(c)) {
                // An operator is a token by itself only at the start; after a word it ends the
                // word and is left for the next call.
                if (token.empty()) {
                    token = c;
                    ++pos;
                }
                break;
            }
            // A word directly before the bracket is taken as a function name. In "log (a)" the
            // space ends the word first, so log is then treated as an operand.
            if (c == '(') {
                readGroup();
                break;
            }
            // readGroup skips past the partner of every bracket it opens, so one met here has
            // none.
            if (c == ')') fault("closing bracket without an opening one");
            if (isWhitespace(c)) break;
            token += c;
            ++pos;
        }
        return true;
    }

    // Starts with pos on the opening bracket and leaves it just behind the matching one. depth
    // counts nested brackets, so in "(a * (b + c))" the first closing one does not end the group.
    void readGroup() {
        int depth = 1;
        size_t close = pos + 1;
        for (; close < text.size(); ++close) {
            if (text[close] == '(') ++depth;
            if (text[close] == ')' && --depth == 0) break;
        }
        if (close >= text.size()) fault("closing bracket missing");
        // Also hit by a number before a bracket: "2(3)" is reported as an unknown function '2',
        // not as a product.
        if (!token.empty() && !isFunction(token)) fault(joined({"function '", token, "' not known"}));
        std::string inner = text.substr(pos + 1, close - pos - 1);
        if (inner.find_first_not_of(" \t\n\v\f\r") == std::string::npos) fault("empty brackets");
        // The nested pass shares namesUsed, so names are gathered in reading order across all
        // brackets.
        group = Evaluator(inner, isName, lookup, namesUsed, finiteSteps).run();
        if (!token.empty() && lookup) {
            double argument = group;
            group = applyFunction(token, argument);
            requireFinite(group, joined({token, "(", shownNumber(argument), ")"}));
        }
        hasGroup = true;
        pos = close + 1;
    }

    double operandValue() {
        if (hasGroup) return group;
        my_string name(token.c_str());
        double value = 0.0;
        // Parameters come before numbers, so a parameter whose name reads as a number wins. When
        // only checking, value stays 0.
        if (lookup ? (*lookup)(name, value) : isName(name)) {
            if (namesUsed) namesUsed->push_back(name);
            return value;
        }
        if (!readNumber(token, value)) fault(joined({"'", token, "' is neither a parameter nor a number"}));
        // Applies to every equation, also while checking and without finiteSteps: nan, inf or
        // 1e400 may not be written as operands.
        if (!std::isfinite(value)) fault(joined({"'", token, "' is not a finite number"}));
        return value;
    }

    double combine(double first, char sign, double second) const {
        // Checking computes nothing, so "a / (b - b)" passes it and fails only when evaluated.
        if (!lookup) return 0.0;
        double result;
        switch (sign) {
            case '+': result = first + second; break;
            case '-': result = first - second; break;
            case '*': result = first * second; break;
            default:
                // An error in every equation, not only in those of complex parameters.
                if (second == 0.0) fault("devision by zero");
                result = first / second;
        }
        requireFinite(result, joined({shownNumber(first), " ", std::string_view(&sign, 1), " ", shownNumber(second)}));
        return result;
    }
};

}  // namespace

double calcEquationWith(const my_string& equation, const TEquationLookup& lookup, const my_string& complexParameter) {
    std::string text(equation.c_str(), static_cast<size_t>(equation.length()));
    // Built on the lookup itself, so the test for names and the reading of values cannot disagree.
    TEquationNames isName = [&lookup](const my_string& name) {
        double ignored;
        return lookup(name, ignored);
    };
    try {
        return Evaluator(text, isName, &lookup, nullptr, !complexParameter.empty()).run();
    } catch (const Fault& f) {
        // Other faults quote just the part they occurred in and do not name the complex parameter.
        if (!f.notFinite)
            throw TException("Problems solving equation '" + shownInMessage(f.text) + "': " + f.reason.c_str() + "!",
                             _FATAL_ERROR);
        // Every parameter of the equation once, in the order it names them.
        std::vector<my_string> names;
        try {
            // The first pass stopped at the bad step. This one computes nothing and so gets past
            // it: for "exp(N) * a" it lists a as well as N.
            Evaluator(text, isName, nullptr, &names).run();
        } catch (const Fault&) {
            // The names before a fault are enough.
        }
        std::string values;
        // The length is tested before each addition, so the list can exceed 2000 characters by its
        // last entry.
        for (size_t i = 0; i < names.size() && values.size() < 2000; ++i) {
            bool repeated = false;
            for (size_t j = 0; j < i; ++j) repeated = repeated || names[j] == names[i];
            double value = 0.0;
            if (repeated || !lookup(names[i], value)) continue;
            values += joined({values.empty() ? " (" : ", ", names[i].c_str(), " = ", shownNumber(value)});
        }
        if (!values.empty()) values += ")";
        // The whole equation: the step shows where in it the fault arose.
        throw TException("Problems solving equation '" + shownInMessage(text) + "' of the complex parameter '" +
                             complexParameter + "': " + f.reason.c_str() + values.c_str() + "!",
                         _FATAL_ERROR);
    }
}

// namesUsed also receives the names read before a fault, so it may be partly filled when the
// result is not empty.
my_string equationFault(const my_string& equation, const TEquationNames& isName, std::vector<my_string>* namesUsed) {
    std::string text(equation.c_str(), static_cast<size_t>(equation.length()));
    try {
        Evaluator(text, isName, nullptr, namesUsed).run();
    } catch (const Fault& f) {
        // A fault in the whole equation needs no quotation, since the caller has that text; only a
        // bracketed part is named.
        if (f.text == text) return my_string(f.reason.c_str());
        return my_string(f.reason.c_str()) + " in '" + shownInMessage(f.text) + "'";
    }
    return my_string();
}

}  // namespace kestrune
