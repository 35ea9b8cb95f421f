#ifndef KESTRUNE_PMC_SIM_H
#define KESTRUNE_PMC_SIM_H

#include <memory>
#include <vector>

#include "newmat.h"
#include "sampling/output.h"
#include "sampling/sim.h"
#include "sampling/sim_database.h"

namespace kestrune {

// Population Monte Carlo ABC: the calibration table is the first population;
// every iteration retains the closest particles of the current population,
// weights them by importance and generates the next population by moving
// particles chosen by weight with a multivariate normal kernel. Every
// generated population is written to a table of its own.
class TPmcSim : public TSim {
public:
    TPmcSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator);

    int runSimulations() override;

    // Normalised importance weights of retained particles (standardised
    // vectors x_i with prior densities p_i): p_i over the sum over the
    // previous population's particles y_j of w_j exp(-(x_i - y_j)' SigmaInv
    // (x_i - y_j) / 2).
    static std::vector<double> importanceWeights(const std::vector<const double*>& particles,
                                                 const std::vector<double>& priorDensities,
                                                 const std::vector<const double*>& previousParticles,
                                                 const std::vector<double>& previousWeights,
                                                 const NEWMAT::SymmetricMatrix& SigmaInv);

    // The weights of the population retained last; for inspection.
    const std::vector<double>& lastWeights() const { return weights[static_cast<size_t>(currentDb)]; }

private:
    my_string calibrationFile;
    std::unique_ptr<TSimDatabase> mySimData[3];
    std::unique_ptr<TOutputVector> myOutputFiles;
    int numInterations;
    int particleSize;
    int lastParticleSize;
    int repeatsPerParameterVector;
    int nextDb = 1;
    int currentDb = 0;
    int oldDb = 2;
    double pmc_range_proportion;
    double tolerance;
    int numRetained;
    std::vector<double> weights[3];
    std::vector<double> paramMin;
    std::vector<double> paramMax;
    NEWMAT::SymmetricMatrix Sigma;
    NEWMAT::SymmetricMatrix Sigma_inv;
    NEWMAT::Matrix A;
    int numCaliSims;

    void initialCalibration();
    void performIteration(int t);
    void calculateWeights(int t);
    void calculateKernel();
    void generateParticles(int t);
    // Draws a vector by the kernel until it lies within the priors and the
    // rules; its values are then the priors' current values.
    void drawParticle(const std::vector<double>& cumulative, int j);
    double simulateParticle(int t, int j);
};

}  // namespace kestrune

#endif
