// Any bytes as the definition file of the built-in simulator (INTERNALGLM):
// its matrices read and decomposed for two to five parameters, then one
// simulation written. Each step may refuse; none may crash or touch memory
// it does not own.

#include <cstddef>
#include <cstdint>

#include "kestrune_fuzz.h"
#include "sampling/glm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::kestruneWorkspace();
    static kestrune::TRandomGenerator generator(5, true);
    std::string path = fuzz::input_file(data, size, "fuzzed.def");
    kestrune::my_string arguments[] = {path.c_str(), "fuzzed_glm_stats.txt", "1", "-2.5", "1e3", "0"};
    for (int n = 4; n <= 6; ++n) {
        fuzz::refusing([&] {
            kestrune::TGLM model(arguments, n, &generator);
            model.execute(arguments, n);
            model.getPointerToData();
            model.execute(arguments, n);
        });
    }
    return 0;
}
