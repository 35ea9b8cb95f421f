/*
 * Writes an input file into the workspace, then builds parameters, input files, data vector and
 * table, each from the ones before. Call kestruneWorkspace first: the first entry fixes which
 * fixtures lie in the folder, and input_file alone would enter it with the default ones.
 */
#ifndef BENCH_FUZZ_KESTRUNE_FUZZ_RUN_H
#define BENCH_FUZZ_KESTRUNE_FUZZ_RUN_H

// The groups, statistics and a small calibration table of the
// linear-Gaussian fixture (lg.est, lg.obs, the built-in simulator), built
// once as a calibrating sampler builds them, for the targets whose readers
// need a run around them.

#include <memory>
#include <string>
#include <vector>

#include "kestrune_fuzz.h"
#include "sampling/data_vector.h"
#include "sampling/input_file_vector.h"
#include "sampling/sim_database.h"

namespace fuzz {

// Members are destroyed in reverse order, so the objects given pointers to the log and the
// generator go before these two.
struct LinearGaussianRun {
    kestrune::TLog log;
    kestrune::TRandomGenerator generator{5, true};
    std::unique_ptr<kestrune::TParameters> parameters;
    std::unique_ptr<kestrune::TInputFileVector> inputFiles;
    std::unique_ptr<kestrune::TDataVector> data;
    std::unique_ptr<kestrune::TSimDatabase> calibration;

    LinearGaussianRun() {
        const std::string keys =
            "estName lg.est\nsimInputName lg.tpl\nsimulationProgram INTERNALGLM\nsimParam lg.def#lg_stats.txt#a#b\n"
            "obsName lg.obs\nsimDataName GETFROMINTERNALGLM\n";
        input_file(reinterpret_cast<const unsigned char*>(keys.data()), keys.size(), "lg_fuzz.input");
        // The bare name works because entering the workspace made it the current folder.
        parameters = std::make_unique<kestrune::TParameters>("lg_fuzz.input", std::vector<std::string>{});
        inputFiles = std::make_unique<kestrune::TInputFileVector>(parameters.get(), &log, &generator);
        inputFiles->createNewInputFiles(-1);
        inputFiles->performSimulations(-1);
        data = std::make_unique<kestrune::TDataVector>(parameters.get(), inputFiles.get(), &log);
        data->initializeDataObjects();
        const int rows = 20;
        calibration = std::make_unique<kestrune::TSimDatabase>(rows, data.get(), inputFiles.get(), &log);
        for (int i = 0; i < rows; ++i) {
            // The input files are renewed, simulated and summarised before the row is added, so
            // that its statistics belong to its own parameters.
            inputFiles->createNewInputFiles(-1);
            inputFiles->performSimulations(-1);
            data->calculateSumStats(-1);
            calibration->addSimToDB(data.get(), inputFiles.get(), -1.0);
        }
        // Waits until all 20 rows are in, since it works over the whole table.
        calibration->calculateMeanVariances();
    }
};

}  // namespace fuzz

#endif
