#ifndef KESTRUNE_ESTIMATOR_H
#define KESTRUNE_ESTIMATOR_H

#include <memory>

#include "estimation/base_estimation.h"

namespace kestrune {

// Chooses the estimation that estimationType names and runs it.
class TEstimator {
public:
    TEstimator(TParameters* parameters, TRandomGenerator* generator, TLog* log);
    ~TEstimator();
    void performEstimations();

private:
    TRandomGenerator* randomGenerator;
    TLog* logfile;
    TParameters* myParameters;
    std::unique_ptr<TBaseEstimation> myEstimation;
};

}  // namespace kestrune

#endif
