#ifndef KESTRUNE_INDEPENDANT_MEASURES_ESTIMATION_H
#define KESTRUNE_INDEPENDANT_MEASURES_ESTIMATION_H

#include "estimation/base_estimation.h"

namespace kestrune {

// Treats every observed data set as an independent replicate of one and the
// same parameter vector: one rejection on the summed distances, one
// regression, and a posterior whose likelihood is the product of the
// replicates' likelihoods under the regression model.
class TIndependantMeasuresEstimation : public TBaseEstimation {
public:
    TIndependantMeasuresEstimation(TParameters* parameters, TRandomGenerator* generator, TLog* log);

    void performEstimations() override;
    void makeRejection();
    NEWMAT::Matrix calculate_T_j() override;
    NEWMAT::ColumnVector calculate_v_j(NEWMAT::ColumnVector theta_j) override;
    void printMarginalDensity(int estimation);

private:
    bool v_jPrecomputed = false;
    NEWMAT::ColumnVector v_jPreComputedPart;

    int numReplicates() const { return myObsData->numObsDataSets; }
};

}  // namespace kestrune

#endif
