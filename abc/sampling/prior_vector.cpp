/*
 * Reads a model's priors, rules and equations from the .est file, sets their values and writes
 * them to tables and template tags. Names are collected while reading; pointers, rules and the
 * evaluation order follow once the file is read. Methods that produce new values set the simple
 * priors first and recompute the complex parameters last, whereas setting a single value leaves
 * the complex ones as they were. Numbered access uses the order of the file, but headers and rows
 * follow the order of the maps, so an index is no column number.
 */
#include "sampling/prior_vector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "sampling/equation.h"
#include "sampling/exception.h"
#include "sampling/number_text.h"
#include "sampling/text_lines.h"
#include "sampling/tokenizer.h"

namespace kestrune {

namespace {

// Tries in a row before the rules are taken as impossible to satisfy.
constexpr long maxRuleAttempts = 1000000;

TException fatal(const my_string& message) { return TException(message, _FATAL_ERROR); }

// The integer flag at the start of a parameters or complex-parameter line,
// its first field, written as any integer may be (1, 1.0, 1e0); false when
// that field is no integer. `rest` is what follows it, without the blanks
// and tabs after it.
bool readFlag(const std::string& line, long& flag, std::string_view& rest) {
    std::string_view text = withoutLeading(line, TSeparators::blanksAndTabs);
    // A carriage return ends the field too, so a flag at the end of a line from a Windows file is
    // still read.
    size_t end = text.find_first_of(" \t\r");
    if (end == std::string_view::npos) end = text.size();
    long long value;
    // A long may be narrower than a long long, as on Windows; the range test keeps the cast below
    // from changing the value.
    if (!readInteger(text.substr(0, end), value) || value < LONG_MIN || value > LONG_MAX) return false;
    flag = static_cast<long>(value);
    rest = withoutLeading(text.substr(end), TSeparators::blanksAndTabs);
    return true;
}

enum class Section { none, parameters, rules, complex };

}  // namespace

TPriorVector::TPriorVector(const my_string& fileName, TLog* logFile, TRandomGenerator* randomGenerator)
    : randomGenerator(randomGenerator), logFile(logFile) {
    readPriorsAndRules(fileName);
}

void TPriorVector::readPriorsAndRules(const my_string& name) {
    fileName = name;
    logFile->flush("- reading priors and rules from '" + name + "' ...");
    // On Linux a directory can be opened as a stream without an error, so the test of is_open
    // alone would not catch it.
    refuseDirectory(name.c_str());
    std::ifstream file(name.c_str());
    if (!file.is_open()) throw fatal("The .est file '" + name + "' could not be opened!");

    ModelLines lines;
    Section section = Section::none;
    std::string text;
    for (long number = 1; readWholeLine(file, text); ++number) {
        // Comments are cut off before the length is tested, so a long remark does not count toward
        // the limit.
        size_t comment = text.find("//");
        if (comment != std::string::npos) text.erase(comment);
        if (text.empty()) continue;
        if (static_cast<int>(text.size()) > my_string::maxLength)
            throw fatal("Line " + my_string(number) + " of the .est file '" + name + "' is longer than " +
                        my_string(my_string::maxLength) + " characters!");
        my_string line(text.c_str());
        // The header may stand anywhere in the line. The opening bracket keeps the first test from
        // matching "[COMPLEX PARAMETERS]".
        Section opened = line.contains("[PARAMETERS]")           ? Section::parameters
                         : line.contains("[RULES]")              ? Section::rules
                         : line.contains("[COMPLEX PARAMETERS]") ? Section::complex
                                                                 : Section::none;
        if (opened != Section::none) {
            // The parameters have to come first because readRuleLine looks each rule's first name
            // up among the priors already read.
            if (opened != Section::parameters && section == Section::none)
                throw fatal("Section '[PARAMETERS]]' is missing in the .est file '" + name + "'!");
            section = opened;
            continue;
        }
        // Lines before the first header match no branch and are skipped.
        if (section == Section::parameters) readPriorLine(text, lines);
        else if (section == Section::rules) readRuleLine(text, lines);
        else if (section == Section::complex) readComplexParameterLine(text, lines);
    }
    file.close();
    // A misspelt header leaves a model without parameters, whose runs would
    // fail later for another reason.
    if (section == Section::none) throw fatal("Section '[PARAMETERS]]' is missing in the .est file '" + name + "'!");

    // Pointers are taken once reading is over, when every name is known.
    for (const my_string& n : lines.simpleOrder) simplePriors.push_back(mapSimplePrior[n].get());
    for (const my_string& n : lines.combinedOrder) combinedPriors.push_back(mapCombinedPrior[n].get());
    for (const RuleLine& r : lines.rules) {
        // readRuleLine has made sure that this name exists, so the lookup adds no empty entry.
        TSimplePrior* first = mapSimplePrior[r.first].get();
        if (r.isEquation)
            rules.add(TEquationRule(first, r.sign, r.third));
        else
            rules.add(TRule(first, r.sign, mapSimplePrior[r.third].get()));
    }
    numSimplePrior = static_cast<int>(simplePriors.size());
    numCombinedPrior = static_cast<int>(combinedPriors.size());
    // Comes last because it needs the finished rules and the list of complex parameters.
    checkEquations();

    logFile->write(" done!");
    logFile->write("  -" + my_string(static_cast<int>(mapSimplePrior.size())) + " parameters");
    logFile->write("  -" + my_string(static_cast<int>(mapCombinedPrior.size())) + " combined parameters");
    logFile->write("  -" + my_string(rules.size()) + " rules");
}

void TPriorVector::readPriorLine(const std::string& text, ModelLines& lines) {
    my_string line(text.c_str());
    long flag = -1;
    std::string_view afterFlag;
    // A missing flag leaves the name empty, so both faults end in the same message below. The flag
    // itself must be 0 or 1.
    bool hasFlag = readFlag(text, flag, afterFlag);
    TTokenizer fields(afterFlag, fieldRules::singleSeparator);
    my_string priorName = hasFlag ? toMyString(fields.nextOrEmpty()) : my_string();
    if (priorName.empty() || (flag != 0 && flag != 1)) throw fatal("Problems reading prior (Line:' " + line + "')!");
    my_string type = toMyString(fields.nextOrEmpty());
    bool isNormal = type == "norm" || type == "lognorm";
    if (type != "unif" && type != "logunif" && !isNormal) throw fatal("Unknown prior type (Line: '" + line + "')!");
    // Every number of the line must be one, and finite: an empty field or a
    // word would otherwise count as 0.
    double numbers[4] = {0.0, 0.0, 0.0, 0.0};
    const char* names[4] = {"minimum", "maximum", "mean", "standard deviation"};
    // Uniform types read two numbers and normal types four; further fields on the line are
    // ignored.
    for (int i = 0; i < (isNormal ? 4 : 2); ++i) {
        std::string_view field = fields.nextOrEmpty();
        if (!readNumber(field, numbers[i]) || !std::isfinite(numbers[i]))
            throw fatal("The " + my_string(names[i]) + " of prior '" + priorName + "' is not a finite number (Line: '" +
                        line + "')!");
    }
    double min = numbers[0], max = numbers[1];
    bool isInt = flag == 1;
    std::unique_ptr<TSimplePrior> prior;
    if (type == "unif")
        prior = std::make_unique<TUniformPrior>(randomGenerator, priorName, min, max, isInt);
    else if (type == "logunif")
        prior = std::make_unique<TLogUniformPrior>(randomGenerator, priorName, min, max, isInt);
    else if (type == "norm")
        prior = std::make_unique<TNormalPrior>(randomGenerator, priorName, min, max, numbers[2], numbers[3], isInt);
    else
        prior = std::make_unique<TLogNormalPrior>(randomGenerator, priorName, min, max, numbers[2], numbers[3], isInt);
    // Tested after construction, so a line that is faulty in itself is reported for that first,
    // and before the map is changed, so the earlier prior is not replaced.
    refuseSecondDefinition(priorName, line);
    mapSimplePrior[priorName] = std::move(prior);
    lines.simpleOrder.push_back(priorName);
}

void TPriorVector::readRuleLine(const std::string& text, ModelLines& lines) {
    my_string line(text.c_str());
    TTokenizer fields(text, fieldRules::runsOfWhite);
    my_string first = toMyString(fields.nextOrEmpty());
    my_string sign = toMyString(fields.nextOrEmpty());
    my_string third = toMyString(fields.nextOrEmpty());
    if (first.empty() || third.empty() || (sign != "<" && sign != ">"))
        throw fatal("Problems reading rule (Line: '" + line + "')!");
    // Only a simple prior can stand on the left; a complex parameter is refused here.
    if (!mapSimplePrior.count(first))
        throw fatal("Problems reading rule: parameter '" + first + "' does not exist!");
    // The last field is true when the third word is not a simple prior known so far. A number, a
    // formula and the name of a complex parameter therefore all count as equations. As the third
    // word is a single field, "A < 2*B" is read whole, while anything after a further blank is
    // ignored.
    lines.rules.push_back({first, sign[0], third, mapSimplePrior.count(third) == 0});
}

void TPriorVector::readComplexParameterLine(const std::string& text, ModelLines& lines) {
    my_string line(text.c_str());
    long flag = 0;
    std::string_view afterFlag;
    bool hasFlag = readFlag(text, flag, afterFlag);
    TTokenizer words(afterFlag, fieldRules::complexParameterWords);
    my_string priorName = hasFlag ? toMyString(words.nextOrEmpty()) : my_string();
    my_string equals = toMyString(words.nextOrEmpty());
    // Everything after the equals sign is taken as it stands, so unlike that of a rule this
    // equation may contain blanks.
    my_string equation = toMyString(withoutLeading(words.rest(), TSeparators::blanksAndTabs));
    if (priorName.empty() || equation.empty() || equals != "=")
        throw fatal("Problems reading complex parameter (Line: '" + line + "')!");
    refuseSecondDefinition(priorName, line);
    // Any flag other than 0 makes the parameter an integer, where a prior's line accepts 0 and 1
    // alone.
    mapCombinedPrior[priorName] = std::make_unique<TCombinedPrior>(randomGenerator, priorName, equation, flag != 0);
    lines.combinedOrder.push_back(priorName);
}

void TPriorVector::refuseSecondDefinition(const my_string& name, const my_string& line) const {
    // A second definition would silently replace the first, and a complex
    // parameter named like a prior would give the table two such columns.
    if (mapSimplePrior.count(name) || mapCombinedPrior.count(name))
        throw fatal("The parameter '" + name + "' is defined twice in the .est file '" + fileName + "' (Line: '" +
                    line + "')!");
}

TException TPriorVector::equationError(const my_string& equation, const my_string& fault) const {
    return fatal("Problems reading equation '" + shownInMessage(equation.c_str()) + "' of the .est file '" + fileName +
                 "': " + fault + "!");
}

void TPriorVector::checkEquations() {
    // Simple and complex names are both valid in an equation, so one complex parameter may use
    // another.
    TEquationNames isName = [this](const my_string& name) { return getPriorFromName(name) != nullptr; };
    for (const TRule& rule : rules) {
        // A rule between two priors has no equation to examine.
        if (!rule.isEquation) continue;
        my_string fault = equationFault(rule.equation, isName);
        if (!fault.empty()) throw equationError(rule.equation, fault);
    }
    // Each complex parameter after those it uses, whatever their order in
    // the file; the file order decides among independent ones.
    std::vector<TCombinedPrior*> unique;
    std::map<TCombinedPrior*, std::vector<TCombinedPrior*>> uses;
    for (TCombinedPrior* c : combinedPriors) {
        if (uses.count(c)) continue;
        unique.push_back(c);
        std::vector<my_string> names;
        my_string fault = equationFault(c->equation, isName, &names);
        if (!fault.empty()) throw equationError(c->equation, fault);
        // Only complex parameters are recorded as dependencies; the simple priors have their
        // values before any equation is evaluated.
        std::vector<TCombinedPrior*>& used = uses[c];
        for (const my_string& n : names)
            if (!getSimplePriorFromName(n)) used.push_back(mapCombinedPrior[n].get());
    }
    combinedEvaluationOrder.clear();
    std::map<TCombinedPrior*, int> state;  // 1 while its uses are being ordered, 2 once ordered
    std::vector<TCombinedPrior*> path;
    // Depth first: a parameter is appended after everything it uses. If A uses B and the file
    // lists A first, order(A) calls order(B), B is appended and then A. Held in a std::function
    // because the lambda calls itself.
    std::function<void(TCombinedPrior*)> order = [&](TCombinedPrior* c) {
        if (state[c] == 2) return;
        path.push_back(c);
        // Meeting a parameter again while its own uses are still being ordered means that it
        // depends on itself. It has just been pushed a second time, so the message closes the
        // circle, as in 'A' -> 'B' -> 'A'; whatever led into the circle from outside is left out.
        if (state[c] == 1) {
            my_string cycle;
            for (size_t i = std::find(path.begin(), path.end(), c) - path.begin(); i < path.size(); ++i)
                cycle += (cycle.empty() ? "'" : " -> '") + path[i]->getName() + "'";
            throw fatal("The complex parameters of the .est file '" + fileName + "' depend on each other in a cycle: " +
                        cycle + "!");
        }
        state[c] = 1;
        for (TCombinedPrior* used : uses[c]) order(used);
        state[c] = 2;
        path.pop_back();
        combinedEvaluationOrder.push_back(c);
    };
    for (TCombinedPrior* c : unique) order(c);
}

// An equation is evaluated afresh on each call, from the values current at that moment.
double TPriorVector::secondValue(const TRule& rule) {
    return rule.isEquation ? calcEquation(rule.equation) : rule.second->curValue;
}

bool TPriorVector::ruleHolds(const TRule& rule) {
    double second = secondValue(rule);
    // Both comparisons are strict: equal values break the rule, and so does a second value that is
    // not a number.
    return rule.sign == '<' ? rule.first->curValue < second : rule.first->curValue > second;
}

// Returns the first broken rule in order, or null when all hold. The pointer leads into the rule
// list, so it needs no release.
const TRule* TPriorVector::brokenRule() {
    for (const TRule& rule : rules)
        if (!ruleHolds(rule)) return &rule;
    return nullptr;
}

TException TPriorVector::rulesNeverHeld(const TRule& rule) const {
    return TException("No parameter values that satisfy the rules of the .est file '" + fileName + "' were drawn in " +
                          my_string(maxRuleAttempts) + " attempts (rule '" + rule.text() + "' failed last)!",
                      _FATAL_ERROR);
}

void TPriorVector::getNewValues() {
    const TRule* broken = nullptr;
    for (long attempt = 0; attempt < maxRuleAttempts; ++attempt) {
        // After a broken rule all priors are drawn again, not just those in the rule. The accepted
        // vectors thus follow the priors restricted to the region the rules allow.
        for (auto& [name, prior] : mapSimplePrior) prior->changeCurrentValue();
        broken = brokenRule();
        if (!broken) {
            updateCombinedParameters();
            return;
        }
    }
    // The loop is left only after a failed attempt, so the pointer is not null here.
    throw rulesNeverHeld(*broken);
}

namespace {

// A proposal that is no number would reach the simulation program and every
// row of the chain; its width comes from 'rangeProp'.
void refuseUnboundedProposal(const TSimplePrior& p, double from, double v) {
    if (std::isfinite(v)) return;
    std::ostringstream text;
    text << "The MCMC proposal for the parameter '" << p.getName() << "' around " << from << " is " << v
         << ", not a finite number: its proposal width " << p.mcmcStep
         << " ('rangeProp' times the standard deviation of its retained calibration simulations) is too large!";
    throw TException(my_string(text.str().c_str()), _FATAL_ERROR);
}

}  // namespace

void TPriorVector::proposeAroundStart(const std::vector<double>& start) {
    for (size_t i = 0; i < simplePriors.size(); ++i) {
        TSimplePrior* p = simplePriors[i];
        double w = p->mcmcStep;
        // Uniform within half a width on either side of the start, then reflected at the limits.
        // With start 1, width 4 and the limits 0 and 10, the raw value lies between -1 and 3, and
        // -0.5 becomes 0.5.
        double v = start[i] + randomGenerator->getRand(0.0, w) - w / 2.0;
        if (v < p->lowerLimit) v = 2.0 * p->lowerLimit - v;
        if (v > p->upperLimit) v = 2.0 * p->upperLimit - v;
        refuseUnboundedProposal(*p, start[i], v);
        p->curValue = v;  // whole-vector proposals are not rounded
    }
}

void TPriorVector::getNewValuesMcmc() {
    std::vector<double> start;
    // The start is copied because proposeAroundStart overwrites curValue. Retries proposed around
    // a rejected value would wander away from the chain's current state.
    for (TSimplePrior* p : simplePriors) start.push_back(p->curValue);
    const TRule* broken = nullptr;
    for (long attempt = 0; attempt < maxRuleAttempts; ++attempt) {
        proposeAroundStart(start);
        broken = brokenRule();
        if (!broken) {
            updateCombinedParameters();
            return;
        }
    }
    throw rulesNeverHeld(*broken);
}

// Moves a single parameter. Its limits are first narrowed by the other parameters' current values,
// so the step is reflected at the rule's bound instead of being redrawn.
void TPriorVector::getNewValuesMcmc(const int& priorNumber) {
    TSimplePrior* p = simplePriors[priorNumber];
    double lo = p->lowerLimit, hi = p->upperLimit;
    for (const TRule& rule : rules) {
        if (rule.first->getName() == p->getName()) {
            // With limits 0 and 10 and the rule A < B where B is 6, moving A lowers the upper
            // bound to 6, and a raw value of 6.5 is reflected to 5.5.
            double s = secondValue(rule);
            if (rule.sign == '<' && s < hi) hi = s;
            if (rule.sign == '>' && s > lo) lo = s;
        } else if (!rule.isEquation && rule.second->getName() == p->getName()) {
            // Here the moved parameter is on the right, so the sides swap: A < B makes A's value a
            // lower bound for B.
            double f = rule.first->curValue;
            if (rule.sign == '<' && f > lo) lo = f;
            if (rule.sign == '>' && f < hi) hi = f;
        }
    }
    double w = p->mcmcStep;
    double v = p->curValue + randomGenerator->getRand(0.0, w) - w / 2.0;
    if (v < lo) v = 2.0 * lo - v;
    if (v > hi) v = 2.0 * hi - v;
    // Checked before the value is stored, so on an error the parameter keeps its current one.
    refuseUnboundedProposal(*p, p->curValue, v);
    // Unlike the whole-vector proposal, this one rounds integer parameters.
    p->setCurValue(v);
    updateCombinedParameters();
}

// Takes the values in the order of the file. Only the rules are tested, not the limits. On false
// the simple priors keep the rejected values and the complex ones their previous values, so the
// caller has to supply another vector before using either.
bool TPriorVector::getNewValuesPMC(const double* values) {
    for (int i = 0; i < numSimplePrior; ++i) simplePriors[i]->setCurValue(values[i]);
    if (brokenRule()) return false;
    updateCombinedParameters();
    return true;
}

void TPriorVector::updateCombinedParameters() {
    // The lookup reads curValue at the time of each call, so an equation sees the results of those
    // evaluated before it. This is why the evaluation order matters.
    TEquationLookup lookup = parameterLookup();
    for (TCombinedPrior* c : combinedEvaluationOrder)
        c->setCurValue(calcEquationWith(c->equation, lookup, c->getName()));
}

void TPriorVector::saveOldValues() {
    for (auto& [name, prior] : mapSimplePrior) prior->saveOldValue();
    // Complex parameters are saved along with the others, so resetOldValues restores a consistent
    // state without evaluating any equation.
    for (auto& [name, prior] : mapCombinedPrior) prior->saveOldValue();
}

void TPriorVector::resetOldValues() {
    for (auto& [name, prior] : mapSimplePrior) prior->resetOldValue();
    for (auto& [name, prior] : mapCombinedPrior) prior->resetOldValue();
}

void TPriorVector::setSimplePriorValue(const int& priorNumber, const double& value) {
    // Integer parameters are rounded. Complex parameters keep their values until
    // updateCombinedParameters runs.
    simplePriors[priorNumber]->setCurValue(value);
}

void TPriorVector::setSimplePriorValue(const my_string& name, const double& value) {
    // Accepts complex parameters too; an unknown name is ignored without an error.
    if (TPrior* prior = getPriorFromName(name)) prior->setCurValue(value);
}

void TPriorVector::setSimplePriorMCMCStep(const int& priorNumber, const double& proportion) {
    TSimplePrior* p = simplePriors[priorNumber];
    // The width is a share of the whole range: limits 0 and 10 with a proportion of 0.1 give 1.
    p->mcmcStep = (p->upperLimit - p->lowerLimit) * proportion;
}

double TPriorVector::getPriorDensity() {
    // The joint density is the product over independent priors. One value outside its limits makes
    // it 0, and a model without priors has 1.
    double density = 1.0;
    for (auto& [name, prior] : mapSimplePrior) density *= prior->getPriorDensity();
    return density;
}

double TPriorVector::getOldPriorDensity() {
    double density = 1.0;
    // Evaluated at the saved values, so saveOldValues must have run before; the current values are
    // not touched.
    for (auto& [name, prior] : mapSimplePrior) density *= prior->getPriorDensityFromValue(prior->oldValue);
    return density;
}

// Takes the values in the order of the file and leaves the current ones alone, so a candidate
// vector can be judged without setting it.
double TPriorVector::getPriorDensity(const double* values) {
    double density = 1.0;
    for (int i = 0; i < numSimplePrior; ++i) density *= simplePriors[i]->getPriorDensityFromValue(values[i]);
    return density;
}

TPrior* TPriorVector::getPriorFromName(const my_string& name) {
    if (TSimplePrior* simple = getSimplePriorFromName(name)) return simple;
    auto it = mapCombinedPrior.find(name);
    return it == mapCombinedPrior.end() ? nullptr : it->second.get();
}

TSimplePrior* TPriorVector::getSimplePriorFromName(const my_string& name) {
    // Uses find because the index operator would add an empty entry for each unknown name, which
    // the loops over the map would then dereference.
    auto it = mapSimplePrior.find(name);
    return it == mapSimplePrior.end() ? nullptr : it->second.get();
}

// Gives the number that the methods with a priorNumber expect, or -1 for an unknown name and for a
// complex parameter.
int TPriorVector::getNumberOfSimplePriorFromName(const my_string& name) const {
    for (int i = 0; i < numSimplePrior; ++i)
        if (simplePriors[i]->getName() == name) return i;
    return -1;
}

double TPriorVector::getValue(const my_string& name) {
    // The parameter found is also remembered in curPrior, which becomes null for an unknown name.
    curPrior = getPriorFromName(name);
    return curPrior ? curPrior->curValue : missingEquationValue;
}

bool TPriorVector::isPrior(const my_string& name) {
    curPrior = getPriorFromName(name);
    return curPrior != nullptr;
}

TEquationLookup TPriorVector::parameterLookup() {
    // Holds a pointer to this object, so the lookup must not outlive it. An unknown name returns
    // false and leaves value as it was.
    return [this](const my_string& name, double& value) {
        TPrior* prior = getPriorFromName(name);
        if (!prior) return false;
        value = prior->curValue;
        return true;
    };
}

double TPriorVector::calcEquation(const my_string& equation) { return calcEquationWith(equation, parameterLookup()); }

bool TPriorVector::isPriorTag(const my_string& token) { return isHyperprior(token) || isPrior(token); }

namespace {

bool isHyperpriorMark(char c) {
    return c == '!' || c == '#' || c == '$' || c == '%' || c == '&' || c == '@';
}

}  // namespace

bool TPriorVector::isHyperprior(const my_string& token) {
    if (token.empty() || !isHyperpriorMark(token[0])) return false;
    // The name is what follows the last mark: N in both "$2$N" and "&N". What stands between the
    // marks is not examined here.
    return isPrior(token.extract_after(token.find_last_of(token[0])));
}

bool TPriorVector::writeCurValueToFileFromName(const my_string& token, std::ostream& file, const TTagPlace& place) {
    // Marked tags are tried first. False from both attempts means that the token is no tag and
    // nothing has been written.
    if (writeCurValueWithHyperprior(token, file, place)) return true;
    TPrior* prior = getPriorFromName(token);
    if (!prior) return false;
    prior->writeCurValue(file);
    return true;
}

// A tag of the forms with a value: c, x, c, name. False when it has no
// second mark, the name being then the whole token.
bool TPriorVector::splitHyperpriorTag(const my_string& token, my_string& x, my_string& name) {
    // In "$2$N" the second mark is at index 2, so x is "2" and the name "N". It must be the same
    // character as the first.
    int p = token.find_first_of(token[0], 1);
    if (p <= 0) return false;
    x = token.extract_between(1, p);
    name = token.extract_after(p);
    return true;
}

// The value between the marks: a parameter's current value or a finite
// decimal number; false for anything else, which strtod would read as 0.
bool TPriorVector::hyperpriorValue(const my_string& x, double& value) {
    // A parameter's name is tried before a number, so the spread of a hyperprior can itself be a
    // parameter.
    if (TPrior* prior = getPriorFromName(x)) {
        value = prior->curValue;
        return true;
    }
    return readNumber(std::string_view(x.c_str()), value) && std::isfinite(value);
}

std::string TPriorVector::hyperpriorTagFault(const my_string& token) {
    // An empty result means no fault. Tags with '&' carry no value, so they have none to check.
    if (!isHyperprior(token) || token[0] == '&') return "";
    // Without a second mark ("$N", as in a shell script) the word is no tag
    // and stays as text.
    my_string x, name;
    // This splits at the second mark and isHyperprior at the last. For "$1$2$N" the name here is
    // "2$N", and if no such parameter exists the word stays as text.
    if (!splitHyperpriorTag(token, x, name) || getPriorFromName(name) == nullptr) return "";
    double value;
    if (!hyperpriorValue(x, value))
        return "holds '" + std::string(shownInMessage(x.c_str()).c_str()) + "' between its marks, which is neither a "
               "parameter nor a finite number";
    return "";
}

void TPriorVector::refuseFaultyHyperpriorTag(const my_string& token, const my_string& templateName, int lineNumber) {
    const std::string fault = hyperpriorTagFault(token);
    if (!fault.empty())
        throw TException("The hyperprior tag '" + shownInMessage(token.c_str()) + "' on line " + my_string(lineNumber) +
                             " of the simulation program input file '" + templateName + "' " + fault.c_str() + "!",
                         _FATAL_ERROR);
}

bool TPriorVector::writeCurValueWithHyperprior(const my_string& token, std::ostream& file, const TTagPlace& place) {
    if (token.empty() || !isHyperpriorMark(token[0])) return false;
    char c = token[0];
    my_string x, name = c == '&' ? token.extract_after(0) : token;
    // If the token has no second mark, name keeps the whole token with its mark, the lookup below
    // fails and the caller tries the token as a plain name.
    if (c != '&') splitHyperpriorTag(token, x, name);
    TPrior* prior = getPriorFromName(name);
    if (!prior) return false;
    double value = 0.0;
    if (c != '&' && !hyperpriorValue(x, value))
        throw TException("The hyperprior tag '" + shownInMessage(token.c_str()) + "' " + hyperpriorTagFault(token).c_str() + "!",
                         _FATAL_ERROR);
    // What the simulation program reads must be a number: a draw beyond the
    // doubles (10 to the 400th) or of no value (a log-normal around -5)
    // would reach it as inf or nan.
    auto refused = [&](const my_string& fault) {
        // An empty place is allowed and leaves the position out of the message; it is called only
        // when an error is built.
        my_string where = place ? " " + place() : my_string();
        return TException("The hyperprior tag '" + shownInMessage(token.c_str()) + "'" + where + " " + fault + "!",
                          _FATAL_ERROR);
    };
    const my_string around = "around the value " + numberText(prior->curValue) + " of '" + name + "'";
    // drawHyperPrior takes the logarithm of this value without testing it. The negated comparison
    // also refuses a value that is not a number.
    if (c == '#' && !(prior->curValue > 0.0))
        throw refused("cannot draw a log-normal value " + around + ", which is not above 0");
    // A gamma's mean and shape are its parameters: a negative mean or a
    // shape not above 0 has no draw (a mean of 0 draws 0), and the draw
    // takes the shape's whole part as an int.
    if (c == '%' && prior->curValue < 0.0) throw refused("cannot draw a gamma value " + around + ", which is below 0");
    // Written as a negated range so that a shape that is not a number is refused too. The upper
    // bound is 2 to the 31st, one past the largest 32-bit int.
    if (c == '%' && !(value > 0.0 && value < 2147483648.0))
        throw refused("cannot draw a gamma value of shape " + numberText(value) + " " + around +
                      (value > 0.0 ? ", the shape beyond 2147483647" : ", the shape not above 0"));
    double drawn = prior->drawHyperPrior(c, value);
    // Tested before writing, so a failed draw leaves nothing in the output.
    if (!std::isfinite(drawn)) throw refused("drew " + numberText(drawn) + " " + around + ", which is not a finite number");
    prior->writeValue(drawn, file);
    return true;
}

// Simple parameters come before complex ones, as in writeParameters. Both walk the same maps,
// which keeps names and values in the same columns.
void TPriorVector::writeHeader(std::ostream& file) const {
    writeHeaderSimplePriors(file);
    writeHeaderCombinedPriors(file);
}

void TPriorVector::writeHeaderSimplePriors(std::ostream& file) const {
    // The tab comes before each name, so the caller writes the first column itself and no tab is
    // left at the end.
    for (const auto& [name, prior] : mapSimplePrior) file << '\t' << name;
}

void TPriorVector::writeHeaderCombinedPriors(std::ostream& file) const {
    for (const auto& [name, prior] : mapCombinedPrior) file << '\t' << name;
}

void TPriorVector::writeParameters(std::ostream& file) const {
    writeParametersSimplePriors(file);
    writeParametersCombinedPriors(file);
}

void TPriorVector::writeParametersSimplePriors(std::ostream& file) const {
    // Must keep the order of writeHeaderSimplePriors; going through simplePriors instead would
    // give the order of the file and could put values under the wrong names.
    for (const auto& [name, prior] : mapSimplePrior) {
        file << '\t';
        prior->writeCurValue(file);
    }
}

void TPriorVector::writeParametersCombinedPriors(std::ostream& file) const {
    // Writes the stored values without evaluating the equations, so updateCombinedParameters has
    // to run after a simple prior is changed by hand.
    for (const auto& [name, prior] : mapCombinedPrior) {
        file << '\t';
        prior->writeCurValue(file);
    }
}

}  // namespace kestrune
