#ifndef KESTRUNE_PRIOR_H
#define KESTRUNE_PRIOR_H

#include <ostream>

#include "sampling/my_string.h"
#include "sampling/random_generator.h"

namespace kestrune {

// One named parameter of the model file with its current and saved value.
class TPrior {
public:
    TPrior(TRandomGenerator* randomGenerator, const my_string& name, bool isInt);

    const my_string& getName() const { return name; }
    bool isInteger() const { return isInt; }

    void setCurValue(double value);
    void makeCurValueInt();
    void saveOldValue() { oldValue = curValue; }
    void resetOldValue() { curValue = oldValue; }

    // A number as this parameter is written into files: integer parameters
    // truncated toward zero, others in the stream's default form.
    void writeValue(const double& value, std::ostream& file) const;
    void writeCurValue(std::ostream& file) const { writeValue(curValue, file); }

    // A value drawn around curValue by the hyperprior of a template tag's
    // mark: '!', '#', '$', '%' and '@' with their value x, '&' without.
    double drawHyperPrior(char mark, double x);

    // Values drawn around curValue and written with writeValue.
    void writeHyperPriorNormalPositive(const double& sd, std::ostream& file);
    void writeHyperPriorLognormal(const double& sd, std::ostream& file);
    void writeHyperPriorNormal(const double& sd, std::ostream& file);
    void writeHyperPriorGamma(const double& shape, std::ostream& file);
    void writeHyperPriorBeta(std::ostream& file);
    void writeHyperPriorLognormalParametersInLog10Scale(const double& sd, std::ostream& file);

    double curValue;
    double oldValue;

protected:
    my_string name;
    bool isInt;
    TRandomGenerator* randomGenerator;
};

// A prior drawn from a distribution confined to [lowerLimit, upperLimit].
class TSimplePrior : public TPrior {
public:
    TSimplePrior(TRandomGenerator* randomGenerator, const my_string& name, double min, double max, bool isInt);
    virtual ~TSimplePrior() = default;

    virtual void changeCurrentValue();
    virtual double getPriorDensity();
    virtual void changeCurrentValueWithLimits(const double& min, const double& max);
    virtual double getPriorDensityFromValue(const double& value);
    virtual void scale(const double& max, const double& min);

    double mcmcStep;
    double upperLimit;
    double lowerLimit;

protected:
    // Common part of every density: equal limits give 1, values outside 0.
    // Returns true when the density is decided by the limits alone.
    bool densityFromLimits(const double& value, double& density) const;
};

class TUniformPrior : public TSimplePrior {
public:
    TUniformPrior(TRandomGenerator* randomGenerator, const my_string& name, double min, double max, bool isInt);
    void changeCurrentValueWithLimits(const double& min, const double& max) override;
    double getPriorDensityFromValue(const double& value) override;
};

class TLogUniformPrior : public TSimplePrior {
public:
    TLogUniformPrior(TRandomGenerator* randomGenerator, const my_string& name, double min, double max, bool isInt);
    void changeCurrentValueWithLimits(const double& min, const double& max) override;
    double getPriorDensityFromValue(const double& value) override;
};

class TNormalPrior : public TSimplePrior {
public:
    TNormalPrior(TRandomGenerator* randomGenerator, const my_string& name, double min, double max, double mean,
                 double sigma, bool isInt);
    void changeCurrentValueWithLimits(const double& min, const double& max) override;
    double getPriorDensityFromValue(const double& value) override;
    void scale(const double& max, const double& min) override;

    double mean;
    double sigma;

protected:
    // One draw of the untruncated distribution.
    virtual double drawOnce();
};

class TLogNormalPrior : public TNormalPrior {
public:
    TLogNormalPrior(TRandomGenerator* randomGenerator, const my_string& name, double min, double max, double mean,
                    double sigma, bool isInt);
    double getPriorDensityFromValue(const double& value) override;
    void scale(const double& max, const double& min) override;

    double meanInX;
    double sigmaInX;

protected:
    double drawOnce() override;

private:
    void deriveLogParameters();
};

// A complex parameter: its value is computed from an equation of others.
class TCombinedPrior : public TPrior {
public:
    TCombinedPrior(TRandomGenerator* randomGenerator, const my_string& name, const my_string& equation, bool isInt);

    my_string equation;
};

// Redraws of a truncated prior in a row before its limits are taken as
// holding none of the distribution.
constexpr long maxTruncatedDrawAttempts = 1000000;

}  // namespace kestrune

#endif
