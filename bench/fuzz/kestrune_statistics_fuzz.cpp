// Any bytes as the statistics file of a summary-statistics program, for the
// example's observed data (glm.obs): its columns matched on the first
// reading, then its values read again by position. Each reading may refuse;
// none may crash or touch memory it does not own.

#include <cstddef>
#include <cstdint>
#include <sstream>

#include "kestrune_fuzz.h"
#include "sampling/data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::kestruneWorkspace();
    std::string path = fuzz::input_file(data, size, "fuzzed_stats.txt");
    kestrune::TLog log;
    fuzz::refusing([&] {
        kestrune::TData observed("glm.obs", "fuzzed.arp", &log);
        observed.readInitialSimData(path.c_str());
        observed.saveOldValues();
        observed.readSimData(path.c_str(), 1);
        observed.resetOldValues();
        std::ostringstream out;
        observed.writeData(out);
    });
    return 0;
}
