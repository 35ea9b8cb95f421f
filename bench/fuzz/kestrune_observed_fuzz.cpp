// Any bytes as an observed-data file: read by the sampling (names and one
// values line) and by the estimation (every data set), then standardised
// and, as a file of true parameters, read once more. Each reading may
// refuse; none may crash or touch memory it does not own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "estimation/obs_data.h"
#include "kestrune_fuzz.h"
#include "sampling/data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::kestruneWorkspace();
    std::string path = fuzz::input_file(data, size, "fuzzed.obs");
    kestrune::TLog log;
    fuzz::refusing([&] { kestrune::TData sampling(path.c_str(), &log); });
    fuzz::refusing([&] {
        kestrune::TObsData estimation(path.c_str(), &log);
        std::vector<float> means(static_cast<size_t>(estimation.numStats), 1.0f), sds(means.size(), 2.0f);
        estimation.standardizeObservedValues(means.data(), sds.data());
        NEWMAT::ColumnVector values;
        for (int set = 0; set < estimation.numObsDataSets; ++set) estimation.getObsValuesIntoColumnVector(set, values);
        estimation.readTrueFile(path.c_str());
    });
    return 0;
}
