#ifndef KESTRUNE_CALIBRATION_SETUP_FOR_TESTS_H
#define KESTRUNE_CALIBRATION_SETUP_FOR_TESTS_H

// A model and observed statistics in a scratch directory, with the groups
// and statistics objects built from them, so that calibration tables can be
// filled row by row with chosen values. No program is ever run.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sampling/data_vector.h"
#include "sampling/input_file_vector.h"
#include "sampling/log.h"
#include "sampling/parameters.h"
#include "sampling/random_generator.h"
#include "sampling/sim_database.h"
#include "support/scratch_dir.h"

namespace kestrune {

class CalibrationSetup {
public:
    test_support::ScratchDir dir;
    TLog log;
    TRandomGenerator generator{9, true};
    std::unique_ptr<TParameters> parameters;
    std::unique_ptr<TInputFileVector> inputFiles;
    std::unique_ptr<TDataVector> data;

    std::string path(const std::string& name) const { return (dir / name).string(); }
    my_string name(const std::string& file) const { return my_string(path(file).c_str()); }

    // model: the model file; statistics: the header and values lines of the
    // observed file, which also serves as the first statistics file read.
    void build(const std::string& model, const std::string& statistics,
               std::map<std::string, std::string> keys = {}) {
        dir.write("model.est", model);
        dir.write("t.par", "x\n");
        dir.write("obs.obs", statistics);
        dir.write("stats.txt", statistics);
        dir.writeExecutable("sim", "#!/bin/sh\n");
        keys.emplace("estName", path("model.est"));
        keys.emplace("simInputName", path("t.par"));
        keys.emplace("simulationProgram", path("sim"));
        keys.emplace("simParam", "x");
        keys.emplace("obsName", path("obs.obs"));
        keys.emplace("sumStatFile", path("stats.txt"));
        std::string text;
        for (const auto& [key, value] : keys) text += key + " " + value + "\n";
        dir.write("in.input", text);
        parameters = std::make_unique<TParameters>(name("in.input"), 0, nullptr);
        inputFiles = std::make_unique<TInputFileVector>(parameters.get(), &log, &generator);
        data = std::make_unique<TDataVector>(parameters.get(), inputFiles.get(), &log);
        data->initializeDataObjects();
    }

    // Makes the given values the current simulation (priors in file order).
    void setCurrent(const std::vector<double>& priors, const std::vector<double>& statistics) {
        for (size_t k = 0; k < priors.size(); ++k) inputFiles->priors->simplePriors[k]->curValue = priors[k];
        inputFiles->updateCombinedParameters();
        for (size_t k = 0; k < statistics.size(); ++k) *data->pointersToSimData[k] = statistics[k];
    }
    void add(TSimDatabase& table, const std::vector<double>& priors, const std::vector<double>& statistics,
             double distance = -1.0) {
        setCurrent(priors, statistics);
        table.addSimToDB(data.get(), inputFiles.get(), distance);
    }
    std::unique_ptr<TSimDatabase> table(int rows) {
        return std::make_unique<TSimDatabase>(rows, data.get(), inputFiles.get(), &log);
    }
};

}  // namespace kestrune

#endif
