/*
 * Builds rules that compare a prior with another prior or an equation, and renders them as text.
 */
#include "sampling/rule.h"

namespace kestrune {

TRule::TRule(TSimplePrior* first, char sign, TSimplePrior* second) : first(first), second(second), sign(sign) {}

my_string TRule::text() const {
    my_string result = first ? first->getName() : my_string();
    result += ' ';
    result += sign;
    result += ' ';
    result += isEquation ? equation : (second ? second->getName() : my_string());
    return result;
}

// Adds no fields of its own, so copying it into a TRuleVector as a plain TRule loses nothing.
TEquationRule::TEquationRule(TSimplePrior* first, char sign, const my_string& equation) : TRule(first, sign, nullptr) {
    isEquation = true;
    this->equation = equation;
}

}  // namespace kestrune
