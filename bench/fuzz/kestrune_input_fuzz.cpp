// Any bytes as kestrune's input file, and its lines as overrides: the keys
// read, then keys the samplers and the estimation use asked for as text, as
// numbers and as integers. Each step may refuse; none may crash or touch
// memory it does not own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kestrune_fuzz.h"
#include "sampling/parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::kestruneWorkspace();
    std::string path = fuzz::input_file(data, size, "fuzzed.input");
    fuzz::refusing([&] {
        std::string text(reinterpret_cast<const char*>(data), size);
        // The same bytes once more as overrides, one per line.
        std::vector<std::string> overrides;
        for (size_t begin = 0, end; begin < text.size(); begin = end + 1) {
            end = text.find('\n', begin);
            if (end == std::string::npos) end = text.size();
            overrides.push_back(text.substr(begin, end - begin));
        }
        kestrune::TParameters fromFile(path.c_str(), {});
        const char* keys[] = {"nbSims", "tolerance", "fixedSeed", "samplerType", "params", "numRetained"};
        for (const char* key : keys) {
            fuzz::refusing([&] { fromFile.getParameter(key, false); });
            fuzz::refusing([&] { fromFile.getdoubleParameter(key, false); });
            fuzz::refusing([&] { fromFile.getFiniteParameter(key, false); });
            fuzz::refusing([&] { fromFile.getIntParameter(key, false, 0); });
            fuzz::refusing([&] { fromFile.getIntegerParameter(key, false, -9223372036854775807LL, 9223372036854775807LL); });
        }
        fromFile.getListOfUnusedParameters();
        kestrune::TParameters withOverrides(path.c_str(), overrides);
        withOverrides.getListOfUnusedParameters();
    });
    return 0;
}
