// Any bytes as a project file for the cleaner: a copy or a refusal, never
// a crash.

#include <cstddef>
#include <cstdint>

#include "fuzz_workspace.h"
#include "project/cleaner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz::input_file(data, size, "input.omp");
    for (char separator : {' ', '\0', '/'}) {
        ombrecalc::cleaner clean;
        clean.execute(separator, path.c_str());
        clean.rm_clean_files();
    }
    return 0;
}
