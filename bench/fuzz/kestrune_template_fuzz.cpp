// Any bytes as a template input file of the example model (glm.est): its
// lines taken apart into text and tags, then rewritten with drawn values.
// Each step may refuse; none may crash or touch memory it does not own.

#include <cstddef>
#include <cstdint>

#include "kestrune_fuzz.h"
#include "sampling/prior_vector.h"
#include "sampling/simulation_program_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::kestruneWorkspace();
    static kestrune::TLog log;
    static kestrune::TRandomGenerator generator(5, true);
    static kestrune::TPriorVector priors("glm.est", &log, &generator);
    std::string path = fuzz::input_file(data, size, "fuzzed.tpl");
    fuzz::refusing([&] {
        kestrune::TSimulationProgramInputFile input(path.c_str(), &priors);
        priors.getNewValues();
        input.createNewSimulationProgramInputFile();
    });
    return 0;
}
