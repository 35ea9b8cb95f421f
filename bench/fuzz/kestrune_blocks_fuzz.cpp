// Any bytes as a blocks file of the sufficient-statistics sampler, over the
// linear-Gaussian fixture's priors a and b: its blocks read, each block's
// linear-combination file read (the fixtures lc_a.txt and lc_b.txt, or
// whatever file the bytes name), then each block calibrated on a small table,
// started, moved and measured. Each step may refuse; none may crash or touch
// memory it does not own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestrune_fuzz_run.h"
#include "sampling/suff_stat_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz::kestruneWorkspace();
    static fuzz::LinearGaussianRun run;
    std::string path = fuzz::input_file(bytes, size, "fuzzed_blocks.txt");
    fuzz::refusing([&] {
        kestrune::TSuffStatBlockVector blocks(path.c_str(), &run.generator);
        blocks.createLinearCombObjects(run.data.get());
        blocks.setThresholdAndMcmcRanges(run.calibration.get(), run.inputFiles.get(), 0.5f, 1.0f);
        blocks.setStartingValues(run.inputFiles.get());
        blocks.createNewInputFiles(run.inputFiles.get(), -1);
        blocks.calculateDistance(run.data.get());
    });
    return 0;
}
