// Any bytes as a simulations table for the small estimation fixture
// (one.obs): read with the parameter columns 2-3, scaled, standardised, and
// every kind of retention and the file of retained simulations made from it.
// Each step may refuse; none may crash or touch memory it does not own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "estimation/obs_data.h"
#include "estimation/sim_data.h"
#include "kestrune_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::kestruneWorkspace();
    static kestrune::TLog log;
    static kestrune::TObsData observed("one.obs", &log);
    std::string path = fuzz::input_file(data, size, "fuzzed_sims.txt");
    fuzz::refusing([&] {
        kestrune::TSimData table(path.c_str(), "2-3", 1000, &observed, &log);
        table.standardizeParameters();
        fuzz::refusing([&] { table.standardizeStatistics(); });
        std::vector<float> distances(static_cast<size_t>(table.numReadSims));
        table.calculateDistances(observed.getObservedValues(0), distances.data());
        table.fillStatAndParamMatricesFromNumRetained(distances.data(), 10, false);
        table.checkIfstatsArePolymorphic();
        table.fillStatAndParamMatricesFromThreshold(distances.data(), 2.0f, -1, false);
        table.fillStatAndParamMatricesKeepAll(false);
        table.calculateDistancesLeaveOneOut(0, distances.data());
        std::vector<long> numbers(static_cast<size_t>(table.numUsedSims));
        table.fillArrayWithNumbersOfRetainedSims(numbers.data());
        table.writeRetained("fuzzed_", distances.data(), 0);
    });
    return 0;
}
