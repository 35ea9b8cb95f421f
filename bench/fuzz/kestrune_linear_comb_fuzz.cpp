// Any bytes as a linear-combination file for the statistics of the example
// (Stat_1 to Stat_5): read plainly and with Box-Cox transformation, then the
// combinations of observed and simulated values. Each step may refuse; none
// may crash or touch memory it does not own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestrune_fuzz.h"
#include "sampling/linear_comb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::kestruneWorkspace();
    std::string path = fuzz::input_file(data, size, "fuzzed_lc.txt");
    std::vector<kestrune::my_string> names = {"Stat_1", "Stat_2", "Stat_3", "Stat_4", "Stat_5"};
    std::vector<double> observed = {6.85, 3.2, 2.4, 4.75, 1.3};
    std::vector<double> simulated = {1.0, -2.0, 0.5, 100.0, 0.0};
    std::vector<double*> pointers;
    for (double& value : simulated) pointers.push_back(&value);
    fuzz::refusing([&] {
        kestrune::TLinearComb plain(path.c_str(), names);
        plain.calcObsLinearComb(observed);
        plain.calcSimDataPCA(pointers);
        plain.saveOldValues();
        plain.calcSimDataPCA(simulated.data());
        plain.resetOldValues();
    });
    fuzz::refusing([&] {
        kestrune::TLinearCombBoxCox boxCox(path.c_str(), names);
        boxCox.calcObsLinearComb(observed);
        boxCox.calcSimDataPCA(pointers);
        boxCox.calcSimDataPCA(simulated.data());
    });
    return 0;
}
