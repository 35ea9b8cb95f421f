#include "sampling/equation.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "sampling/exception.h"

namespace kestrune {

namespace {

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isOperator(char c) { return c == '*' || c == '+' || c == '-' || c == '/'; }

TException equationError(const std::string& text, const char* what) {
    return TException(my_string("Problems solving equation '") + text.c_str() + "'" + what, _FATAL_ERROR);
}

double applyFunction(const std::string& name, double x, const std::string& text) {
    if (name == "log") return std::log(x);
    if (name == "log10") return std::log10(x);
    if (name == "exp") return std::exp(x);
    if (name == "pow10") return std::pow(10.0, x);
    if (name == "abs") return std::fabs(x);
    if (name == "ispositive") return x > 0.0 ? 1.0 : 0.0;
    if (name == "isnegative") return x < 0.0 ? 1.0 : 0.0;
    throw TException(my_string("Problems solving equation '") + text.c_str() + "': function '" + name.c_str() +
                         "' not known)!",
                     _FATAL_ERROR);
}

class Evaluator {
public:
    Evaluator(const std::string& text, const TEquationLookup& lookup) : text(text), lookup(lookup) {}

    // Absent when the text holds no operand.
    std::optional<double> run() {
        while (nextToken()) use();
        return first;
    }

private:
    const std::string& text;
    const TEquationLookup& lookup;
    size_t pos = 0;

    std::optional<double> first, second;
    std::optional<char> pending;  // an empty token text leaves '\0', never applied

    std::string token;
    bool hasGroup = false;
    std::optional<double> group;

    bool nextToken() {
        while (pos < text.size() && isWhitespace(text[pos])) ++pos;
        if (pos >= text.size()) return false;
        token.clear();
        hasGroup = false;
        group.reset();
        while (pos < text.size()) {
            char c = text[pos];
            if (isOperator(c)) {
                if (token.empty()) {
                    token = c;
                    ++pos;
                }
                break;
            }
            if (c == '(') {
                readGroup();
                break;
            }
            if (isWhitespace(c)) break;
            token += c;
            ++pos;
        }
        return true;
    }

    void readGroup() {
        int depth = 1;
        size_t close = pos + 1;
        for (; close < text.size(); ++close) {
            if (text[close] == '(') ++depth;
            if (text[close] == ')' && --depth == 0) break;
        }
        if (close >= text.size()) throw equationError(text, " (Closing bracket missing)!");
        std::string inner = text.substr(pos + 1, close - pos - 1);
        std::optional<double> value = Evaluator(inner, lookup).run();
        hasGroup = true;
        if (!token.empty()) value = applyFunction(token, value.value_or(missingEquationValue), text);
        group = value;
        pos = close + 1;
    }

    std::optional<double> tokenValue() const {
        if (hasGroup) return group;
        double value;
        if (lookup(my_string(token.c_str()), value)) return value;
        return std::strtod(token.c_str(), nullptr);
    }

    void use() {
        std::optional<double> value = tokenValue();
        if (!first)
            first = value;
        else if (!pending)
            pending = token.empty() ? '\0' : token[0];
        else
            second = value;
        if (first && second && pending && *pending != '\0') apply();
    }

    void apply() {
        double s = *second;
        switch (*pending) {
            case '+': *first += s; break;
            case '-': *first -= s; break;
            case '*': *first *= s; break;
            case '/':
                if (s == 0.0) throw equationError(text, ": devision by zero!");
                *first /= s;
                break;
            default: throw equationError(text, ": no known sign used!");
        }
        pending.reset();
        second.reset();
    }
};

}  // namespace

double calcEquationWith(const my_string& equation, const TEquationLookup& lookup) {
    std::string text(equation.c_str(), static_cast<size_t>(equation.length()));
    std::optional<double> value = Evaluator(text, lookup).run();
    return value ? *value : missingEquationValue;
}

}  // namespace kestrune
