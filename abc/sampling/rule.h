#ifndef KESTRUNE_RULE_H
#define KESTRUNE_RULE_H

#include <vector>

#include "sampling/my_string.h"
#include "sampling/prior.h"

namespace kestrune {

// A restriction of the joint prior: first < or > second (another simple
// prior, or an equation). Equal values never satisfy a rule.
class TRule {
public:
    TRule() = default;
    TRule(TSimplePrior* first, char sign, TSimplePrior* second);

    // The rule as written in the model file, for messages.
    my_string text() const;

    TSimplePrior* first = nullptr;
    TSimplePrior* second = nullptr;
    char sign = '<';
    bool isEquation = false;
    my_string equation;
};

class TEquationRule : public TRule {
public:
    TEquationRule(TSimplePrior* first, char sign, const my_string& equation);
};

// The rules of a model file in file order.
class TRuleVector {
public:
    void add(const TRule& rule) { vecRule.push_back(rule); }
    std::vector<TRule>::iterator begin() { return vecRule.begin(); }
    std::vector<TRule>::iterator end() { return vecRule.end(); }
    std::vector<TRule>::const_iterator begin() const { return vecRule.begin(); }
    std::vector<TRule>::const_iterator end() const { return vecRule.end(); }
    int size() const { return static_cast<int>(vecRule.size()); }

private:
    std::vector<TRule> vecRule;
};

}  // namespace kestrune

#endif
