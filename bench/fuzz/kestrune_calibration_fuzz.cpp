// Any bytes as a calibration file of the linear-Gaussian fixture (lg.est,
// lg.obs, the built-in simulator): five rows read, then variances, distances,
// threshold, retained rows, proposal widths, a starting point and the
// particle helpers of the PMC sampler. Each step may refuse; none may crash
// or touch memory it does not own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestrune_fuzz_run.h"
#include "newmat.h"
#include "sampling/sim_database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz::kestruneWorkspace();
    static fuzz::LinearGaussianRun run;
    std::string path = fuzz::input_file(bytes, size, "fuzzed_calibration.txt");
    fuzz::refusing([&] {
        kestrune::TSimDatabase table(path.c_str(), 5, run.data.get(), run.inputFiles.get(), &run.log);
        table.calculateMeanVariances();
        table.calculateDistances();
        table.getThreshold(0.5);
        table.fillArrayOfSimsBelowThreshold();
        fuzz::refusing([&] { table.setMcmcRanges(1.0f); });
        fuzz::refusing([&] { table.setPriorStartingConditionsAtRandom(0.3); });
        table.setPriorStartingConditionsFromBestSimulation();
        std::vector<double> min, max;
        table.calculateMinMaxofParameters(min, max);
        table.standardizeRetainedParameters(min, max);
        std::vector<double> weights(static_cast<size_t>(table.getNumRetained()), 1.0);
        NEWMAT::SymmetricMatrix sigma;
        table.calculateWeightedSigmaOfRetainedParameters(sigma, weights.data());
        for (int i = 0; i < table.getNumRetained(); ++i) table.getPriorDensityOneRetainedSim(i);
    });
    return 0;
}
