#ifndef KESTRUNE_EQUATION_H
#define KESTRUNE_EQUATION_H

#include <functional>
#include <vector>

#include "sampling/my_string.h"

namespace kestrune {

// Looks a word of an equation up: true, with its value, when it names a
// parameter.
using TEquationLookup = std::function<bool(const my_string& name, double& value)>;
// Tells whether a word of an equation names a parameter.
using TEquationNames = std::function<bool(const my_string& name)>;

// The value of a name that is no parameter (getValue of the model).
constexpr double missingEquationValue = -99999.0;

// An equation holds operands (parameter names, numbers such as 4, 0.5 or
// 2.5e-8, parenthesised groups and the one-argument functions log, log10,
// exp, pow10, abs, ispositive, isnegative) with one of + - * / between every
// two of them. It is evaluated strictly from left to right, without
// precedence: 2 + 3 * 4 is 20.
//
// Evaluates an equation that equationFault accepts; a malformed one raises
// an error quoting it, as does a division by zero. The equation of a complex
// parameter (named by complexParameter) must keep every step a finite
// number: a step that is not (log(-1), exp(1000), 1e308 * 10) raises an
// error naming the parameter, the step and the values of the parameters
// the equation read.
double calcEquationWith(const my_string& equation, const TEquationLookup& lookup,
                        const my_string& complexParameter = my_string());

// Why the equation cannot be evaluated, empty when it can: a word that is
// neither a parameter nor a number, a bracket without its partner, empty
// brackets, an operator without an operand on either side, two operands
// without an operator, an unknown function, a number that is not finite
// (nan, inf, 1e400). The parameter names it uses are
// appended to namesUsed when given.
my_string equationFault(const my_string& equation, const TEquationNames& isName,
                        std::vector<my_string>* namesUsed = nullptr);

}  // namespace kestrune

#endif
