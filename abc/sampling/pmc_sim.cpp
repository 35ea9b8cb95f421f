/*
 * Runs a population Monte Carlo sampler. A calibration set is the first population; each iteration
 * retains simulations by a distance threshold, weights them and draws new particles from a
 * Gaussian kernel around them. Three databases rotate through the roles current, next and old, so
 * the previous retained particles stay at hand for the weights. The weights of the current
 * population lie in slot nextDb, which the rotation turns into currentDb. Within an iteration
 * calculateWeights must precede calculateKernel, because it needs the Sigma_inv of the kernel that
 * drew the current population.
 */
#include "sampling/pmc_sim.h"

#include <climits>
#include <cmath>

#include "newmatap.h"
#include "sampling/exception.h"
#include "sampling/progress_line.h"

namespace kestrune {

namespace {

// Kernel draws in a row before the priors and rules are taken as leaving no
// room for a particle.
constexpr long maxParticleAttempts = 1000000;

TException error(const my_string& message) { return TException(message, _FATAL_ERROR); }

}  // namespace

TPmcSim::TPmcSim(TParameters* gotParameters, TLog* logFile, TRandomGenerator* randomGenerator)
    : TSim(gotParameters, logFile, randomGenerator) {
    // Without calName this stays empty, and initialCalibration then simulates the calibration set
    // instead of loading it.
    calibrationFile = gotParameters->getParameter("calName", false);
    logFile->write("- parameters for PMC run:");
    numInterations = gotParameters->getIntParameter("numInterations", true, 1);
    logFile->write("  - number of iterations is set to " + my_string(numInterations));
    particleSize = gotParameters->getIntParameter("sampleSize", true, 1);
    logFile->write("  - sample size is set to " + my_string(particleSize));
    lastParticleSize = gotParameters->getIntParameter("lastSampleSize", false, INT_MIN);
    // A missing key gives 0, so leaving it out and giving zero or a negative number all mean the
    // same size as the other iterations.
    if (lastParticleSize <= 0) lastParticleSize = particleSize;
    logFile->write("  - sample size of last iteration is set to " + my_string(lastParticleSize));
    tolerance = gotParameters->getFiniteParameter("tolerance");
    logFile->write("  - tolerance is set to " + my_string(tolerance));
    // The product is truncated: a sampleSize of 1000 with a tolerance of 0.25 retains 250, while
    // 10 with 0.05 gives 0.5, hence 0, and is refused below.
    numRetained = countFrom(static_cast<double>(particleSize) * tolerance);
    if (numRetained <= 0) throw error("Given the defined threshold, no simulations is retained!");
    if (particleSize < numRetained) throw error("Given the defined threshold, all simulations are retained!");
    logFile->write("  - " + my_string(numRetained) + "simulations will be used to generate the next population");
    pmc_range_proportion = gotParameters->getFiniteParameter("rangeProp", false);
    // A missing key gives 0.0, so it takes the default of 2.0 just as a value that is not positive
    // does.
    if (!(pmc_range_proportion > 0.0)) pmc_range_proportion = 2.0;
    logFile->write("  - range proportion is set to " + my_string(pmc_range_proportion));
    numCaliSims = gotParameters->getIntParameter("numCaliSims", true, 0);
    // Iteration 0 picks its numRetained simulations from the calibration set, which must hold at
    // least that many.
    if (numCaliSims < numRetained)
        throw error("Less calibration simulations than simulations to retain in the first iteration!");
    repeatsPerParameterVector = gotParameters->getIntParameter("runsPerParameterVector", false, 0);
    // At least one repeat is needed, since simulateParticle divides by this number.
    if (repeatsPerParameterVector == 0) repeatsPerParameterVector = 1;
    logFile->write("  - " + my_string(repeatsPerParameterVector) + " repeats per parameter vector");
    // The kernel has one dimension per simple prior.
    if (inputFiles->priors->numSimplePrior == 0)
        throw error("A PMC run needs at least one simple prior in the .est file!");
    TSimDatabase::requireMemoryFor("numCaliSims", numCaliSims, myData.get(), inputFiles.get());
    // Two tables of sampleSize rows, one of them later of lastSampleSize.
    TSimDatabase::requireMemoryFor("sampleSize", 2 * static_cast<long long>(particleSize), myData.get(),
                                   inputFiles.get());
    TSimDatabase::requireMemoryFor("lastSampleSize", lastParticleSize, myData.get(), inputFiles.get());
}

void TPmcSim::initialCalibration() {
    logFile->write("  - calibration:");
    if (calibrationFile.empty())
        mySimData[0] = performCalibratingSimulations(numCaliSims);
    else
        mySimData[0] = std::make_unique<TSimDatabase>(calibrationFile, numCaliSims, myData.get(), inputFiles.get(),
                                                      logFile);
    mySimData[0]->calculateMeanVariances();
    if (doLinearComb)
        mySimData[0]->calculateDistances(myLinearComb.get());
    else
        mySimData[0]->calculateDistances();
}

int TPmcSim::runSimulations() {
    logFile->write("- Performing PMC iteration:");
    initialCalibration();
    // Slot 0 already holds the calibration set; the other two start as empty populations of
    // particleSize.
    for (int i = 1; i < 3; ++i)
        mySimData[i] = std::make_unique<TSimDatabase>(particleSize, myData.get(), inputFiles.get(), logFile);
    currentDb = 0;
    nextDb = 1;
    oldDb = 2;
    for (int t = 0; t < numInterations; ++t) {
        performIteration(t);
        // The slot of the old population is the one reused. The roles (current, next, old) go from
        // (0, 1, 2) to (1, 2, 0) and then (2, 0, 1), so the population just used becomes old and
        // is not emptied in the following iteration.
        int former = oldDb;
        oldDb = currentDb;
        currentDb = nextDb;
        nextDb = former;
    }
    return 1;
}

void TPmcSim::performIteration(int t) {
    logFile->write("  - iteration " + my_string(t));
    TSimDatabase& current = *mySimData[currentDb];
    current.setThreshold(numRetained);
    current.fillArrayOfSimsBelowThreshold();
    logFile->write("    - threshold is " + my_string(current.getCurrentThreshold()));
    logFile->flush("    - calculating weights ...");
    // The ranges are taken once, from the first retained set, and kept. Later populations are
    // standardized on the same scale, without which the differences between current and previous
    // particles in importanceWeights would have no meaning.
    if (t == 0) current.calculateMinMaxofParameters(paramMin, paramMax);
    current.standardizeRetainedParameters(paramMin, paramMax);
    calculateWeights(t);
    calculateKernel();
    logFile->write(" done!");
    // This must come before the next database is emptied, since both that call and
    // generateParticles use the new size.
    if (t == numInterations - 1) particleSize = lastParticleSize;
    mySimData[nextDb]->empty(particleSize);
    generateParticles(t);
}

// Each weight is the prior density divided by the weighted sum of Gaussian kernels from the
// previous particles, and the results are scaled to sum to 1. With one dimension, SigmaInv of 1,
// one previous particle at 0 and equal priors, particles at 0 and 1 have kernels 1 and 0.607,
// which gives the weights 0.378 and 0.622.
std::vector<double> TPmcSim::importanceWeights(const std::vector<const double*>& particles,
                                               const std::vector<double>& priorDensities,
                                               const std::vector<const double*>& previousParticles,
                                               const std::vector<double>& previousWeights,
                                               const NEWMAT::SymmetricMatrix& SigmaInv) {
    // The dimension comes from the matrix, so each particle pointer must lead to at least this
    // many values.
    int p = SigmaInv.Nrows();
    std::vector<double> result(particles.size());
    std::vector<double> d(static_cast<size_t>(p));
    double total = 0.0;
    for (size_t i = 0; i < particles.size(); ++i) {
        double kernel = 0.0;
        for (size_t j = 0; j < previousParticles.size(); ++j) {
            for (int k = 0; k < p; ++k) d[static_cast<size_t>(k)] = particles[i][k] - previousParticles[j][k];
            double form = 0.0;
            for (int a = 0; a < p; ++a)
                for (int b = 0; b < p; ++b)
                    form += d[static_cast<size_t>(a)] * SigmaInv.element(a, b) * d[static_cast<size_t>(b)];
            // The normalizing constant of the Gaussian is left out because it is the same in every
            // term and cancels in the division by total.
            kernel += previousWeights[j] * std::exp(-0.5 * form);
        }
        result[i] = priorDensities[i] / kernel;
        total += result[i];
    }
    for (double& w : result) w /= total;
    return result;
}

void TPmcSim::calculateWeights(int t) {
    const TSimDatabase& current = *mySimData[currentDb];
    int m = current.getNumRetained();
    // The slot nextDb is free to write, as weights[currentDb] still holds the weights of the
    // previous population, which are read below.
    std::vector<double>& w = weights[nextDb];
    // The calibration set was not drawn from a kernel, so its retained simulations all get the
    // same weight.
    if (t == 0) {
        w.assign(static_cast<size_t>(m), 1.0 / numRetained);
        return;
    }
    const TSimDatabase& previous = *mySimData[oldDb];
    std::vector<const double*> particles, previousParticles;
    std::vector<double> densities;
    for (int i = 0; i < m; ++i) {
        particles.push_back(current.getStandardizedParameters(i));
        densities.push_back(current.getPriorDensityOneRetainedSim(i));
    }
    for (int j = 0; j < previous.getNumRetained(); ++j) previousParticles.push_back(previous.getStandardizedParameters(j));
    // Sigma_inv is still the one from the previous iteration here, which matches the kernel these
    // particles were drawn from.
    w = importanceWeights(particles, densities, previousParticles, weights[currentDb], Sigma_inv);
}

void TPmcSim::calculateKernel() {
    mySimData[currentDb]->calculateWeightedSigmaOfRetainedParameters(Sigma, weights[nextDb].data());
    // Widening the covariance spreads the new particles further than the retained ones; with the
    // default of 2.0 every variance is doubled.
    Sigma *= pmc_range_proportion;
    try {
        // The factorization fails when Sigma is not positive definite, for instance when a
        // parameter does not vary among the retained simulations. The library's exception is
        // turned into a TException below.
        NEWMAT::LowerTriangularMatrix factor = NEWMAT::Cholesky(Sigma);
        A = factor;
        Sigma_inv = Sigma.i();
    } catch (const RBD_COMMON::BaseException&) {
        throw error("Problems solving the Cholesky decomposition of Sigma!");
    }
}

void TPmcSim::generateParticles(int t) {
    const std::vector<double>& w = weights[nextDb];
    std::vector<double> cumulative(w.size());
    double sum = 0.0;
    // The running sums let drawParticle choose by weight: 0.2, 0.5 and 0.3 become 0.2, 0.7 and
    // 1.0.
    for (size_t i = 0; i < w.size(); ++i) cumulative[i] = sum += w[i];

    myOutputFiles = std::make_unique<TOutputVector>("1", outName + "_iteration_" + my_string(t), myData.get(),
                                                    inputFiles.get(), addDistanceToOutputfile,
                                                    writeSeparateOutputFiles, "");
    if (doLinearComb)
        myOutputFiles->writeHeader(myLinearComb.get());
    else
        myOutputFiles->writeHeader();
    my_string text = "    - generating " + my_string(particleSize) + " particles ...";
    TProgressLine progress(logFile, text);
    for (int j = 0; j < particleSize; ++j) {
        drawParticle(cumulative, j);
        // The particle is passed on through inputFiles, which drawParticle has just filled, so the
        // two calls must stay in this order.
        double distance = simulateParticle(t, j);
        if (doLinearComb)
            myOutputFiles->writeSimulations(j, myLinearComb.get(), distance);
        else
            myOutputFiles->writeSimulations(j, distance);
        mySimData[nextDb]->addSimToDB(myData.get(), inputFiles.get(), distance);
        progress.show(j, particleSize);
    }
    progress.close(text + " done in " + my_string(progress.minutes()) + "min!");
    myOutputFiles.reset();
}

void TPmcSim::drawParticle(const std::vector<double>& cumulative, int j) {
    const TSimDatabase& current = *mySimData[currentDb];
    int p = static_cast<int>(paramMin.size());
    std::vector<double> z(static_cast<size_t>(p)), values(static_cast<size_t>(p));
    for (long attempt = 0; attempt < maxParticleAttempts; ++attempt) {
        double u = randomGenerator->getRand();
        // The first running sum not below u is chosen: with 0.2, 0.7 and 1.0, a u of 0.6 selects
        // index 1. The search stops at the last index, so a final sum rounded to just under 1
        // cannot lead past the end.
        size_t chosen = 0;
        while (chosen + 1 < cumulative.size() && cumulative[chosen] < u) ++chosen;
        for (int k = 0; k < p; ++k) z[static_cast<size_t>(k)] = randomGenerator->getNormalRandom(0.0, 1.0);
        const double* x = current.getStandardizedParameters(static_cast<int>(chosen));
        for (int k = 0; k < p; ++k) {
            double component = x[k];
            // A is lower triangular, so row k needs only the first k + 1 normals. Multiplying
            // independent normals by this factor gives them the covariance Sigma. element() counts
            // from 0.
            for (int l = 0; l <= k; ++l) component += A.element(k, l) * z[static_cast<size_t>(l)];
            // This undoes the standardization: with a minimum of 10 and a maximum of 30, a
            // component of 0.5 becomes 20. Components outside 0 to 1 are possible and land outside
            // the first retained range.
            values[static_cast<size_t>(k)] =
                (paramMax[static_cast<size_t>(k)] - paramMin[static_cast<size_t>(k)]) * component +
                paramMin[static_cast<size_t>(k)];
        }
        // The input files are attempted only for values with a nonzero prior density. After a
        // refusal both the starting particle and the normals are drawn anew.
        if (inputFiles->getPriorDensity(values.data()) != 0.0 && inputFiles->creatNewInputFilesPMC(values.data(), j))
            return;
    }
    throw error("No particle within the priors and rules of the model was drawn in " + my_string(maxParticleAttempts) +
                " attempts!");
}

double TPmcSim::simulateParticle(int t, int j) {
    double sum = 0.0;
    for (int r = 0; r < repeatsPerParameterVector; ++r) {
        inputFiles->performSimulations(j);
        myData->calculateSumStats(j, "simulation " + my_string(j) + " of iteration " + my_string(t));
        sum += calcDistance();
    }
    // Only the distance is averaged; the statistics in myData are calculated again in every
    // repeat.
    return sum / repeatsPerParameterVector;
}

}  // namespace kestrune
