#ifndef KESTRUNE_EQUATION_H
#define KESTRUNE_EQUATION_H

#include <functional>

#include "sampling/my_string.h"

namespace kestrune {

// Looks a word of an equation up: true, with its value, when it names a
// parameter.
using TEquationLookup = std::function<bool(const my_string& name, double& value)>;

// The value an equation returns when it holds no operand at all.
constexpr double missingEquationValue = -99999.0;

// Evaluates an equation strictly from left to right, without precedence:
// operands are parameter names, numbers, parenthesised groups and the
// one-argument functions log, log10, exp, pow10, abs, ispositive, isnegative.
double calcEquationWith(const my_string& equation, const TEquationLookup& lookup);

}  // namespace kestrune

#endif
