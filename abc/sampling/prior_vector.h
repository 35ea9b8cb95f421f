#ifndef KESTRUNE_PRIOR_VECTOR_H
#define KESTRUNE_PRIOR_VECTOR_H

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sampling/equation.h"
#include "sampling/exception.h"
#include "sampling/log.h"
#include "sampling/my_string.h"
#include "sampling/prior.h"
#include "sampling/random_generator.h"
#include "sampling/rule.h"

namespace kestrune {

// The model of one analysis, read from the model file: its simple priors,
// complex parameters and rules.
//
// Two orders are kept apart: name order (byte-wise) for fresh draws, output
// columns and densities of current or saved values; file order for access by
// index and whole-vector proposals. Complex parameters are computed in the
// order of their dependencies.
class TPriorVector {
public:
    TPriorVector(const my_string& fileName, TLog* logFile, TRandomGenerator* randomGenerator);
    TPriorVector(const TPriorVector&) = delete;
    TPriorVector& operator=(const TPriorVector&) = delete;

    void readPriorsAndRules(const my_string& fileName);

    // Drawing. Each raises an error after a million vectors in a row that
    // break the rules.
    void getNewValues();
    void getNewValuesMcmc();
    void getNewValuesMcmc(const int& priorNumber);
    bool getNewValuesPMC(const double* values);
    void updateCombinedParameters();
    void saveOldValues();
    void resetOldValues();
    void setSimplePriorValue(const int& priorNumber, const double& value);
    void setSimplePriorValue(const my_string& name, const double& value);
    void setSimplePriorMCMCStep(const int& priorNumber, const double& proportion);

    double getPriorDensity();
    double getOldPriorDensity();
    double getPriorDensity(const double* values);

    TPrior* getPriorFromName(const my_string& name);
    TSimplePrior* getSimplePriorFromName(const my_string& name);
    int getNumberOfSimplePriorFromName(const my_string& name) const;
    double getValue(const my_string& name);
    bool isPrior(const my_string& name);
    double calcEquation(const my_string& equation);
    // The current values of the parameters, as equations look them up.
    TEquationLookup parameterLookup();

    // Template tags: parameter names and hyperprior tags.
    bool isPriorTag(const my_string& token);
    bool isHyperprior(const my_string& token);
    // `place` tells where a tag stands ("on line 3 of the simulation program
    // input file 'sim.par'"), asked only for an error: a hyperprior draw
    // that is no finite number, or a log-normal draw around a value that is
    // not above 0, ends the run naming the tag, its place and the value.
    using TTagPlace = std::function<my_string()>;
    bool writeCurValueToFileFromName(const my_string& token, std::ostream& file, const TTagPlace& place = {});
    bool writeCurValueWithHyperprior(const my_string& token, std::ostream& file, const TTagPlace& place = {});
    // Why a hyperprior tag cannot be written (a value between its marks that
    // is neither a parameter nor a finite number), or "" when it can.
    std::string hyperpriorTagFault(const my_string& token);
    // The same as the error that ends the run, naming the tag, the line and
    // the template, before anything is rewritten.
    void refuseFaultyHyperpriorTag(const my_string& token, const my_string& templateName, int lineNumber);

    // Output tables: a tab before every name or value, no line end.
    void writeHeader(std::ostream& file) const;
    void writeHeaderSimplePriors(std::ostream& file) const;
    void writeHeaderCombinedPriors(std::ostream& file) const;
    void writeParameters(std::ostream& file) const;
    void writeParametersSimplePriors(std::ostream& file) const;
    void writeParametersCombinedPriors(std::ostream& file) const;

    const TRuleVector& getRules() const { return rules; }

    // File order; read directly by the samplers and the calibration.
    int numSimplePrior = 0;
    int numCombinedPrior = 0;
    std::vector<TSimplePrior*> simplePriors;
    std::vector<TCombinedPrior*> combinedPriors;

private:
    static bool splitHyperpriorTag(const my_string& token, my_string& x, my_string& name);
    bool hyperpriorValue(const my_string& x, double& value);
    struct RuleLine {
        my_string first;
        char sign;
        my_string third;
        bool isEquation;
    };
    // What the lines of the model file define, in file order.
    struct ModelLines {
        std::vector<my_string> simpleOrder, combinedOrder;
        std::vector<RuleLine> rules;
    };

    TRandomGenerator* randomGenerator;
    TLog* logFile;
    my_string fileName;
    std::map<my_string, std::unique_ptr<TSimplePrior>> mapSimplePrior;
    std::map<my_string, std::unique_ptr<TCombinedPrior>> mapCombinedPrior;
    TRuleVector rules;
    // Every complex parameter once, each after the complex parameters that
    // its equation uses.
    std::vector<TCombinedPrior*> combinedEvaluationOrder;
    TPrior* curPrior = nullptr;

    void readPriorLine(const std::string& text, ModelLines& lines);
    void readRuleLine(const std::string& text, ModelLines& lines);
    void readComplexParameterLine(const std::string& text, ModelLines& lines);
    // A name may stand for one parameter only, simple or complex.
    void refuseSecondDefinition(const my_string& name, const my_string& line) const;
    // Refuses malformed equations of rules and complex parameters, and
    // complex parameters that depend on themselves; orders the rest.
    void checkEquations();
    TException equationError(const my_string& equation, const my_string& fault) const;

    double secondValue(const TRule& rule);
    bool ruleHolds(const TRule& rule);
    // The first rule that does not hold, or null.
    const TRule* brokenRule();
    TException rulesNeverHeld(const TRule& rule) const;
    void proposeAroundStart(const std::vector<double>& start);
};

}  // namespace kestrune

#endif
