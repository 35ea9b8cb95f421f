#ifndef OMBRECALC_DRIVER_RUN_FOR_TESTS_H
#define OMBRECALC_DRIVER_RUN_FOR_TESTS_H

// For the tests of the engine: a DNA sample built in memory and analysed by
// its driver, with the progress lines kept off the console. Not part of the
// library.

#include <memory>
#include <vector>

#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "samples/popul_dna.h"
#include "samples/samples_for_tests.h"
#include "support/console_capture.h"

namespace ombrecalc::for_tests {

// The generator reseeded: the draws that follow are those of the seed.
inline void reseed(long seed) {
    long s = seed;
    ran3(&s);
}

// A haploid DNA sample of the entries and the settings of its run: no
// simulated null distribution, no random configuration and no bootstrap
// unless the test asks for them.
struct DnaDriverRun {
    SampleData data;
    std::unique_ptr<PopulDNA> sample;

    explicit DnaDriverRun(const std::vector<Entry>& entries, const char* name = "popA") {
        sample = data.dna(entries);
        sample->name = name;
        data.run.dataType = DNA;
        data.run.NumSimulFuTest = 0;
        data.run.NumIterationsNeutralityTests = 0;
        data.run.NumBootExpDem = 0;
    }
    // One call of the driver with these task bits.
    void run(long tasks) {
        data.run.TaskNumber = tasks;
        settings::old_message.clear();
        test_support::ConsoleCapture console;
        sample->test_methods(data.run);
    }
};

}  // namespace ombrecalc::for_tests

#endif
