#ifndef KESTRUNE_SAMPLING_TEMPLATE_MODEL_FOR_TESTS_H
#define KESTRUNE_SAMPLING_TEMPLATE_MODEL_FOR_TESTS_H

// Test-only: a model of two fixed priors (NPOP 1000, mu 0.25) and the complex
// parameter theta = NPOP * mu, in a scratch folder, and a template rewritten
// from it. Either build's template tests stand on it with their own
// generator.

#include <memory>
#include <string>
#include <utility>

#include "sampling/log.h"
#include "sampling/my_string.h"
#include "sampling/prior_vector.h"
#include "sampling/random_generator.h"
#include "sampling/simulation_program_input_file.h"
#include "support/scratch_dir.h"

namespace kestrune {

class TemplateTestModel {
public:
    test_support::ScratchDir dir;
    TLog log;
    std::unique_ptr<TRandomGenerator> generator;  // outlives the priors
    std::unique_ptr<TPriorVector> priors;

    // Reads the model with this generator and draws its values.
    void readModel(std::unique_ptr<TRandomGenerator> drawing) {
        generator = std::move(drawing);
        dir.write("model.est", "[PARAMETERS]\n1 NPOP unif 1000 1000\n0 mu unif 0.25 0.25\n"
                               "[COMPLEX PARAMETERS]\n0 theta = NPOP * mu\n");
        priors = std::make_unique<TPriorVector>(my_string((dir / "model.est").c_str()), &log, generator.get());
        priors->getNewValues();
    }
    // The template "sim.par" holding text, rewritten as "sim-temp.par".
    std::string rewrite(const std::string& text) {
        dir.write("sim.par", text);
        TSimulationProgramInputFile file(my_string((dir / "sim.par").c_str()), priors.get());
        file.createNewSimulationProgramInputFile();
        return dir.read("sim-temp.par");
    }
};

}  // namespace kestrune

#endif
